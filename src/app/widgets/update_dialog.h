#pragma once

#include "updates/app_release_info.h"

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace varnelo {

struct Theme;
class ThemeController;
class UpdateCancelToken;
class UpdateInstaller;

// What the update dialog does outside itself: open a link in the browser (false when that could
// not be done) and end the program for the installer.
struct UpdateDialogActions {
    std::function<bool(const QUrl &)> openLink;
    std::function<void(int exitCode)> exitApplication;
};

// The offer of a newer release: download with progress, the checks, the start of the installer
// and the end of the program; a page (or a release without a digest and signature the build's
// release key verifies) opens in the browser instead. A mandatory release cannot be put off or
// closed.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    enum class Phase { idle, checking, downloading, installing, failed };
    static constexpr int kWidth = 460;
    static constexpr int kExitDelayMs = 900;

    // `installer` becomes the dialog's child.
    UpdateDialog(AppReleaseInfo release, UpdateInstaller *installer, UpdateDialogActions actions,
        ThemeController &theme, QWidget *parent = nullptr);
    ~UpdateDialog() override;

    Phase phase() const { return m_phase; }
    const QString &message() const { return m_message; }
    qint64 receivedBytes() const { return m_received; }
    qint64 totalBytes() const { return m_total; }
    const QString &downloadedFile() const { return m_downloadedFile; }
    // Closed with "لاحقاً".
    bool postponed() const { return m_postponed; }
    const AppReleaseInfo &release() const { return m_release; }

    // "تحديث الآن": the link classified, downloaded and installed (or opened in the browser).
    QCoro::Task<> start();
    // The downloaded file checked and started; without one, start().
    QCoro::Task<> install();
    // Stops a classification or download under way and returns to idle.
    void cancel();
    void openInBrowser();

    // The phase's line while downloading: the percentage when the size is known.
    static QString downloadLine(qint64 received, qint64 total);
    // "12.5 من 80.0 ميجابايت", or "12.5 ميجابايت" while the size is unknown.
    static QString sizeLine(qint64 received, qint64 total);

    // Shows a phase as it would be reached (the screenshots).
    void showPhaseForPicture(Phase phase, qint64 received, qint64 total, const QString &message);

public Q_SLOTS:
    void reject() override;
    void done(int result) override;

private:
    void enter(Phase phase, const QString &message = {});
    void fail(const QString &message);
    void showPhase();
    void applyTheme(const Theme &theme);
    void setProgress(qint64 received, qint64 total);
    bool closable() const;
    // Whether the release's digest carries a signature of the release key this build trusts.
    bool installable() const;

    AppReleaseInfo m_release;
    UpdateInstaller *m_installer;
    UpdateDialogActions m_actions;
    Phase m_phase = Phase::idle;
    QString m_message;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_downloadedFile;
    std::shared_ptr<UpdateCancelToken> m_cancel;
    int m_attempt = 0; // each start counts one; a late answer of an earlier one starts nothing
    bool m_postponed = false;

    QLabel *m_icon, *m_title, *m_lead, *m_notes, *m_current, *m_status, *m_size, *m_errorIcon, *m_error;
    QWidget *m_errorRow;
    QProgressBar *m_progress;
    QPushButton *m_later, *m_browser, *m_main, *m_cancelButton;
    QTimer *m_exitTimer;
    QColor m_mainIconColor;
};

// Shows the dialog for `release` over `parent` and gives whether it closed with "later".
QCoro::Task<bool> showUpdateDialog(QWidget *parent, ThemeController &theme, AppReleaseInfo release,
    UpdateInstaller *installer, UpdateDialogActions actions);

} // namespace varnelo
