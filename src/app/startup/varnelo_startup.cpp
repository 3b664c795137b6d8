/*
 * Drives the program's start-up as a fixed sequence of named tasks and prepares the failure that
 * is shown when it stops. load() reports progress and awaits each step through task(), which sets
 * the time-out and decides whether a failure ends the pass or is passed over. Finished tasks and
 * the created state are kept in the object, so load() can be called again after a failure.
 * Notifications are started apart from that sequence, and load() does not wait for them.
 */
#include "startup/varnelo_startup.h"

#include "app_state/app_state.h"
#include "async/with_timeout.h"
#include "models/app_error.h"
#include "platform/atomic_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace varnelo::detail {

VarneloStartup::VarneloStartup(StartupOperations operations) : m_ops(std::move(operations))
{
}

VarneloStartup::~VarneloStartup() = default;

QCoro::Task<> VarneloStartup::task(const char *key, const std::function<QCoro::Task<>()> &work, const QString &title,
    const QString &message, int timeoutSeconds, bool essential)
{
    // Scaled in floating point, then cut to whole milliseconds: 12 seconds at a scale of 0.5 gives
    // 6000 ms.
    const auto timeout = std::chrono::milliseconds(qint64(timeoutSeconds * 1000 * m_ops.timeoutScale));
    try {
        auto running = m_tasks.run(QString::fromLatin1(key), work, title, message, timeout);
        co_await std::move(running);
    } catch (const AppStartupFailure &) {
        if (essential)
            throw;
        // the program goes on without it
    }
}

QCoro::Task<AppState *> VarneloStartup::load(std::function<void(const QString &)> progress)
{
    progress(QStringLiteral("نجهّز قاعدة بيانات دفاترك…"));
    co_await task("desktop-database-engine", m_ops.initializeDatabaseEngine,
        QStringLiteral("تعذر تجهيز قاعدة البيانات"),
        QStringLiteral("لم يكتمل تشغيل محرك البيانات المحلي. أعد المحاولة لفتح دفاترك المحفوظة."), 12, true);

    progress(QStringLiteral("نجهّز نافذة فارنيلو…"));
    co_await task("desktop-window", m_ops.setUpWindow, QStringLiteral("تعذر ضبط النافذة"),
        QStringLiteral("يمكنك متابعة استخدام النافذة الحالية."), 5, false);

    progress(QStringLiteral("نجهّز الاتصال بحسابك…"));
    co_await task("cloud-session", m_ops.initializeBackend, QStringLiteral("تعذر تجهيز الاتصال السحابي"),
        QStringLiteral("تظل بياناتك المحلية متاحة."), 4, false);

    // Essential and placed before the local database, so a failed or late cleanup ends the pass
    // before openDefaultDatabase is reached.
    progress(QStringLiteral("نتحقق من ملفات حسابك…"));
    co_await task("account-cleanup", m_ops.recoverDeletedAccountCleanup, QStringLiteral("تعذر التحقق من ملفات الحساب"),
        QStringLiteral("أغلق أي نسخة أخرى من فارنيلو ثم أعد المحاولة. لن تُعرض بيانات الحساب قبل اكتمال "
                       "التحقق والتنظيف المطلوب."),
        10, true);

    // Asked after the cloud-session step, whose failure is passed over. When skipped, no entry is
    // made for this key, so a later pass asks again.
    if (m_ops.backendReady()) {
        co_await task("login-callback", m_ops.initializeLoginCallbacks, QStringLiteral("تعذر تجهيز العودة من المتصفح"),
            QStringLiteral("يمكن إعادة محاولة تسجيل الدخول من التطبيق."), 4, false);
    }

    progress(QStringLiteral("نفتح دفاترك المحفوظة…"));
    co_await task("local-database", m_ops.openDefaultDatabase, QStringLiteral("تعذر فتح البيانات المحلية"),
        QStringLiteral("أغلق أي نسخة أخرى من فارنيلو ثم أعد المحاولة. لن نحذف دفاترك أو نغيّرها لمحاولة "
                       "فتح التطبيق."),
        12, true);

    // A settings task that timed out may still be working on this state, and a retry joins it; a
    // new state here would destroy the old one under that task.
    if (!m_state)
        m_state = m_ops.createState();
    AppState *state = m_state.get();

    progress(QStringLiteral("نرتّب إعدادات دفاترك…"));
    const std::function<QCoro::Task<>()> loadSettings = [state] { return state->initialize(); };
    co_await task("local-settings", loadSettings, QStringLiteral("تعذر تحميل إعدادات دفاترك"),
        QStringLiteral("لم يكتمل تحميل البيانات والإعدادات. أعد المحاولة؛ دفاترك محفوظة."), 12, true);
    co_return state;
}

void VarneloStartup::initializeNotifications()
{
    if (m_notificationsStarted || !m_ops.initializeNotifications)
        return;
    // Set before the work starts, so a failed or slow start is not tried a second time.
    m_notificationsStarted = true;
    // Both lambdas capture nothing and take what they need as parameters: a coroutine keeps those
    // in its own frame, while captures would vanish with the lambda object.
    [](std::function<QCoro::Task<>()> start) -> QCoro::Task<> {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto runner = [](std::function<QCoro::Task<>()> work, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<> {
            try {
                auto task = work();
                co_await std::move(task);
            } catch (...) {
                // a notification service that fails to start only means no desktop notifications
            }
            done->finish();
        };
        // Not awaited itself, so work that hangs holds back only its own promise, and the wait
        // below still ends after 10 seconds.
        runner(start, promise);
        co_await finishedWithin(promise->future(), std::chrono::seconds(10));
    }(m_ops.initializeNotifications);
}

} // namespace varnelo::detail

namespace varnelo {

AppStartupFailure startupFailureToShow(const std::exception &error, const QString &temporaryFolder)
{
    qDebug().noquote() << "App startup failed: " + errorTypeName(error);
    if (const auto *failure = dynamic_cast<const AppStartupFailure *>(&error)) {
        try {
            writeFileAtomically(QDir(temporaryFolder).filePath(QStringLiteral("varnelo-startup-error.txt")),
                (failure->title() + QLatin1Char('\n') + failure->causeType() + QLatin1Char('\n') + failure->causeText())
                    .toUtf8());
        } catch (const FileError &) {
            // The report is a courtesy for support; the failure screen shows the same text.
        }
        return *failure;
    }
    // Any other error gets a general title and message, while its type name and original text
    // travel along as the cause.
    const auto *appError = dynamic_cast<const AppError *>(&error);
    return AppStartupFailure(QStringLiteral("تعذر فتح فارنيلو"),
        QStringLiteral("حدث خطأ أثناء تهيئة التطبيق. أغلق أي نسخة أخرى من فارنيلو ثم أعد المحاولة."),
        errorTypeName(error), appError ? appError->message() : QString::fromUtf8(error.what()));
}

} // namespace varnelo
