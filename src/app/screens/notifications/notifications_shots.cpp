#include "app_state/announcement_backend.h"
#include "screens/home_shell.h"
#include "screens/notifications/announcement_details_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/notifications_header_button.h"
#include "widgets/public_popup_dialog.h"

#include <QDateTime>
#include <QWidget>

namespace varnelo {

namespace {

// Announcements as the service might publish them, for the pictures only.
class SampleAnnouncements final : public AnnouncementBackend {
public:
    QList<Announcement> rows;
    std::optional<QString> failure;

    std::optional<QString> cloudUserId() const override { return QStringLiteral("shots"); }
    QCoro::Task<QList<Announcement>> loadActiveAnnouncements() override
    {
        if (failure)
            throw std::runtime_error(failure->toStdString());
        QList<Announcement> listed = rows;
        co_return listed;
    }
    QCoro::Task<int> loadUnreadAnnouncementCount() override { co_return 0; }
    QCoro::Task<> setAnnouncementRead(QString) override { co_return; }
    QCoro::Task<> markAnnouncementsRead(QStringList, bool) override { co_return; }
    QCoro::Task<> deleteAnnouncementsForUser(QStringList) override { co_return; }
    QCoro::Task<std::optional<QVariantMap>> consumeAppPopup() override { co_return std::nullopt; }
    void subscribeToAnnouncementChanges(QString, std::function<void()>) override { }
    void removeAnnouncementSubscription() override { }
};

Announcement sample(const QString &id, const QString &title, const QString &summary, int daysAgo, bool read)
{
    Announcement announcement;
    announcement.id = id;
    announcement.title = title;
    announcement.summary = summary;
    announcement.body = summary;
    announcement.createdAt = QDateTime::currentDateTimeUtc().addDays(-daysAgo).toString(Qt::ISODate);
    announcement.isRead = read;
    return announcement;
}

QList<Announcement> sampleRows()
{
    QList<Announcement> rows{
        sample(QStringLiteral("1"), QStringLiteral("عرض رمضان: شهران مجاناً عند الاشتراك السنوي"),
            QStringLiteral("اشترك في الباقة السنوية قبل نهاية الشهر واحصل على شهرين إضافيين مجاناً، مع نسخ سحابي "
                           "تلقائي لكل دفاترك وحساباتك على كل أجهزتك."),
            1, false),
        sample(QStringLiteral("2"), QStringLiteral("تحديث جديد: كشف الحساب بصيغة PDF"),
            QStringLiteral("أصبح بإمكانك طباعة كشف حساب العميل ومشاركته مباشرة."), 6, false),
        sample(QStringLiteral("3"), QStringLiteral("صيانة مجدولة للخوادم"),
            QStringLiteral("قد تتأخر المزامنة لبضع دقائق ليلة الجمعة."), 20, true),
    };
    rows.first().body = QStringLiteral(
        "اشترك في الباقة السنوية قبل نهاية الشهر واحصل على شهرين إضافيين مجاناً.\n\nيشمل الاشتراك النسخ السحابي "
        "التلقائي لكل دفاترك وحساباتك، والمساعد الذكي، وطباعة الكشوف بشعار متجرك.");
    rows.first().links = {{QStringLiteral("https://varnelo.example/offers/ramadan"), QStringLiteral("تفاصيل العرض")},
        {QStringLiteral("app://settings"), QString()}};
    return rows;
}

// The page over `backend` pushed on the home, then `take` with it.
void withPage(ShotSession &shots, AnnouncementBackend &backend, const QString &openAtOnce,
    const std::function<void(NotificationsScreen &)> &take)
{
    ScreenContext context = shots.context();
    context.announcements = &backend;
    auto *page = new NotificationsScreen(context, openAtOnce, &context.navigator);
    context.navigator.openPage(page);
    settle();
    take(*page);
    context.navigator.popToHome();
    settle();
}

} // namespace

// The notifications page (a list, empty, failed), an announcement's details, the popup with and
// without links, and the bell's badge, wide and narrow.
void notificationsShots(ShotSession &shots)
{
    SampleAnnouncements listed, none, failed;
    listed.rows = sampleRows();
    failed.failure = QStringLiteral("تعذر الاتصال بالخادم الآن.");
    const auto page = [&shots](AnnouncementBackend &backend, const QString &name, const QString &openAtOnce = {}) {
        for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
            shots.window().resize(size);
            withPage(shots, backend, openAtOnce, [&](NotificationsScreen &) {
                shots.save(shots.window().grab(), shots.themed(name + QLatin1Char('_') + ShotSession::sizeName(size)));
            });
        }
    };
    page(listed, QStringLiteral("notifications"));
    page(none, QStringLiteral("notifications_empty"));
    page(failed, QStringLiteral("notifications_failed"));
    page(listed, QStringLiteral("announcement_details"), QStringLiteral("1"));

    const Theme theme = shots.context().theme.theme();
    shots.window().resize(1280, 800);
    settle();
    PopupMessage withLink{QStringLiteral("نسخة جديدة من فارنيلو"),
        QStringLiteral("أضفنا المساعد الذكي وكشوف الحساب بصيغة PDF. حدّث البرنامج لتجربتها."),
        QStringLiteral("https://varnelo.example/download"), QStringLiteral("حدّث الآن"), QStringLiteral("ليس الآن")};
    showPublicPopup(&shots.window(), theme, withLink);
    shots.saveDialog(shots.themed(QStringLiteral("popup_with_link")));
    PopupMessage plain{QStringLiteral("شكراً لك"), QStringLiteral("تم تفعيل اشتراكك بنجاح."), {}, {}, {}};
    showPublicPopup(&shots.window(), theme, plain);
    shots.saveDialog(shots.themed(QStringLiteral("popup_plain")));

    // The bell's badge: hidden at 0, the count, "99+" from 100.
    if (auto *shell = shots.window().findChild<HomeShell *>()) {
        NotificationsHeaderButton *bell = shell->notificationsButton();
        for (const int count : {0, 7, 120}) {
            bell->setCount(count);
            settle();
            const int bottom = bell->mapTo(&shots.window(), QPoint(0, bell->height())).y();
            const QRect header(0, 0, shots.window().width(), bottom + 12);
            shots.save(shots.window().grab(header), shots.themed(QStringLiteral("notifications_badge_%1").arg(count)));
        }
        bell->setCount(0);
    }
}

} // namespace varnelo
