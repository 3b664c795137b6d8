#pragma once

#include "saas/auth_session.h"
#include "saas/backend_http.h"
#include "saas/pkce.h"
#include "saas/session_store.h"

#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace varnelo {

class SecureStore;

// The user's session with the backend's auth service: Google sign-in through the system browser
// with PKCE, the code exchange, refresh before expiry (and once after a 401), the current user,
// sign-out, and the session kept in the secure store.
class BackendAuth : public QObject {
    Q_OBJECT
public:
    enum class SessionChange { SignedIn, Refreshed, SignedOut };
    Q_ENUM(SessionChange)

    // Where the browser returns after Google's consent; the program is registered for the scheme.
    static constexpr const char *redirectAddress = "dar.eradurivorizor.uvoziv://login-callback";

    BackendAuth(BackendHttp *http, SecureStore *store, QObject *parent = nullptr);

    // The address to open in the browser. Each call starts a new sign-in (a new verifier and a
    // new random state in the return address); the callback of the last one is the one accepted.
    QUrl beginSignIn(const QString &loginHint = {});
    // Forgets the sign-in begun here (its verifier and state): its callback is no longer awaited.
    void abandonSignIn();
    // Whether `callback` returns from the sign-in begun here: it carries that sign-in's state. Any
    // page or program can open the callback address, so one without it is not ours to act on.
    bool isAwaitedCallback(const QUrl &callback) const;
    // The code of a callback address, or the refusal it carries (the user declined…).
    static QString codeFromCallback(const QUrl &callback);
    // Exchanges the code for a session, keeps it and announces SignedIn.
    QCoro::Task<AuthSession> finishSignIn(QString code);
    // Exchanges the code for a session without keeping it (a proof of who is at the browser).
    QCoro::Task<AuthSession> exchangeCode(QString code);
    // Keeps a session that exchangeCode gave and announces SignedIn.
    QCoro::Task<> adoptSession(AuthSession session);
    // Ends a session that exchangeCode gave and that is not kept, on the server only; failures are
    // ignored (it then ends at its expiry).
    QCoro::Task<> discardSession(AuthSession session);

    // The stored session, if one can be read (and its refresh scheduled); SignedIn is announced.
    QCoro::Task<bool> restoreSession();
    const std::optional<AuthSession> &session() const { return m_session; }
    bool signedIn() const { return m_session.has_value(); }

    // The access token to send, refreshed first when it expires within the refresh lead; empty
    // when nobody is signed in.
    QCoro::Task<QString> validAccessToken();
    // Refreshes now; a refresh already running is joined, never a second one with the same token.
    // A refusal (4xx) ends the session (SignedOut); a network failure keeps it.
    QCoro::Task<> refreshSession();
    // Sends a request as the signed-in user (anon when signed out); after a 401 the session is
    // refreshed and the request sent once more.
    QCoro::Task<BackendReply> sendAuthorized(BackendRequest request);

    // sendAuthorized, then any refusal thrown (BackendHttp::throwUnlessOk).
    QCoro::Task<BackendReply> sendChecked(BackendRequest request);

    QCoro::Task<AuthUser> user();
    // Ends the session on the server (scope "global", "local" or "others") and here. The local
    // session is gone even when the server cannot be told; that failure is still thrown.
    QCoro::Task<> signOut(QString scope = QStringLiteral("global"));

    // The backend's address (no trailing slash).
    QUrl baseUrl() const { return m_http ? m_http->config().url : QUrl(); }
    QString publishableKey() const { return m_http ? m_http->config().publishableKey : QString(); }
    QSslConfiguration sslConfiguration() const { return m_http ? m_http->sslConfiguration() : QSslConfiguration(); }

    // How long before expiry the session is refreshed (90 s by default).
    void setRefreshLead(std::chrono::seconds lead);

Q_SIGNALS:
    void sessionChanged(varnelo::BackendAuth::SessionChange change);

private:
    QCoro::Task<> runRefresh(std::shared_ptr<QPromise<void>> done);
    QCoro::Task<> keep(AuthSession session, SessionChange change);
    QCoro::Task<> dropSession();
    void scheduleRefresh();
    void refreshOnTimer();

    QPointer<BackendHttp> m_http;
    SessionStore m_store;
    std::optional<AuthSession> m_session;
    std::optional<PkcePair> m_pendingPkce;
    QString m_pendingState;
    std::shared_ptr<QPromise<void>> m_refreshing;
    std::chrono::seconds m_refreshLead{90};
    QTimer m_refreshTimer;
};

} // namespace varnelo
