#include "saas/backend_auth.h"

#include "models/app_error.h"
#include "platform/pin_lock_store.h"
#include "saas/json_fields.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <array>

namespace varnelo {

Q_LOGGING_CATEGORY(backendAuthLog, "varnelo.backend.auth")

namespace {

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray queryPair(const char *name, const QString &value)
{
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

BackendRequest authRequest(QByteArray method, QByteArray path, QByteArray query = {})
{
    BackendRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    // The newer error shape ({"code","message"}); the older one is read as well.
    request.headers.emplaceBack("X-Supabase-Api-Version", "2024-01-01");
    return request;
}

// A refusal that means the session is over; anything else (network, 5xx) may pass.
bool endsSession(const BackendRefusal &refusal)
{
    return refusal.httpStatus() >= 400 && refusal.httpStatus() < 500;
}

// The callback's query is form-encoded by the server (a space may come as "+").
QString callbackParameter(const QUrl &callback, const char *name)
{
    const QByteArray wanted = QByteArray(name) + '=';
    for (QByteArray pair : callback.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        if (pair.startsWith(wanted))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(wanted.size()).replace('+', ' ')));
    }
    return {};
}

// 32 bytes of the system's secure random source, base64url without padding (43 characters).
QString newCallbackState()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

NetworkError clientGone()
{
    return NetworkError(QStringLiteral("the backend client was closed during the call"));
}

} // namespace

BackendAuth::BackendAuth(BackendHttp *http, SecureStore *store, QObject *parent)
    : QObject(parent), m_http(http), m_store(store)
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &BackendAuth::refreshOnTimer);
}

void BackendAuth::setRefreshLead(std::chrono::seconds lead)
{
    m_refreshLead = lead;
    scheduleRefresh();
}

QUrl BackendAuth::beginSignIn(const QString &loginHint)
{
    m_pendingPkce = newPkcePair();
    m_pendingState = newCallbackState();
    // The backend keeps the return address's own query and adds the code to it.
    const QString returnAddress = QString::fromLatin1(redirectAddress) + QStringLiteral("?state=") + m_pendingState;
    QByteArray query = queryPair("provider", QStringLiteral("google")) + '&' + queryPair("redirect_to", returnAddress)
        + '&' + queryPair("code_challenge", m_pendingPkce->challenge) + '&'
        + queryPair("code_challenge_method", QStringLiteral("s256")) + '&'
        + queryPair("prompt", QStringLiteral("select_account"));
    if (!loginHint.isEmpty())
        query += '&' + queryPair("login_hint", loginHint);
    return QUrl::fromEncoded(baseUrl().toEncoded() + "/auth/v1/authorize?" + query, QUrl::StrictMode);
}

void BackendAuth::abandonSignIn()
{
    m_pendingPkce.reset();
    m_pendingState.clear();
}

bool BackendAuth::isAwaitedCallback(const QUrl &callback) const
{
    if (!m_pendingPkce || m_pendingState.isEmpty())
        return false;
    // Compared whole whatever the first difference, so timing tells nothing of the state.
    return pin_lock::sameDigest(callbackParameter(callback, "state").toLatin1(), m_pendingState.toLatin1());
}

QString BackendAuth::codeFromCallback(const QUrl &callback)
{
    const QString code = callbackParameter(callback, "code");
    if (!code.isEmpty())
        return code;
    const QString error = callbackParameter(callback, "error");
    const QString description = callbackParameter(callback, "error_description");
    const QString errorCode = callbackParameter(callback, "error_code");
    if (error.isEmpty())
        throw FormatError(QStringLiteral("the sign-in callback carries neither a code nor an error"));
    throw BackendRefusal(description.isEmpty() ? error : description, 0, errorCode.isEmpty() ? error : errorCode);
}

QCoro::Task<AuthSession> BackendAuth::finishSignIn(QString code)
{
    QPointer<BackendAuth> self(this);
    QCoro::Task<AuthSession> exchange = exchangeCode(std::move(code));
    const AuthSession session = co_await std::move(exchange);
    if (!self)
        throw clientGone();
    QCoro::Task<> keeping = self->keep(session, SessionChange::SignedIn);
    co_await std::move(keeping);
    co_return session;
}

QCoro::Task<> BackendAuth::adoptSession(AuthSession session)
{
    return keep(std::move(session), SessionChange::SignedIn);
}

QCoro::Task<> BackendAuth::discardSession(AuthSession session)
{
    if (!m_http)
        co_return;
    BackendRequest request = authRequest("POST", "/auth/v1/logout", queryPair("scope", QStringLiteral("local")));
    request.bearer = session.accessToken;
    try {
        QCoro::Task<BackendReply> sending = m_http->send(request);
        co_await std::move(sending);
    } catch (const AppError &error) {
        qCInfo(backendAuthLog) << "a session that was not kept could not be ended:" << error.message();
    }
}

QCoro::Task<AuthSession> BackendAuth::exchangeCode(QString code)
{
    if (!m_pendingPkce)
        throw StateError(QStringLiteral("no sign-in was started in this program"));
    if (!m_http)
        throw clientGone();
    // The verifier is spent by this attempt, whatever its outcome.
    const QString verifier = m_pendingPkce->verifier;
    m_pendingPkce.reset();
    m_pendingState.clear();
    BackendRequest request = authRequest("POST", "/auth/v1/token", "grant_type=pkce");
    request.contentType = "application/json";
    request.body = jsonBody({{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), verifier}});

    QCoro::Task<BackendReply> exchange = m_http->send(request);
    const BackendReply reply = co_await std::move(exchange);
    BackendHttp::throwUnlessOk(reply);
    co_return readAuthSession(JsonFields::parseObject(reply.body, reply.endpoint), QDateTime::currentDateTimeUtc());
}

QCoro::Task<bool> BackendAuth::restoreSession()
{
    QPointer<BackendAuth> self(this);
    QCoro::Task<std::optional<AuthSession>> loading = m_store.load();
    const std::optional<AuthSession> stored = co_await std::move(loading);
    if (!self || !stored)
        co_return false;
    self->m_session = stored;
    self->scheduleRefresh();
    Q_EMIT self->sessionChanged(SessionChange::SignedIn);
    co_return true;
}

QCoro::Task<QString> BackendAuth::validAccessToken()
{
    if (!m_session)
        co_return QString();
    const QDateTime refreshAt = m_session->expiresAt.addSecs(-m_refreshLead.count());
    if (QDateTime::currentDateTimeUtc() >= refreshAt) {
        QPointer<BackendAuth> self(this);
        QCoro::Task<> refreshing = refreshSession();
        try {
            co_await std::move(refreshing);
        } catch (const NetworkError &) {
            // The old token may still be good for a while; the request will tell.
        }
        if (!self)
            throw clientGone();
        const QString token = self->m_session ? self->m_session->accessToken : QString();
        co_return token;
    }
    const QString token = m_session->accessToken;
    co_return token;
}

QCoro::Task<> BackendAuth::refreshSession()
{
    if (!m_refreshing) {
        if (!m_session)
            throw StateError(QStringLiteral("nobody is signed in"));
        m_refreshing = std::make_shared<QPromise<void>>();
        m_refreshing->start();
        QCoro::Task<> running = runRefresh(m_refreshing);
        Q_UNUSED(running); // runs on; its outcome is the promise's
    }
    QFuture<void> outcome = m_refreshing->future();
    co_await outcome;
}

QCoro::Task<> BackendAuth::runRefresh(std::shared_ptr<QPromise<void>> done)
{
    QPointer<BackendAuth> self(this);
    BackendRequest request = authRequest("POST", "/auth/v1/token", "grant_type=refresh_token");
    request.contentType = "application/json";
    request.body = jsonBody({{QStringLiteral("refresh_token"), m_session->refreshToken}});
    std::exception_ptr failure;
    bool sessionOver = false;
    std::optional<AuthSession> renewed;
    try {
        if (!m_http)
            throw clientGone();
        QCoro::Task<BackendReply> sending = m_http->send(request);
        const BackendReply reply = co_await std::move(sending);
        BackendHttp::throwUnlessOk(reply);
        renewed = readAuthSession(JsonFields::parseObject(reply.body, reply.endpoint), QDateTime::currentDateTimeUtc());
    } catch (const BackendRefusal &refusal) {
        sessionOver = endsSession(refusal);
        if (sessionOver)
            qCInfo(backendAuthLog) << "the session could not be refreshed and is over:" << refusal.code();
        failure = std::current_exception();
    } catch (const AppError &) {
        failure = std::current_exception();
    }
    if (self && renewed) {
        QCoro::Task<> keeping = self->keep(*renewed, SessionChange::Refreshed);
        co_await std::move(keeping);
    } else if (self && sessionOver) {
        QCoro::Task<> dropping = self->dropSession();
        co_await std::move(dropping);
    } else if (!self && !failure) {
        failure = std::make_exception_ptr(clientGone());
    }
    if (self) {
        self->m_refreshing.reset();
        // After a failure that kept the session, try again in a little while.
        if (failure && self->m_session)
            self->m_refreshTimer.start(std::chrono::seconds(15));
    }
    if (failure)
        done->setException(failure);
    done->finish();
}

QCoro::Task<BackendReply> BackendAuth::sendAuthorized(BackendRequest request)
{
    QPointer<BackendAuth> self(this);
    QPointer<BackendHttp> http = m_http;
    QCoro::Task<QString> token = validAccessToken();
    request.bearer = co_await std::move(token);
    if (!self || !http)
        throw clientGone();
    QCoro::Task<BackendReply> first = http->send(request);
    BackendReply reply = co_await std::move(first);
    if (reply.status != 401 || request.bearer.isEmpty() || !self || !http || !self->m_session)
        co_return reply;
    QCoro::Task<> refreshing = self->refreshSession();
    co_await std::move(refreshing);
    if (!self || !http || !self->m_session)
        co_return reply;
    request.bearer = self->m_session->accessToken;
    QCoro::Task<BackendReply> second = http->send(request);
    reply = co_await std::move(second);
    co_return reply;
}

QCoro::Task<BackendReply> BackendAuth::sendChecked(BackendRequest request)
{
    QCoro::Task<BackendReply> sending = sendAuthorized(std::move(request));
    const BackendReply reply = co_await std::move(sending);
    BackendHttp::throwUnlessOk(reply);
    co_return reply;
}

QCoro::Task<AuthUser> BackendAuth::user()
{
    BackendRequest request = authRequest("GET", "/auth/v1/user");
    QCoro::Task<BackendReply> sending = sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const AuthUser user = readAuthUser(JsonFields::parseObject(reply.body, reply.endpoint));
    co_return user;
}

QCoro::Task<> BackendAuth::signOut(QString scope)
{
    if (!m_session)
        co_return;
    QPointer<BackendAuth> self(this);
    BackendRequest request = authRequest("POST", "/auth/v1/logout", queryPair("scope", scope));
    std::exception_ptr failure;
    try {
        QCoro::Task<BackendReply> sending = sendAuthorized(request);
        const BackendReply reply = co_await std::move(sending);
        // 401, 403 and 404 mean the server has already forgotten the session.
        if (reply.status != 401 && reply.status != 403 && reply.status != 404)
            BackendHttp::throwUnlessOk(reply);
    } catch (const AppError &) {
        failure = std::current_exception();
    }
    if (self && self->m_session) {
        QCoro::Task<> dropping = self->dropSession();
        co_await std::move(dropping);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BackendAuth::keep(AuthSession session, SessionChange change)
{
    m_session = session;
    scheduleRefresh();
    QPointer<BackendAuth> self(this);
    QCoro::Task<> saving = m_store.save(session);
    try {
        co_await std::move(saving);
    } catch (const AppError &error) {
        // The session works for this run; the next start asks for a sign-in again.
        qCWarning(backendAuthLog) << "the session could not be kept in the secure store:" << error.message();
    }
    if (self)
        Q_EMIT self->sessionChanged(change);
}

QCoro::Task<> BackendAuth::dropSession()
{
    m_session.reset();
    m_refreshTimer.stop();
    QPointer<BackendAuth> self(this);
    QCoro::Task<> clearing = m_store.clear();
    try {
        co_await std::move(clearing);
    } catch (const AppError &error) {
        qCWarning(backendAuthLog) << "the stored session could not be removed:" << error.message();
    }
    if (self)
        Q_EMIT self->sessionChanged(SessionChange::SignedOut);
}

void BackendAuth::scheduleRefresh()
{
    m_refreshTimer.stop();
    if (!m_session)
        return;
    const QDateTime refreshAt = m_session->expiresAt.addSecs(-m_refreshLead.count());
    const qint64 wait = std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(refreshAt));
    m_refreshTimer.start(std::chrono::milliseconds(wait));
}

void BackendAuth::refreshOnTimer()
{
    if (!m_session || m_refreshing)
        return;
    QCoro::Task<> refreshing = refreshSession();
    Q_UNUSED(refreshing); // the outcome arrives as sessionChanged; a failure is retried by runRefresh
}

} // namespace varnelo
