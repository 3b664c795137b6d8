#include "screens/profile_screen.h"

#include "app_state/profile_backend.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "cloud/local_avatar_store.h"
#include "models/app_error.h"
#include "platform/bounded_read.h"
#include "platform/file_picker.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/contact_editor.h"
#include "widgets/page_frame.h"
#include "widgets/profile_header.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

const QString kTitle = QStringLiteral("ملفك الشخصي");
const QString kPick = QStringLiteral("غيّر صورتك");
const QString kNote = QStringLiteral("صورتك محفوظة على هذا الجهاز فقط • حتى 1 ميجابايت");
const QString kNameLabel = QStringLiteral("اسم العرض");
const QString kNameHint = QStringLiteral("الاسم اللي تحب نناديك بيه");
const QString kSave = QStringLiteral("حفظ التعديلات");
const QString kUnreadable = QStringLiteral("ما قدرنا نفتح الصورة. جرّب صورة ثانية.");
const QString kNameMissing = QStringLiteral("اكتب الاسم اللي تحب يظهر في التطبيق.");
const QString kPictureOnly
    = QStringLiteral("صورتك اتحفظت على الجهاز. تغيير الاسم يحتاج اتصال بالإنترنت؛ جرّب تاني لما تكون متصل.");
const QString kSaveFailed = QStringLiteral("تعذر حفظ التعديل. جرّب مرة ثانية.");

// The chosen file as the PNG the screen keeps, at most `side` pixels on a side; none when it is
// not a picture. Runs on a worker thread.
std::optional<QByteArray> pictureAsPng(const QString &path, int side)
{
    QByteArray bytes;
    try {
        bytes = readFileBounded(path, LocalAvatarStore::kMaxBytes);
    } catch (const AppError &) {
        return std::nullopt;
    }
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace

ProfileScreen::ProfileScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_avatar(new ProfileAvatar(kAvatarSize)), m_pick(new QPushButton(kPick)),
      m_note(new QLabel(kNote)), m_nameLabel(new QLabel(kNameLabel)), m_name(new QLineEdit), m_message(new QLabel),
      m_save(new QPushButton(kSave)), m_progress(new BusyIndicator(18))
{
    setObjectName(QStringLiteral("profileScreen"));
    const ScrollColumn body = centredScrollColumn(kColumnWidth, Spacing::m);
    const PageBar bar = frameAsPage(this, kTitle, body.scroll, [this] { Q_EMIT closeRequested(); });
    m_back = bar.back;
    m_title = bar.title;
    QVBoxLayout *column = body.layout;
    column->addSpacing(Spacing::l);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_pick->setObjectName(QStringLiteral("pickPicture"));
    m_pick->setProperty("tonal", true);
    column->addWidget(m_pick, 0, Qt::AlignHCenter);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    column->addSpacing(Spacing::m);
    column->addWidget(m_nameLabel);
    m_name->setObjectName(QStringLiteral("displayName"));
    m_name->setPlaceholderText(kNameHint);
    m_name->setAccessibleName(kNameLabel);
    m_name->setMaxLength(kNameLength);
    column->addWidget(m_name);
    m_contactHolder = new QVBoxLayout;
    m_contactHolder->setContentsMargins(0, Spacing::s, 0, 0);
    column->addLayout(m_contactHolder);
    m_message->setObjectName(QStringLiteral("profileMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    m_save->setObjectName(QStringLiteral("filled"));
    m_save->setMinimumHeight(48);
    auto *inside = new QHBoxLayout(m_save);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_progress, 0, Qt::AlignCenter);
    m_progress->hide();
    column->addWidget(m_save);
    column->addStretch();

    connect(m_pick, &QPushButton::clicked, this, &ProfileScreen::pickPicture);
    connect(m_save, &QPushButton::clicked, this, &ProfileScreen::save);
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_name, &QLineEdit::returnPressed, this, &ProfileScreen::save);
    connect(&m_context.theme, &ThemeController::themeChanged, this, &ProfileScreen::applyTheme);
    applyTheme(m_context.theme.theme());
    setBusy();
    reload();
}

void ProfileScreen::applyTheme(const Theme &theme)
{
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.12);
    setStyleSheet(
        QStringLiteral("QPushButton[tonal=\"true\"] { background: %1; color: %2; border: 1.5px solid transparent;"
                       " border-radius: %3px; min-height: 36px; padding: 0 18px; font-weight: bold; }"
                       "QPushButton[tonal=\"true\"]:focus { border-color: %2; }")
            .arg(tonal.name(QColor::HexArgb), theme.primaryInk.name())
            .arg(Radius::button));
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    m_title->setFont(theme.font(TypeScale::headline, true));
    m_avatar->applyTheme(theme);
    m_note->setFont(theme.font(TypeScale::small));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_nameLabel->setFont(theme.font(TypeScale::label, true));
    m_nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_name->setFont(theme.font(TypeScale::body));
    m_message->setFont(theme.font(TypeScale::body));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    m_save->setFont(theme.font(TypeScale::bodyStrong, true));
    m_progress->setColor(theme.onPrimary);
    if (m_contact)
        m_contact->applyTheme(theme);
}

void ProfileScreen::setBusy()
{
    const bool busy = m_loading || m_saving;
    m_pick->setEnabled(!busy);
    m_name->setEnabled(!busy);
    m_save->setEnabled(!busy);
    m_progress->setVisible(m_saving);
    m_save->setText(m_saving ? QString() : kSave);
}

void ProfileScreen::setMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

QString ProfileScreen::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void ProfileScreen::setName(const QString &name)
{
    m_name->setText(name);
    m_loadedName = name;
}

QCoro::Task<> ProfileScreen::showFile(std::optional<QString> file)
{
    if (!file || m_picked)
        co_return;
    QPointer<ProfileScreen> self(this);
    auto loading = loadAvatarImage(*file, kAvatarSize);
    const QImage image = co_await std::move(loading);
    // An unreadable file shows the person icon; a picture picked meanwhile stays.
    if (self && !m_picked)
        m_avatar->setImage(image);
}

void ProfileScreen::showContactEditor(const QVariantMap &profile)
{
    if (m_contact)
        return;
    m_contact
        = new ContactEditor(profile, false, saveContactThrough(m_context.profiles), m_context.theme.theme(), this);
    m_contactHolder->addWidget(m_contact);
    connect(
        m_contact, &ContactEditor::saved, this, [this](const QString &text) { m_context.messages.showMessage(text); });
}

QCoro::Task<> ProfileScreen::reload()
{
    QPointer<ProfileScreen> self(this);
    ProfileBackend *backend = m_context.profiles;
    const std::optional<ProfileUser> user = backend ? backend->profileUser() : std::nullopt;
    if (!user) {
        m_loading = false;
        setBusy();
        co_return;
    }
    const QString userId = user->id;
    auto sameUser = [&self, backend, userId] {
        if (!self)
            return false;
        const std::optional<ProfileUser> now = backend->profileUser();
        return now && now->id == userId;
    };
    // Another user signed in meanwhile: the controls are given back all the same.
    auto stopLoading = [&self] {
        if (!self)
            return;
        self->m_loading = false;
        self->setBusy();
    };
    try {
        auto reading = backend->localProfileAvatar();
        const std::optional<QString> stored = co_await std::move(reading);
        if (!sameUser()) {
            stopLoading();
            co_return;
        }
        auto showing = showFile(stored);
        co_await std::move(showing);
        if (!sameUser()) {
            stopLoading();
            co_return;
        }
        auto caching = backend->readCachedProfile(userId);
        const std::optional<QVariantMap> cached = co_await std::move(caching);
        if (!sameUser()) {
            stopLoading();
            co_return;
        }
        QString name = cached ? cached->value(QStringLiteral("display_name")).toString() : QString();
        if (name.isEmpty())
            name = user->fullName;
        setName(name);
    } catch (const std::exception &) {
        // The field stays as it is; the backend's profile below may still fill it.
    }
    if (!self)
        co_return;
    stopLoading();
    try {
        auto loading = resultWithin(backend->loadProfile(), kProfileWait);
        const std::optional<std::optional<QVariantMap>> loaded = co_await std::move(loading);
        if (!sameUser() || !loaded || !*loaded)
            co_return;
        const QVariantMap profile = **loaded;
        if (profile.contains(QStringLiteral("whatsapp")))
            showContactEditor(profile);
        const QString name = profile.value(QStringLiteral("display_name")).toString();
        if (!m_typed && !name.isEmpty())
            setName(name);
        auto fetching = resultWithin(backend->cacheSignInAvatar(profile), kPictureWait);
        const std::optional<std::optional<QString>> picture = co_await std::move(fetching);
        if (!sameUser() || !picture)
            co_return;
        auto showing = showFile(*picture);
        co_await std::move(showing);
    } catch (const std::exception &) {
        // Ignored: the screen works with what it has.
    }
}

QCoro::Task<> ProfileScreen::pickPicture()
{
    if (m_loading || m_saving)
        co_return;
    // The file dialog runs its own loop: the page may be gone when it returns.
    QPointer<ProfileScreen> self(this);
    const std::optional<QString> path
        = m_context.documents.files.openFile(kPick, {QStringLiteral("الصور (*.png *.jpg *.jpeg *.webp)")});
    if (!self || !path)
        co_return;
    auto work = [file = *path] { return pictureAsPng(file, kPictureSide); };
    auto decoding = onWorkerThread(std::move(work));
    const std::optional<QByteArray> png = co_await std::move(decoding);
    if (!self)
        co_return;
    if (!png) {
        setMessage(kUnreadable);
        co_return;
    }
    setMessage(QString());
    m_picked = *png;
    m_avatar->setImage(QImage::fromData(*png, "PNG"));
}

QCoro::Task<> ProfileScreen::save()
{
    if (m_loading || m_saving)
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setMessage(kNameMissing);
        co_return;
    }
    ProfileBackend *backend = m_context.profiles;
    if (!backend)
        co_return;
    QPointer<ProfileScreen> self(this);
    // What the save needs, taken now: the page may be closed while the picture is being stored.
    const std::optional<QByteArray> picked = m_picked;
    // Only a name that changed goes to the backend: a picture alone needs no connection.
    const bool nameChanged = name != m_loadedName.trimmed();
    m_saving = true;
    setMessage(QString());
    setBusy();
    bool pictureStored = false;
    try {
        if (picked) {
            auto storing = backend->saveLocalProfileAvatar(*picked);
            co_await std::move(storing);
            pictureStored = true;
            if (!self)
                co_return;
        }
        if (nameChanged) {
            auto update = [](ProfileBackend *profiles, QString sent) -> QCoro::Task<bool> {
                auto updating = profiles->updateDisplayProfile(sent);
                co_await std::move(updating);
                co_return true;
            };
            auto updating = resultWithin(update(backend, name), kSaveWait);
            const std::optional<bool> updated = co_await std::move(updating);
            if (!updated)
                throw NetworkError(QStringLiteral("update_my_profile: no answer in time"));
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_saving = false;
        setBusy();
        setMessage(pictureStored ? kPictureOnly : kSaveFailed);
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    setBusy();
    Q_EMIT closeRequested();
}

} // namespace varnelo
