#include "app_state/profile_backend.h"
#include "screens/home_prompts.h"
#include "screens/home_shell.h"
#include "screens/profile_screen.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/contact_editor.h"
#include "widgets/profile_header.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace varnelo {

namespace {

// A signed-in trader for the pictures only; nothing is sent anywhere.
class SampleProfile final : public ProfileBackend {
public:
    QVariantMap profile{{QStringLiteral("id"), QStringLiteral("shots")},
        {QStringLiteral("display_name"), QStringLiteral("أحمد عبد الرحمن")}, {QStringLiteral("whatsapp"), QVariant()},
        {QStringLiteral("whatsapp_skip"), false}};
    std::optional<QString> picture;

    std::optional<ProfileUser> profileUser() const override
    {
        return ProfileUser{QStringLiteral("shots"), QStringLiteral("ahmed@example.com"),
            QStringLiteral("أحمد عبد الرحمن"), std::nullopt, std::nullopt};
    }
    QCoro::Task<std::optional<QVariantMap>> loadProfile() override
    {
        std::optional<QVariantMap> shown = profile;
        co_return shown;
    }
    QCoro::Task<std::optional<QVariantMap>> readCachedProfile(QString) override
    {
        std::optional<QVariantMap> shown = profile;
        co_return shown;
    }
    QCoro::Task<> updateDisplayProfile(QString) override { co_return; }
    QCoro::Task<> saveMyContact(std::optional<QString>, bool) override { co_return; }
    QCoro::Task<std::optional<QString>> localProfileAvatar() override
    {
        std::optional<QString> file = picture;
        co_return file;
    }
    QCoro::Task<QString> saveLocalProfileAvatar(QByteArray) override { co_return QString(); }
    QCoro::Task<std::optional<QString>> cacheSignInAvatar(QVariantMap) override
    {
        std::optional<QString> file = picture;
        co_return file;
    }
};

// A picture drawn for the shots: a warm gradient with a light disc, as a photo would fill it.
QString samplePicture()
{
    const QString path = QDir::temp().filePath(QStringLiteral("varnelo-shots-avatar.png"));
    QImage image(256, 256, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 256, 256);
    ground.setColorAt(0, QColor(0xE0, 0x8E, 0x45));
    ground.setColorAt(1, QColor(0x6A, 0x3D, 0x9A));
    painter.fillRect(image.rect(), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QPointF(128, 104), 52, 52);
    painter.drawEllipse(QRectF(40, 170, 176, 150));
    painter.end();
    image.save(path, "PNG");
    return path;
}

void withProfilePage(ShotSession &shots, ProfileBackend &backend, const std::function<void()> &take)
{
    ScreenContext context = shots.context();
    context.profiles = &backend;
    auto *page = new ProfileScreen(context, &context.navigator);
    context.navigator.openPage(page);
    settle([page] { return !page->loading(); });
    settle();
    take();
    context.navigator.popToHome();
    settle();
}

} // namespace

// The profile page (without a number, with one saved, with a picture), the daily WhatsApp dialog,
// the store set-up prompt and the greeting header, wide and narrow.
void profileShots(ShotSession &shots)
{
    SampleProfile noNumber, saved;
    saved.profile.insert(QStringLiteral("whatsapp"), QStringLiteral("+249912345678"));
    saved.picture = samplePicture();
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        shots.window().resize(size);
        withProfilePage(shots, noNumber, [&] {
            shots.save(shots.window().grab(), shots.themed(QStringLiteral("profile_") + ShotSession::sizeName(size)));
        });
        withProfilePage(shots, saved, [&] {
            shots.save(shots.window().grab(),
                shots.themed(QStringLiteral("profile_saved_number_") + ShotSession::sizeName(size)));
        });
    }

    const Theme theme = shots.context().theme.theme();
    shots.window().resize(1280, 800);
    settle();
    ContactEditor::SaveContact nothing = [](std::optional<QString>, bool) -> QCoro::Task<> { co_return; };
    showContactEditorDialog(&shots.window(), theme, noNumber.profile, nothing);
    shots.saveDialog(shots.themed(QStringLiteral("contact_dialog")));
    showContactEditorDialog(&shots.window(), theme, noNumber.profile, nothing);
    shots.saveDialog(shots.themed(QStringLiteral("contact_dialog_refused")), [](QDialog *dialog) {
        auto *editor = dialog->findChild<ContactEditor *>();
        editor->numberField()->setText(QStringLiteral("91234567"));
        editor->submit();
        settle();
    });

    // The header on the notebooks tab, over the sample trader, wide and narrow.
    if (auto *shell = shots.window().findChild<HomeShell *>()) {
        ProfileHeader *header = shell->profileHeader();
        for (SampleProfile *backend : {&noNumber, &saved}) {
            header->setBackend(backend);
            header->reload();
            settle([header] { return !header->loading(); });
            for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
                shots.resizeWindow(size);
                settle();
                const int bottom = header->mapTo(&shots.window(), QPoint(0, header->height())).y();
                const QRect band(0, 0, shots.window().width(), bottom + 12);
                shots.save(shots.window().grab(band),
                    shots.themed(QStringLiteral("profile_header_%1_%2")
                                     .arg(backend->picture ? QStringLiteral("picture") : QStringLiteral("initial"),
                                         ShotSession::sizeName(size))));
            }
        }
        header->setBackend(shots.context().profiles);
        header->reload();
        shots.resizeWindow(QSize(1280, 800));
        shell->prompts()->showStorePromptForShots();
        shots.saveDialog(shots.themed(QStringLiteral("store_setup_prompt")));
    }
}

} // namespace varnelo
