/*
 * Decides when to ask the signed-in user for a contact number or to set up the store, and shows
 * the dialogs. Both checks combine flags in memory, which stop repeats within a run, with marks in
 * the secure store, which outlast it. Each mark is written before its dialog opens. The work runs
 * in coroutines that can outlive this object, the shell or the sign-in, so these are looked at
 * again after waiting. While the store prompt is active the contact check holds back.
 */
#include "screens/home_prompts.h"

#include "app_state/app_state.h"
#include "app_state/profile_backend.h"
#include "cloud/varnelo_saas_service.h"
#include "platform/secure_store.h"
#include "screens/store_print_settings.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/celebration.h"
#include "widgets/contact_editor.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace varnelo {

namespace {

const QString kStoreTitle = QStringLiteral("جهّز دفاترك باسم نشاطك");
const QString kStoreText = QStringLiteral(
    "أضف وصف متجرك وشعاره ورقم التواصل ليظهرا في طباعة دفاترك. يمكنك إعداد ذلك الآن أو لاحقاً من الإعدادات.");
const QString kStoreLater = QStringLiteral("لاحقاً");
const QString kStoreSetUp = QStringLiteral("إعداد بيانات المتجر");
constexpr int kStoreDialogWidth = 440;

// The text is both stored and compared, so with another format the days already stored would no
// longer match.
QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

HomePrompts::HomePrompts(const ScreenContext &context, QWidget *shell, std::function<bool()> inFront)
    : QObject(shell), m_context(context), m_shell(shell), m_inFront(std::move(inFront)),
      m_today([] { return QDate::currentDate(); })
{
}

QCoro::Task<> HomePrompts::runContactCheck()
{
    ProfileBackend *backend = m_context.profiles;
    const std::optional<ProfileUser> user = backend ? backend->profileUser() : std::nullopt;
    if (!user)
        co_return;
    const QString userId = user->id;
    const QString today = dayText(m_today());
    // Spares the store and the profile backend on later rounds of the same day. The user id is
    // part of the pair, so another user signing in that day is still checked.
    if (m_contactChecked == std::make_pair(userId, today))
        co_return;
    QPointer<HomePrompts> self(this);
    SecureStore &store = m_context.security.secureStore;
    const QString key = QLatin1String(kContactDayPrefix) + userId;
    try {
        auto reading = store.read(key);
        const std::optional<QString> lastDay = co_await std::move(reading);
        if (!self)
            co_return;
        // The stored day covers a restart: the memory pair is empty then, and is filled from here.
        if (lastDay == today) {
            m_contactChecked = std::make_pair(userId, today);
            co_return;
        }
        auto loading = backend->loadProfile();
        const std::optional<QVariantMap> profile = co_await std::move(loading);
        // Without a profile nothing is marked, so a later round loads it again.
        if (!self || !profile)
            co_return;
        // Another user may have signed in during the loading; this profile would then be the wrong
        // one to edit.
        const std::optional<ProfileUser> now = backend->profileUser();
        if (!now || now->id != userId)
            co_return;
        // Tested before the day is marked, so a round that finds the shell covered does not use up
        // the day's question.
        if (!m_inFront() || m_firstAccountPromptActive)
            co_return;
        m_contactChecked = std::make_pair(userId, today);
        // A profile without the key at all is not taken as having no number; the key must be there
        // and empty.
        const bool noNumber = profile->contains(QStringLiteral("whatsapp"))
            && profile->value(QStringLiteral("whatsapp")).toString().isEmpty();
        if (!noNumber || profile->value(QStringLiteral("whatsapp_skip")).toBool())
            co_return;
        // Stored before the dialog opens, so closing the program while it is up does not bring the
        // question back the same day.
        auto writing = store.write(key, today);
        co_await std::move(writing);
        if (!self || !m_inFront())
            co_return;
        auto showing = showContactEditorDialog(m_shell, m_context.theme.theme(), *profile, saveContactThrough(backend));
        co_await std::move(showing);
    } catch (const std::exception &) {
        // Silent: the next round tries again.
    }
}

// Cheap enough for frequent calls: the flags and the account profile are looked at first, and the
// store is read later, in the coroutine.
void HomePrompts::considerFirstAccountPrompt()
{
    if (m_firstAccountPromptActive || m_storePromptHandled || !m_context.state.hasAccountProfile())
        return;
    const std::optional<ProfileUser> user = m_context.profiles ? m_context.profiles->profileUser() : std::nullopt;
    // The distance counts in both directions. Created at 10:00:00 and signed in at 10:15:00 gives
    // 900 and qualifies; one second later gives 901 and does not.
    if (!user || !user->createdAt || !user->lastSignInAt
        || std::abs(user->createdAt->secsTo(*user->lastSignInAt)) > kNewAccountSeconds)
        return;
    // Raised here and not in the delayed call, so that another rebuild before the timer fires does
    // not schedule a second prompt.
    m_firstAccountPromptActive = true;
    // After the frame being drawn now.
    QTimer::singleShot(0, this, [this, id = user->id] { runFirstAccountPrompt(id); });
}

QCoro::Task<> HomePrompts::runFirstAccountPrompt(QString userId)
{
    QPointer<HomePrompts> self(this);
    if (!m_shell) {
        m_firstAccountPromptActive = false;
        co_return;
    }
    try {
        SecureStore &store = m_context.security.secureStore;
        const QString key = QLatin1String(VarneloSaasService::kStoreSetupPromptPrefix) + userId;
        auto reading = store.read(key);
        const std::optional<QString> shown = co_await std::move(reading);
        if (!self)
            co_return;
        if (shown == QLatin1String("1")) {
            m_storePromptHandled = true;
        } else {
            // Marked as shown before it is shown: a prompt cut short by closing the program does
            // not return.
            auto writing = store.write(key, QStringLiteral("1"));
            co_await std::move(writing);
            if (!self)
                co_return;
            m_storePromptHandled = true;
            const std::optional<ProfileUser> now = m_context.profiles->profileUser();
            if (now && now->id == userId && m_shell) {
                auto showing = showStorePrompt();
                co_await std::move(showing);
            }
        }
    } catch (const std::exception &) {
        // A store failure also settles the prompt for this run, so rebuilds do not keep retrying
        // it.
        if (self)
            m_storePromptHandled = true;
    }
    // Reached after the dialog and any settings opened from it are done; until then the shell
    // holds its message checks back.
    if (self)
        m_firstAccountPromptActive = false;
}

QCoro::Task<> HomePrompts::showStorePrompt()
{
    QPointer<HomePrompts> self(this);
    const Theme theme = m_context.theme.theme();
    QVBoxLayout *layout = nullptr;
    // `layout` is handed back by the call and belongs to the dialog; inserting the icon at 0 puts
    // it above what is already there.
    QPointer<QDialog> dialog = createFormDialog(m_shell, theme, kStoreTitle, kStoreDialogWidth, layout);
    dialog->setObjectName(QStringLiteral("storeSetUpPrompt"));
    auto *icon = new QLabel(dialog);
    icon->setPixmap(tintedIcon(QStringLiteral(":/icons/header/store.svg"), theme.primary, 96, 0.86).pixmap(44, 44));
    layout->insertWidget(0, icon, 0, Qt::AlignHCenter);
    auto *text = new QLabel(kStoreText, dialog);
    text->setWordWrap(true);
    text->setFont(theme.font(TypeScale::body));
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *later = new QPushButton(kStoreLater, dialog);
    later->setFlat(true);
    auto *setUp = new QPushButton(kStoreSetUp, dialog);
    setUp->setObjectName(QStringLiteral("filled"));
    setUp->setIcon(tintedIcon(QStringLiteral(":/icons/settings/palette.svg"), theme.onPrimary));
    setUp->setDefault(true);
    buttons->addWidget(later);
    buttons->addWidget(setUp);
    layout->addLayout(buttons);
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(setUp, &QPushButton::clicked, dialog, &QDialog::accept);
    auto showing = showCelebrationDialog(dialog, theme, true);
    const int result = co_await std::move(showing);
    // The dialog is a child of the shell and may have gone with it during the wait, hence the
    // guarded pointer.
    if (dialog)
        dialog->deleteLater();
    if (!self || !m_shell || result != QDialog::Accepted)
        co_return;
    auto opening = openStorePrintSettings(m_context, m_shell);
    co_await std::move(opening);
}

} // namespace varnelo
