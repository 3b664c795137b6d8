#include "cloud/varnelo_saas_service.h"

#include "async/with_timeout.h"
#include "cloud/varnelo_saas.h"
#include "cloud/windows_oauth_callbacks.h"
#include "platform/login_callback_host.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "saas/backend_client.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

namespace varnelo {

namespace {

const QString kNotSetUp = QStringLiteral("لم يتم إعداد الاتصال السحابي بعد.");
const QString kSignInNotConfigured = QStringLiteral("يلزم إضافة إعدادات Supabase وGoogle قبل تفعيل التسجيل.");
const QString kBrowserDidNotOpen
    = QStringLiteral("تعذر فتح متصفح تسجيل الدخول. تحقق من إعداد رابط العودة في Supabase.");
const QString kNoReturn
    = QStringLiteral("لم تكتمل العودة من Google. أعد المحاولة بعد إعداد رابط العودة لتطبيق ويندوز في Supabase.");

// A callback that carries a refusal instead of a code (the user cancelled at Google). Its own
// description comes from whatever page opened the address, so it is not shown.
const QString kSignInNotFinished = QStringLiteral("لم يكتمل تسجيل الدخول بحساب Google. أعد المحاولة.");

const QString kCancelled = QStringLiteral("أُلغي تسجيل الدخول بحساب Google.");

// The app lock's recovery came back with an account other than the one whose books are here.
const QString kAnotherAccount
    = QStringLiteral("عاد المتصفح بحساب Google آخر. استخدم الحساب نفسه المسجّل في فارنيلو على هذا الكمبيوتر.");

QString cacheKey(const QString &userId)
{
    return QString::fromLatin1(VarneloSaasService::kProfileCachePrefix) + userId;
}

// The callback handler outlives nothing: a callback still queued when the service goes is dropped.
QCoro::Task<> handleIfAlive(QPointer<VarneloSaasService> service, QUrl url)
{
    if (!service)
        co_return;
    QCoro::Task<> handling = service->_handleWindowsOAuthCallback(url);
    co_await std::move(handling);
}

} // namespace

// One open sign-in: every press waits for the same outcome.
struct VarneloSaasService::PendingSignIn {
    QPromise<void> promise;
    std::exception_ptr failure;
    std::optional<QString> expectedUser; // set when the sign-in only confirms this account

    PendingSignIn() { promise.start(); }
    QFuture<void> future() { return promise.future(); }
    // The first outcome counts; later ones are dropped.
    void finish(std::exception_ptr error = nullptr)
    {
        if (promise.future().isFinished())
            return;
        failure = std::move(error);
        promise.finish();
    }
    void rethrow() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

VarneloSaasService::VarneloSaasService(
    VarneloSaas &saas, UrlLauncher &launcher, LoginCallbackChannel *channel, SecureStore &store, QObject *parent)
    : QObject(parent), m_saas(saas), m_launcher(launcher), m_channel(channel), m_store(store)
{
}

VarneloSaasService::~VarneloSaasService()
{
    // Whoever still waits for the sign-in is let go.
    if (m_pendingSignIn)
        m_pendingSignIn->finish(std::make_exception_ptr(VarneloSetupException(kNotSetUp)));
}

void VarneloSaasService::connectClient() const
{
    BackendClient *client = m_saas.client();
    if (!client || m_connectedAuth == &client->auth())
        return;
    m_connectedAuth = &client->auth();
    auto *self = const_cast<VarneloSaasService *>(this);
    connect(&client->auth(), &BackendAuth::sessionChanged, self, &VarneloSaasService::authStateChanged);
}

BackendClient &VarneloSaasService::client() const
{
    BackendClient *client = m_saas.backendConfigured() ? m_saas.client() : nullptr;
    if (!client)
        throw VarneloSetupException(kNotSetUp);
    connectClient();
    return *client;
}

std::optional<AuthUser> VarneloSaasService::currentUser() const
{
    BackendClient *client = m_saas.client();
    if (!client)
        return std::nullopt;
    connectClient();
    const std::optional<AuthSession> &session = client->auth().session();
    if (!session)
        return std::nullopt;
    return session->user;
}

void VarneloSaasService::leaveChannel(QString &channel, QMetaObject::Connection &changes)
{
    disconnect(changes);
    if (channel.isEmpty())
        return;
    const QString left = std::exchange(channel, QString());
    if (BackendClient *backend = m_saas.client())
        backend->realtime().unsubscribe(left);
}

QCoro::Task<std::optional<QVariantMap>> VarneloSaasService::loadProfile()
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        co_return std::nullopt;
    RestQuery query(QStringLiteral("profiles"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), user->id).limit(1);
    QCoro::Task<std::optional<QJsonObject>> loading = client().rest().selectMaybeSingle(query);
    const std::optional<QJsonObject> row = co_await std::move(loading);
    if (!row)
        co_return std::nullopt;
    co_return row->toVariantMap();
}

QCoro::Task<std::optional<QUrl>> VarneloSaasService::loadDownloadUrl()
{
    RestQuery query(QStringLiteral("app_public_settings"));
    query.select(QStringLiteral("download_url,windows_download_url"))
        .eq(QStringLiteral("id"), QStringLiteral("true"))
        .limit(1);
    QCoro::Task<std::optional<QJsonObject>> loading = client().rest().selectMaybeSingle(query);
    const std::optional<QJsonObject> row = co_await std::move(loading);
    if (!row)
        co_return std::nullopt;
    // What is shared goes to other people: only a plain https address is taken from the reply.
    for (const char *field : {"download_url", "windows_download_url"}) {
        const QUrl address(row->value(QLatin1String(field)).toString().trimmed(), QUrl::StrictMode);
        if (address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty()
            && address.userInfo().isEmpty())
            co_return address;
    }
    co_return std::nullopt;
}

QCoro::Task<> VarneloSaasService::signInWithGoogle()
{
    return runBrowserSignIn(std::nullopt);
}

QCoro::Task<> VarneloSaasService::confirmAccountInBrowser(QString expectedUserId)
{
    return runBrowserSignIn(std::move(expectedUserId));
}

QCoro::Task<> VarneloSaasService::runBrowserSignIn(std::optional<QString> expectedUser)
{
    if (!m_saas.googleConfigured())
        throw VarneloSetupException(kSignInNotConfigured);
    QPointer<VarneloSaasService> self(this);
    QCoro::Task<> setUp = initializeWindowsOAuthCallbacks();
    co_await std::move(setUp);
    if (!self)
        throw VarneloSetupException(kNotSetUp);

    if (std::shared_ptr<PendingSignIn> open = self->m_pendingSignIn) {
        if (open->expectedUser == expectedUser) {
            // A second press joins the sign-in that is open.
            QFuture<void> outcome = open->future();
            co_await outcome;
            open->rethrow();
            co_return;
        }
        // A sign-in of another kind gives way: its return address is no longer the awaited one.
        open->finish(std::make_exception_ptr(VarneloSetupException(kSignInNotFinished)));
    }

    BackendAuth &auth = self->client().auth();
    auto pending = std::make_shared<PendingSignIn>();
    pending->expectedUser = expectedUser;
    self->m_pendingSignIn = pending;
    // The first session that arrives finishes the sign-in, whichever road it came by. A
    // confirmation keeps only the expected account's session, so any that arrives is that one.
    const QMetaObject::Connection listener
        = connect(&auth, &BackendAuth::sessionChanged, self.data(), [pending](BackendAuth::SessionChange change) {
              if (change == BackendAuth::SessionChange::SignedIn)
                  pending->finish();
          });
    std::exception_ptr failure;
    try {
        if (!self->m_launcher.open(auth.beginSignIn()))
            throw VarneloSetupException(kBrowserDidNotOpen);
        QCoro::Task<bool> waiting = finishedWithin(pending->future(), self->m_signInTimeout);
        const bool returned = co_await std::move(waiting);
        if (!returned)
            pending->finish(std::make_exception_ptr(VarneloSetupException(kNoReturn)));
        pending->rethrow();
    } catch (...) {
        failure = std::current_exception();
        pending->finish(failure);
    }
    QObject::disconnect(listener);
    if (self && self->m_pendingSignIn == pending) {
        self->m_pendingSignIn.reset();
        // A return that comes after the sign-in ended (timed out, refused, cancelled) is no longer
        // awaited: it could otherwise sign in whatever account it carries.
        if (BackendClient *backend = self->m_saas.client())
            backend->auth().abandonSignIn();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void VarneloSaasService::cancelBrowserSignIn()
{
    if (m_pendingSignIn)
        m_pendingSignIn->finish(std::make_exception_ptr(VarneloSetupException(kCancelled)));
}

QCoro::Task<> VarneloSaasService::initializeWindowsOAuthCallbacks()
{
    if (m_callbacksSetUp)
        co_return;
    m_callbacksSetUp = true;
    if (!m_windowsOAuthCallbacks)
        m_windowsOAuthCallbacks = new WindowsOAuthCallbacks(
            [self = QPointer<VarneloSaasService>(this)](QUrl url) { return handleIfAlive(self, std::move(url)); },
            this);
    // The channel is a local socket of this process: nothing here can fail but a missing channel,
    // and then sign-in falls back to the start link alone.
    m_windowsOAuthCallbacks->initialize(m_channel);
}

QCoro::Task<> VarneloSaasService::_handleWindowsOAuthCallback(QUrl url)
{
    if (!WindowsOAuthCallbacks::isLoginCallback(url))
        co_return;
    BackendClient *backend = m_saas.backendConfigured() ? m_saas.client() : nullptr;
    if (!backend)
        co_return;
    QPointer<BackendAuth> auth(&backend->auth());
    // Any page or program can open the callback address; one that does not carry the state of the
    // sign-in begun here neither spends its verifier nor ends it, and the real one is still awaited.
    if (!auth->isAwaitedCallback(url)) {
        qInfo() << "a login callback that no sign-in of this program awaits was ignored";
        co_return;
    }
    const std::shared_ptr<PendingSignIn> pending = m_pendingSignIn;
    if (!pending) {
        // Nobody waits for it any more: its sign-in ended before it came back.
        auth->abandonSignIn();
        qInfo() << "a login callback that came back after its sign-in ended was ignored";
        co_return;
    }
    try {
        // Only the code goes on; the address is never logged or kept.
        QString code;
        try {
            code = BackendAuth::codeFromCallback(url);
        } catch (const AppError &) {
            throw VarneloSetupException(kSignInNotFinished);
        }
        if (pending->expectedUser) {
            QCoro::Task<AuthSession> exchange = auth->exchangeCode(code);
            const AuthSession session = co_await std::move(exchange);
            if (!auth)
                throw VarneloSetupException(kNotSetUp);
            if (session.user.id != *pending->expectedUser) {
                QCoro::Task<> discarding = auth->discardSession(session);
                co_await std::move(discarding);
                throw VarneloSetupException(kAnotherAccount);
            }
            QCoro::Task<> adopting = auth->adoptSession(session);
            co_await std::move(adopting);
        } else {
            QCoro::Task<AuthSession> exchange = auth->finishSignIn(code);
            co_await std::move(exchange);
        }
        pending->finish();
    } catch (...) {
        pending->finish(std::current_exception());
    }
}

QCoro::Task<> VarneloSaasService::signOut()
{
    if (!m_saas.backendConfigured())
        co_return;
    BackendClient &backend = client();
    QPointer<BackendAuth> auth(&backend.auth());
    if (const std::optional<AuthUser> user = currentUser()) {
        try {
            RestQuery tokens(QStringLiteral("customer_push_tokens"));
            tokens.eq(QStringLiteral("user_id"), user->id);
            QCoro::Task<QJsonArray> removing = backend.rest().remove(tokens);
            co_await std::move(removing);
        } catch (const AppError &) {
            // The tokens stay; a later sign-in on this computer replaces them.
        }
    }
    if (!auth)
        co_return;
    try {
        QCoro::Task<> ending = auth->signOut();
        co_await std::move(ending);
    } catch (const AppError &error) {
        // The session is gone from this computer even when the server could not be told (it then
        // ends at its expiry): the user is signed out here, which is what they asked for.
        if (auth && auth->signedIn())
            throw;
        qWarning().noquote() << "signed out here; the server was not told:" << error.message();
    }
}

QCoro::Task<std::optional<QVariantMap>> VarneloSaasService::readCachedProfile(QString userId)
{
    if (userId.isEmpty())
        co_return std::nullopt;
    std::optional<QString> text;
    try {
        QCoro::Task<std::optional<QString>> reading = m_store.read(cacheKey(userId));
        text = co_await std::move(reading);
    } catch (const AppError &) {
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        co_return std::nullopt;
    QVariantMap profile = document.object().toVariantMap();
    if (profile.value(QStringLiteral("id")).toString() != userId)
        co_return std::nullopt;
    co_return profile;
}

QCoro::Task<> VarneloSaasService::cacheProfile(QVariantMap profile)
{
    const QString id = profile.value(QStringLiteral("id")).toString();
    if (id.isEmpty() || id == pendingDeletedAccount)
        co_return;
    const QString text
        = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(profile)).toJson(QJsonDocument::Compact));
    // Checked again when the write's turn comes: the account may be deleted meanwhile.
    auto writing = m_serialQueue.enqueue(
        [self = QPointer<VarneloSaasService>(this), store = &m_store, key = cacheKey(id), id, text]() -> QCoro::Task<> {
            if (!self || id == self->pendingDeletedAccount)
                co_return;
            QCoro::Task<> write = store->write(key, text);
            co_await std::move(write);
        });
    co_await std::move(writing);
}

} // namespace varnelo
