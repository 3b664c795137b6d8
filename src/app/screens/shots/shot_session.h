#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QImage;
class QPixmap;
class QWidget;

namespace varnelo {

class AppState;
struct ScreenContext;

// What a screen's shots are taken with: the program's window (resized and grabbed whole, seen as
// a plain widget from down here), the screens' context in it, the folder and the theme of the
// pass; it names and saves the files and keeps the list of those written.
class ShotSession {
public:
    ShotSession(QWidget &window, const ScreenContext &context, QString folder);

    QWidget &window() const { return m_window; }
    const ScreenContext &context() const { return m_context; }
    AppState &state() const;
    // The screen of a home tab (the home shell is at the bottom of the navigator); none when the
    // home does not show.
    QWidget *tabScreen(int index) const;

    // Turns the program light or dark; the files named by themed() follow.
    void switchTheme(bool dark);
    // `base` with the theme as its last part: "account_1280x800" gives "account_1280x800_light".
    QString themed(const QString &base) const;
    // "1280x800".
    static QString sizeName(QSize size);

    // Resizes the window and waits until it is still.
    void resizeWindow(QSize size);
    // Saves the picture as `<name>.png` in the folder.
    void save(const QPixmap &picture, const QString &name);
    void save(const QImage &picture, const QString &name);
    // Waits for the dialog just asked for, lets `prepare` fill it in, saves it as `name` and
    // closes it again.
    void saveDialog(const QString &name, const std::function<void(QDialog *)> &prepare = {});
    // Saves the first `maxPages` pages of a printed document, at 100 dpi over white, as
    // `<base>_page<number>.png`.
    void savePdfPages(const QByteArray &pdf, const QString &base, int maxPages);

    const QStringList &written() const { return m_written; }

private:
    // The path of `<name>.png` in the folder, counted among the files written.
    QString newFile(const QString &name);

    QWidget &m_window;
    const ScreenContext &m_context;
    QString m_folder;
    bool m_dark = false;
    QStringList m_written;
};

} // namespace varnelo
