#pragma once

#include "async/blocking_wait.h"
#include "saas/backend_http.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

namespace varnelo::test {

// The stand-in the ctest fixture started: its address card from the state file it wrote.
struct StandinCard {
    QString url;
    QString publishableKey;
    QString serviceKey;
    QString caFile;

    static StandinCard read()
    {
        QFile file(qEnvironmentVariable("VARNELO_STANDIN_STATE"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the stand-in's state file is missing: run this test through ctest (backend_standin fixture)");
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        return {state.value(QLatin1String("url")).toString(), state.value(QLatin1String("publishableKey")).toString(),
            state.value(QLatin1String("serviceKey")).toString(), state.value(QLatin1String("caFile")).toString()};
    }

    BackendConfig config() const { return {QUrl(url), publishableKey, caFile}; }
    // The same address with the service key: the operator's view that tests use to set things up.
    BackendConfig serviceConfig() const { return {QUrl(url), serviceKey, caFile}; }
};

struct BrowserAnswer {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// Plays the user's browser: plain requests without the program's keys, redirects not followed.
class TestBrowser {
public:
    explicit TestBrowser(QSslConfiguration ssl) : m_ssl(std::move(ssl)) { }

    BrowserAnswer get(const QUrl &url) { return blockingWait(fetch(url, "GET", {})); }
    BrowserAnswer postForm(const QUrl &url, const QByteArray &form) { return blockingWait(fetch(url, "POST", form)); }

private:
    QCoro::Task<BrowserAnswer> fetch(QUrl url, QByteArray method, QByteArray form)
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(m_ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(15000);
        if (!form.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QPointer<QNetworkReply> reply = m_manager.sendCustomRequest(request, method, form);
        // QCoro awaits a reply until it has finished.
        QNetworkReply *transfer = reply.data();
        co_await transfer;
        BrowserAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.location = reply->rawHeader("Location");
        answer.body = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    QSslConfiguration m_ssl;
    QNetworkAccessManager m_manager;
};

inline QString uniqueEmail()
{
    return QStringLiteral("trader-%1@example.com").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// What a person does in the browser: open the authorize address, add an identity on the stand-in's
// chooser page, and follow it back to the program's callback address.
inline QUrl consentInBrowser(const QUrl &authorize, const QSslConfiguration &ssl, const QString &email,
    const QString &name = QStringLiteral("تاجر التجربة"), const QString &avatarUrl = {})
{
    TestBrowser browser(ssl);
    const BrowserAnswer toChooser = browser.get(authorize);
    if (toChooser.status != 302)
        throw std::runtime_error("authorize did not redirect to the chooser: " + toChooser.body.toStdString());
    const QUrl chooserUrl = QUrl::fromEncoded(toChooser.location);
    const BrowserAnswer chooser = browser.get(chooserUrl);
    const QRegularExpressionMatch flow
        = QRegularExpression(QStringLiteral("name=\"flow\" value=\"([^\"]+)\"")).match(QString::fromUtf8(chooser.body));
    if (chooser.status != 200 || !flow.hasMatch())
        throw std::runtime_error("the chooser page has no sign-in flow");
    const QByteArray form = "flow=" + QUrl::toPercentEncoding(flow.captured(1))
        + "&email=" + QUrl::toPercentEncoding(email) + "&full_name=" + QUrl::toPercentEncoding(name)
        + "&avatar_url=" + QUrl::toPercentEncoding(avatarUrl);
    QUrl consent = chooserUrl;
    consent.setQuery(QString());
    const BrowserAnswer back = browser.postForm(consent, form);
    if (back.status != 302)
        throw std::runtime_error("consent did not redirect back: " + back.body.toStdString());
    return QUrl::fromEncoded(back.location);
}

} // namespace varnelo::test
