/*
 * Turns one public settings row into at most one prompt: a maintenance notice, an update dialog or
 * nothing. check() first applies its busy and spacing gates, awaits fetch(), then branches on the
 * release, and empties the downloads folder when no newer build exists. The last check and the
 * busy flag live in memory, while a postponement is kept in the secure store under its build
 * number. Service and screen can both go during a wait, so check() holds them through QPointer and
 * tests them before using them again.
 */
#include "updates/app_release_service.h"

#include "async/with_timeout.h"
#include "platform/clock.h"
#include "platform/secure_store.h"
#include "saas/backend_client.h"
#include "saas/rest_query.h"
#include "updates/update_installer.h"

#include <QLoggingCategory>

namespace varnelo {

Q_LOGGING_CATEGORY(releaseCheckLog, "varnelo.updates.check")

AppReleaseService::AppReleaseService(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
}

// The fixed format matters: check() compares this text with the one stored on an earlier run.
QString AppReleaseService::today() const
{
    return m_settings.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<std::optional<AppReleaseInfo>> AppReleaseService::fetch()
{
    BackendClient *client = m_settings.backend ? m_settings.backend() : nullptr;
    if (!client)
        co_return std::nullopt;
    // Copied before the wait, so that nothing after it reads a member and the service may be gone
    // by then.
    const QString downloadPage = m_settings.downloadPage;
    const std::chrono::milliseconds timeout = m_settings.fetchTimeout;
    RestQuery query(QStringLiteral("app_public_settings"));
    query.select(releaseColumns()).eq(QStringLiteral("id"), QStringLiteral("true")).limit(1);
    try {
        auto reading = resultWithin(client->rest().selectMaybeSingle(query), timeout);
        const std::optional<std::optional<QJsonObject>> row = co_await std::move(reading);
        // The outer optional is empty when the time ran out, the inner one when there is no row.
        if (!row || !*row)
            co_return std::nullopt;
        co_return releaseInfoFromRow(**row, downloadPage);
    } catch (const std::exception &error) {
        qCInfo(releaseCheckLog) << "no release information:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<> AppReleaseService::check(ReleasePrompts *prompts, bool force)
{
    if (m_busy)
        co_return;
    const QDateTime now = m_settings.clock.now();
    // A last check later than now (the clock was set back) counts as none.
    const qint64 since = m_lastCheck ? m_lastCheck->msecsTo(now) : -1;
    // With a last check at 10:00, one at 10:19 (1,140,000 ms) is skipped and one at 10:20
    // (1,200,000 ms) runs.
    if (!force && m_lastCheck && since >= 0 && since < std::chrono::milliseconds(kCheckSpacing).count())
        co_return;
    // Noted before the fetch, so a check that gets no answer uses up the spacing too.
    m_lastCheck = now;

    QPointer<AppReleaseService> self(this);
    QPointer<ReleasePrompts> screen(prompts);
    auto fetching = fetch();
    const std::optional<AppReleaseInfo> release = co_await std::move(fetching);
    if (!self || !release || !screen)
        co_return;
    m_busy = true;
    try {
        if (release->maintenance) {
            auto asking = screen->showMaintenance(release->maintenanceMessage);
            const bool again = co_await std::move(asking);
            if (!self)
                co_return;
            // Released before the retry, which would otherwise return at once; it is forced
            // because the spacing has only just begun.
            m_busy = false;
            if (again && screen) {
                auto checking = check(screen, true);
                co_await std::move(checking);
            }
            co_return;
        }
        if (release->newerThanThisBuild()) {
            // One key per build: postponing build 77 leaves build 78 free to show on the same day.
            const QString key = QLatin1String(kLaterKeyPrefix) + QString::number(release->latestBuild);
            // A mandatory release skips the store, so an earlier "later" cannot hide it.
            if (!release->mandatory) {
                std::optional<QString> postponed;
                try {
                    auto reading = m_settings.secureStore.read(key);
                    postponed = co_await std::move(reading);
                } catch (const AppError &) {
                    // Read as nothing stored.
                }
                if (!self)
                    co_return;
                if (postponed == today() || !screen) {
                    m_busy = false;
                    co_return;
                }
            }
            auto showing = screen->showUpdate(*release);
            const bool later = co_await std::move(showing);
            if (!self)
                co_return;
            if (later) {
                try {
                    auto writing = m_settings.secureStore.write(key, today());
                    co_await std::move(writing);
                } catch (const AppError &) {
                    // Not kept: the dialog shows again at the next check.
                }
                if (!self)
                    co_return;
            }
        } else {
            clearUpdateDownloads(m_settings.temporaryFolder);
        }
    } catch (...) {
        // Without this a failed prompt would leave the flag set and block later checks.
        if (self)
            m_busy = false;
        throw;
    }
    m_busy = false;
}

} // namespace varnelo
