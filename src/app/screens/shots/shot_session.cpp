/*
 * Takes pictures of the running window, its dialogs and its printed documents, and writes them as
 * PNG files into one folder. Both save() overloads get their path from newFile(), which also
 * records it in the list that written() returns. Waiting is left to settle(), which gives up after
 * 5000 ms, so a dialog that does not appear ends in an early return rather than a hang.
 */
#include "screens/shots/shot_session.h"

#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "documents/page_images.h"
#include "screens/home_shell.h"
#include "screens/screen_context.h"
#include "screens/shots/settle.h"
#include "ui/navigator.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryFile>

namespace varnelo {

ShotSession::ShotSession(QWidget &window, const ScreenContext &context, QString folder)
    : m_window(window), m_context(context), m_folder(std::move(folder)), m_dark(context.state.darkMode())
{
}

AppState &ShotSession::state() const
{
    return m_context.state;
}

QWidget *ShotSession::tabScreen(int index) const
{
    auto *shell = qobject_cast<HomeShell *>(m_context.navigator.widget(0));
    return shell ? shell->tabScreen(index) : nullptr;
}

void ShotSession::switchTheme(bool dark)
{
    blockingWait(state().setDarkMode(dark));
    m_dark = dark;
}

QString ShotSession::themed(const QString &base) const
{
    return base + (m_dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
}

QString ShotSession::sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

void ShotSession::resizeWindow(QSize size)
{
    m_window.resize(size);
    settle();
}

QString ShotSession::newFile(const QString &name)
{
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
    m_written.append(path);
    return path;
}

void ShotSession::save(const QPixmap &picture, const QString &name)
{
    picture.save(newFile(name));
}

void ShotSession::save(const QImage &picture, const QString &name)
{
    picture.save(newFile(name));
}

void ShotSession::saveDialog(const QString &name, const std::function<void(QDialog *)> &prepare)
{
    settle([] { return visibleDialog() != nullptr; });
    QDialog *dialog = visibleDialog();
    if (!dialog)
        return;
    if (prepare)
        prepare(dialog);
    // What prepare changed may start loads or animations, so the dialog has to become still again
    // before the grab.
    settle();
    save(dialog->grab(), name);
    dialog->reject();
    // The next saveDialog() takes the first visible dialog it finds, so this one has to be gone
    // first.
    settle([] { return visibleDialog() == nullptr; });
}

void ShotSession::savePdfPages(const QByteArray &pdf, const QString &base, int maxPages)
{
    QTemporaryFile file;
    // The rasteriser opens the document by its path, so the buffered bytes must be flushed to the
    // file before it reads them.
    if (!file.open() || file.write(pdf) < 0 || !file.flush())
        return;
    rasterisePdf(file.fileName(), 100, [&](int number, const QImage &page) {
        if (number <= maxPages)
            save(flattenOnWhite(page), QStringLiteral("%1_page%2").arg(base).arg(number));
    });
}

} // namespace varnelo
