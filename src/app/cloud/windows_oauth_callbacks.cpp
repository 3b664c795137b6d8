/*
 * Passes browser sign-in addresses to one handler. Every address goes through receive(), which
 * filters it, drops repeats by its fully encoded text and queues the handler call.
 */
#include "cloud/windows_oauth_callbacks.h"

#include "platform/login_callback_host.h"

#include <QDebug>

namespace varnelo {

namespace {

QUrl parsed(const QString &text)
{
    // Strict mode makes malformed text an invalid URL, which isLoginCallback() refuses.
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

WindowsOAuthCallbacks::WindowsOAuthCallbacks(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

bool WindowsOAuthCallbacks::isLoginCallback(const QUrl &url)
{
    return url.isValid() && url.scheme() == kLoginCallbackScheme && url.host() == QLatin1String("login-callback");
}

void WindowsOAuthCallbacks::initialize(LoginCallbackChannel *channel)
{
    if (!channel)
        return;
    connect(
        channel, &LoginCallbackChannel::oauthCallback, this, [this](const QString &text) { receive(parsed(text)); });
    // Taken after connecting, so a callback forwarded around this moment is not missed; one that
    // comes both ways is dropped as a repeat.
    const QString pending = channel->takePendingCallback();
    if (!pending.isEmpty())
        receive(parsed(pending));
}

QCoro::Task<> WindowsOAuthCallbacks::receive(QUrl url)
{
    if (!isLoginCallback(url))
        co_return;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (m_accepted.contains(text))
        co_return;
    // Recorded before the handling, so a repeat is refused while the first still runs and also
    // after it failed.
    m_accepted.insert(text);
    auto handling = m_chain.enqueue([handler = m_handler, url]() -> QCoro::Task<> {
        try {
            QCoro::Task<> handled = handler(url);
            co_await std::move(handled);
        } catch (const std::exception &error) {
            // The address holds the sign-in code: only the reason is logged.
            qWarning().noquote() << "a sign-in callback failed:" << error.what();
        }
    });
    co_await std::move(handling);
}

} // namespace varnelo
