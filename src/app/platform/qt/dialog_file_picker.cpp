#include "platform/qt/dialog_file_picker.h"

#include <QFileDialog>

namespace varnelo {

namespace {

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

std::optional<QString> DialogFilePicker::saveFile(
    const QString &title, const QString &suggestedName, const QStringList &nameFilters)
{
    return chosen(QFileDialog::getSaveFileName(m_parent, title, suggestedName, nameFilters.join(QStringLiteral(";;"))));
}

} // namespace varnelo
