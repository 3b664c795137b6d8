#include "widgets/update_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "updates/release_signature.h"
#include "updates/update_installer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kIconSize = 44;
constexpr int kSmallIconSize = 20;
constexpr int kProgressHeight = 8;
constexpr double kBytesPerMegabyte = 1048576.0;

const QString kTitle = QStringLiteral("تحديث جديد • ");
const QString kMandatoryLead = QStringLiteral("هذا التحديث مطلوب لمتابعة استخدام فارنيلو.");
const QString kOptionalLead = QStringLiteral("تتوفر نسخة أحدث من فارنيلو.");
const QString kCurrentVersion = QStringLiteral("نسختك الحالية: ");
const QString kLater = QStringLiteral("لاحقاً");
const QString kUpdateNow = QStringLiteral("تحديث الآن");
const QString kOpenInBrowser = QStringLiteral("فتح في المتصفح");
const QString kRetry = QStringLiteral("إعادة المحاولة");
const QString kCancel = QStringLiteral("إلغاء");
const QString kPreparing = QStringLiteral("جاري تجهيز التحديث...");
const QString kDownloading = QStringLiteral("جاري تحميل التحديث...");
const QString kInstalling = QStringLiteral("اكتمل التحميل. جاري تشغيل المثبّت، وسيُغلق فارنيلو ليكتمل التحديث...");
const QString kOf = QStringLiteral(" من ");
const QString kMegabytes = QStringLiteral(" ميجابايت");
const QString kInvalidLink = QStringLiteral("رابط التحديث غير صالح. تواصل معنا لنرسل لك الرابط الصحيح.");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع أثناء تحميل التحديث. أعد المحاولة.");
const QString kInstallError = QStringLiteral("تعذّر تشغيل مثبّت التحديث. أعد المحاولة.");
const QString kUpdateFailed = QStringLiteral("تعذّر تحديث التطبيق. أعد المحاولة.");
const QString kCannotOpen = QStringLiteral("تعذّر فتح رابط التحديث في المتصفح.");

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / kBytesPerMegabyte, 'f', 1);
}

// The link as the dialog may open or download it: an http or https address with a host.
std::optional<QUrl> usableLink(const QString &text)
{
    const QUrl link(text.trimmed(), QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || link.host().isEmpty())
        return std::nullopt;
    return link;
}

QPushButton *flatButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // Enter presses the button that has the focus; elsewhere the main action stays the default.
    button->setAutoDefault(true);
    return button;
}

} // namespace

QString UpdateDialog::downloadLine(qint64 received, qint64 total)
{
    if (total <= 0)
        return kDownloading;
    const qint64 percent = received * 100 / total;
    return kDownloading + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%');
}

QString UpdateDialog::sizeLine(qint64 received, qint64 total)
{
    if (total <= 0)
        return megabytes(received) + kMegabytes;
    return megabytes(received) + kOf + megabytes(total) + kMegabytes;
}

UpdateDialog::UpdateDialog(AppReleaseInfo release, UpdateInstaller *installer, UpdateDialogActions actions,
    ThemeController &theme, QWidget *parent)
    : QDialog(parent), m_release(std::move(release)), m_installer(installer), m_actions(std::move(actions)),
      m_exitTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(kTitle + m_release.latestVersion);
    setFixedWidth(kWidth);
    if (m_installer)
        m_installer->setParent(this);
    m_exitTimer->setObjectName(QStringLiteral("installerExit"));
    m_exitTimer->setSingleShot(true);
    m_exitTimer->setInterval(kExitDelayMs);
    connect(m_exitTimer, &QTimer::timeout, this, [this] {
        if (m_actions.exitApplication)
            m_actions.exitApplication(0);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(Spacing::s + 2);

    auto *top = new QHBoxLayout;
    top->setSpacing(Spacing::m);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAlignment(Qt::AlignCenter);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto *headings = new QVBoxLayout;
    headings->setSpacing(2);
    m_title = new QLabel(kTitle + m_release.latestVersion, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_lead = new QLabel(m_release.mandatory ? kMandatoryLead : kOptionalLead, this);
    m_lead->setObjectName(QStringLiteral("updateLead"));
    m_lead->setWordWrap(true);
    headings->addWidget(m_title);
    headings->addWidget(m_lead);
    top->addLayout(headings, 1);
    layout->addLayout(top);

    m_notes = new QLabel(m_release.notes.trimmed(), this);
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_notes->setVisible(!m_release.notes.trimmed().isEmpty());
    layout->addWidget(m_notes);
    m_current = new QLabel(kCurrentVersion + kAppVersion, this);
    m_current->setObjectName(QStringLiteral("updateCurrent"));
    layout->addWidget(m_current);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("updateStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(kProgressHeight);
    layout->addWidget(m_progress);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("updateSize"));
    layout->addWidget(m_size);

    m_errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(Spacing::s);
    m_errorIcon = new QLabel(m_errorRow);
    m_errorIcon->setFixedSize(kSmallIconSize, kSmallIconSize);
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName(QStringLiteral("updateError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_error, 1);
    layout->addWidget(m_errorRow);

    layout->addSpacing(Spacing::xs);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_later = flatButton(kLater, QStringLiteral("updateLater"), this);
    m_browser = flatButton(kOpenInBrowser, QStringLiteral("updateBrowser"), this);
    m_cancelButton = flatButton(kCancel, QStringLiteral("updateCancel"), this);
    m_main = new QPushButton(this);
    m_main->setObjectName(QStringLiteral("filled"));
    m_main->setDefault(true);
    for (QPushButton *button : {m_later, m_browser, m_cancelButton, m_main})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(m_later, &QPushButton::clicked, this, [this] {
        m_postponed = true;
        accept();
    });
    connect(m_browser, &QPushButton::clicked, this, &UpdateDialog::openInBrowser);
    connect(m_cancelButton, &QPushButton::clicked, this, &UpdateDialog::cancel);
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_phase == Phase::failed)
            install();
        else
            start();
    });

    applyTheme(theme.theme());
    connect(&theme, &ThemeController::themeChanged, this, &UpdateDialog::applyTheme);
    showPhase();
    m_main->setFocus(Qt::OtherFocusReason);
}

UpdateDialog::~UpdateDialog()
{
    // The download under way ends with its partial file; what it answers finds no attempt of its
    // own any more and touches nothing of this dialog.
    ++m_attempt;
    if (m_cancel)
        m_cancel->cancel();
}

void UpdateDialog::applyTheme(const Theme &theme)
{
    setStyleSheet(formDialogStyleSheet(theme)
        + QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                         "QProgressBar::chunk { background: %2; border-radius: %3px; }")
              .arg(theme.divider.name(QColor::HexArgb), theme.primary.name(QColor::HexArgb))
              .arg(Radius::tiny));
    m_icon->setPixmap(tintedIcon(QStringLiteral(":/icons/updates/system_update.svg"), theme.primary, kIconSize * 2)
                          .pixmap(kIconSize, kIconSize));
    m_errorIcon->setPixmap(tintedIcon(QStringLiteral(":/icons/updates/error.svg"), theme.error, kSmallIconSize * 2)
                               .pixmap(kSmallIconSize, kSmallIconSize));
    m_title->setFont(theme.font(TypeScale::title, true));
    m_lead->setFont(theme.font(TypeScale::body));
    m_notes->setFont(theme.font(TypeScale::body));
    m_status->setFont(theme.font(TypeScale::body));
    const QString hint = QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb));
    m_current->setFont(theme.font(TypeScale::small));
    m_current->setStyleSheet(hint);
    m_size->setFont(theme.font(TypeScale::small));
    m_size->setStyleSheet(hint);
    m_error->setFont(theme.font(TypeScale::body));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name(QColor::HexArgb)));
    m_main->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    m_mainIconColor = theme.onPrimary;
    showPhase();
}

bool UpdateDialog::installable() const
{
    return m_release.integrity && m_installer
        && verifyReleaseSignature(
            m_installer->settings().releasePublicKey, m_release.integrity->sha256, m_release.integrity->signature);
}

bool UpdateDialog::closable() const
{
    return !m_release.mandatory && m_phase != Phase::checking && m_phase != Phase::downloading
        && m_phase != Phase::installing;
}

void UpdateDialog::reject()
{
    // Escape and the window's close button: not while mandatory or while work runs.
    if (closable())
        QDialog::reject();
}

void UpdateDialog::done(int result)
{
    if (m_cancel)
        m_cancel->cancel();
    m_exitTimer->stop();
    QDialog::done(result);
}

void UpdateDialog::enter(Phase phase, const QString &message)
{
    m_phase = phase;
    m_message = message;
    showPhase();
}

void UpdateDialog::fail(const QString &message)
{
    enter(Phase::failed, message);
}

void UpdateDialog::setProgress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    showPhase();
}

void UpdateDialog::showPhase()
{
    const bool offerLater = !m_release.mandatory;
    const bool working = m_phase == Phase::checking || m_phase == Phase::downloading;
    const bool showsProgress = m_phase != Phase::idle && m_phase != Phase::failed;
    m_status->setVisible(showsProgress);
    m_progress->setVisible(showsProgress);
    m_size->setVisible(m_phase == Phase::downloading);
    m_errorRow->setVisible(m_phase == Phase::failed);
    m_error->setText(m_message);
    m_later->setVisible(offerLater && (m_phase == Phase::idle || m_phase == Phase::failed));
    // The failures' messages send to the browser, mandatory or not.
    m_browser->setVisible(m_phase == Phase::failed);
    m_cancelButton->setVisible(working);
    m_main->setVisible(m_phase == Phase::idle || m_phase == Phase::failed);

    switch (m_phase) {
    case Phase::idle: break;
    case Phase::checking:
        m_status->setText(kPreparing);
        m_progress->setRange(0, 0);
        break;
    case Phase::downloading:
        m_status->setText(downloadLine(m_received, m_total));
        if (m_total > 0) {
            m_progress->setRange(0, 1000);
            m_progress->setValue(static_cast<int>(std::min<qint64>(1000, m_received * 1000 / m_total)));
        } else {
            m_progress->setRange(0, 0);
        }
        m_size->setText(sizeLine(m_received, m_total));
        break;
    case Phase::installing:
        m_status->setText(kInstalling);
        m_progress->setRange(0, 1);
        m_progress->setValue(1);
        break;
    case Phase::failed: break;
    }
    // Without a digest and signature this build's release key vouches for, the main action is the
    // browser's.
    const bool browserOnly = m_phase == Phase::idle && !installable();
    const QString label = m_phase == Phase::failed ? kRetry : browserOnly ? kOpenInBrowser : kUpdateNow;
    const QString icon = m_phase == Phase::failed ? QStringLiteral(":/icons/updates/refresh.svg")
        : browserOnly                             ? QStringLiteral(":/icons/updates/open_outside.svg")
                                                  : QStringLiteral(":/icons/updates/download.svg");
    m_main->setText(label);
    m_main->setAccessibleName(label);
    m_main->setIcon(tintedIcon(icon, m_mainIconColor, kSmallIconSize * 2));
    if (m_main->isVisibleTo(this) && !m_main->hasFocus() && isVisible())
        m_main->setFocus(Qt::OtherFocusReason);
    // The height that the wrapped lines take at the dialog's own width, as rows come and go.
    if (QLayout *rows = layout())
        setFixedHeight(rows->totalHeightForWidth(kWidth));
}

void UpdateDialog::showPhaseForPicture(Phase phase, qint64 received, qint64 total, const QString &message)
{
    m_received = received;
    m_total = total;
    enter(phase, message);
}

QCoro::Task<> UpdateDialog::start()
{
    const std::optional<QUrl> link = usableLink(m_release.downloadLink);
    if (!link) {
        fail(kInvalidLink);
        co_return;
    }
    // Nothing is downloaded that could not be run: a row without a digest and signature, a build
    // without a release key or a signature of another key leaves the installer to the browser.
    if (!installable()) {
        openInBrowser();
        co_return;
    }
    QPointer<UpdateDialog> self(this);
    const int attempt = ++m_attempt;
    m_downloadedFile.clear();
    enter(Phase::checking);
    auto classifying = m_installer->classify(*link);
    const UpdateLinkKind kind = co_await std::move(classifying);
    if (!self || m_phase != Phase::checking || attempt != m_attempt)
        co_return;
    if (kind == UpdateLinkKind::page) {
        openInBrowser();
        co_return;
    }

    auto token = std::make_shared<UpdateCancelToken>();
    m_cancel = token;
    m_received = 0;
    m_total = -1;
    enter(Phase::downloading);
    const auto progress = [self, token](qint64 received, qint64 total) {
        if (self && !token->cancelled())
            self->setProgress(received, total);
    };
    QString file;
    try {
        auto downloading = m_installer->download(*link, token, progress, m_release.latestVersion);
        file = co_await std::move(downloading);
    } catch (const UpdateDownloadCancelled &) {
        if (self && attempt == m_attempt)
            enter(Phase::idle);
        co_return;
    } catch (const UpdateDownloadException &error) {
        if (self && attempt == m_attempt)
            fail(error.message());
        co_return;
    } catch (...) {
        if (self && attempt == m_attempt)
            fail(kUnexpected);
        co_return;
    }
    // A download finished just as it was cancelled starts nothing either.
    if (!self || token->cancelled() || attempt != m_attempt)
        co_return;
    m_cancel.reset();
    m_downloadedFile = file;
    auto installing = install();
    co_await std::move(installing);
}

QCoro::Task<> UpdateDialog::install()
{
    if (m_downloadedFile.isEmpty() || !QFileInfo::exists(m_downloadedFile)) {
        auto starting = start();
        co_await std::move(starting);
        co_return;
    }
    QPointer<UpdateDialog> self(this);
    // The program's exit lives outside the dialog, which may go while the installer is checked.
    const std::function<void(int)> exitApplication = m_actions.exitApplication;
    enter(Phase::installing);
    UpdateInstallResult result;
    try {
        auto running = m_installer->install(m_downloadedFile, m_release.integrity);
        result = co_await std::move(running);
    } catch (...) {
        result = UpdateInstallResult{false, kInstallError};
    }
    if (!self) {
        // The installer started all the same: the program still ends so it can replace it.
        if (result.success && exitApplication)
            QTimer::singleShot(kExitDelayMs, qApp, [exitApplication] { exitApplication(0); });
        co_return;
    }
    if (result.success) {
        m_exitTimer->start();
        co_return;
    }
    if (!QFileInfo::exists(m_downloadedFile))
        m_downloadedFile.clear();
    fail(result.message.isEmpty() ? kUpdateFailed : result.message);
}

void UpdateDialog::cancel()
{
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    enter(Phase::idle);
}

void UpdateDialog::openInBrowser()
{
    const std::optional<QUrl> link = usableLink(m_release.downloadLink);
    bool opened = false;
    try {
        opened = link && m_actions.openLink && m_actions.openLink(*link);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        fail(kCannotOpen);
        return;
    }
    if (m_release.mandatory)
        enter(Phase::idle);
    else
        accept();
}

QCoro::Task<bool> showUpdateDialog(QWidget *parent, ThemeController &theme, AppReleaseInfo release,
    UpdateInstaller *installer, UpdateDialogActions actions)
{
    auto *dialog = new UpdateDialog(std::move(release), installer, std::move(actions), theme, parent);
    auto waiting = awaitDialogValue<bool>(dialog, [](const UpdateDialog &shown) { return shown.postponed(); });
    const std::optional<bool> postponed = co_await std::move(waiting);
    co_return postponed.value_or(false);
}

} // namespace varnelo
