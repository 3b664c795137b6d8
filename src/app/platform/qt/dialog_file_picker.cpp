/*
 * Runs the file and folder dialogs and turns their results into optionals, so a caller tests for a
 * value instead of an empty path. The plain choosers block until the user answers. The chooser
 * that also lists files builds its own dialog and awaits it as a coroutine.
 */
#include "platform/qt/dialog_file_picker.h"

#include "ui/await_dialog.h"

#include <QFileDialog>

namespace varnelo {

namespace {

// Qt returns an empty string for a cancelled dialog.
std::optional<QString> chosen(const QString &path)
{
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

std::optional<QString> DialogFilePicker::openFile(const QString &title, const QStringList &nameFilters)
{
    return chosen(QFileDialog::getOpenFileName(m_parent, title, QString(), nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> DialogFilePicker::chooseFolder(const QString &title)
{
    return chosen(QFileDialog::getExistingDirectory(m_parent, title));
}

QFileDialog *folderDialogShowingFiles(QWidget *parent, const QString &title)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    // Directory mode alone would still hide files; clearing this option lists them, while only a
    // folder can be chosen.
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

// The title is taken by value so that it stays alive in the coroutine while it is suspended.
QCoro::Task<std::optional<QString>> DialogFilePicker::chooseFolderShowingFiles(QString title)
{
    // value(0) gives an empty string for an empty selection, which chosen() below turns into no
    // result.
    const auto folder = [](QFileDialog &dialog) { return dialog.selectedFiles().value(0); };
    auto choosing = awaitDialogValue<QString>(folderDialogShowingFiles(m_parent, title), folder);
    const std::optional<QString> chosenFolder = co_await std::move(choosing);
    co_return chosenFolder ? chosen(*chosenFolder) : std::nullopt;
}

std::optional<QString> DialogFilePicker::saveFile(
    const QString &title, const QString &suggestedName, const QStringList &nameFilters)
{
    return chosen(QFileDialog::getSaveFileName(m_parent, title, suggestedName, nameFilters.join(QStringLiteral(";;"))));
}

} // namespace varnelo
