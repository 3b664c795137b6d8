#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <functional>

namespace varnelo::test {

// An HTTPS server on loopback with the stand-in's certificate (its test authority issued it for
// 127.0.0.1), answering each path as the test scripted it and recording what was asked.
class UpdateServer : public QTcpServer {
public:
    struct Answer {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The Content-Length sent, when not the body's own; -1 sends none (the size unknown).
        std::optional<qint64> announced;
        // After the body the connection stays open (a download in progress) until release().
        bool hold = false;
        // Nothing at all is answered until release() (a server thinking).
        bool silent = false;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    static QString tlsFile(const char *name)
    {
        return QStringLiteral(VARNELO_SOURCE_DIR "/backend/standin/.local/tls/") + QLatin1String(name);
    }
    // What the program trusts in tests: the system's authorities and the stand-in's test CA.
    static QSslConfiguration trustingClient()
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(tlsFile("ca.pem"), QSsl::Pem));
        return ssl;
    }

    UpdateServer()
    {
        QFile certificate(tlsFile("server.pem")), key(tlsFile("server.key"));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            qFatal("the stand-in's certificate is missing: run ./dev setup");
        m_certificate = QSslCertificate(certificate.readAll(), QSsl::Pem);
        m_key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
        if (!listen(QHostAddress::LocalHost))
            qFatal("the update server could not listen");
    }

    void answer(const QByteArray &method, const QByteArray &path, Answer answer)
    {
        m_answers.insert(method + ' ' + path, std::move(answer));
    }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()) + QString::fromLatin1(path);
    }
    const QList<Request> &requests() const { return m_requests; }
    QList<QByteArray> methodsAsked() const
    {
        QList<QByteArray> asked;
        for (const Request &request : m_requests)
            asked.append(request.method + ' ' + request.path);
        return asked;
    }
    // Answers what was held back and ends what was kept open.
    void release()
    {
        for (const auto &[socket, answer] : std::as_const(m_held))
            if (socket) {
                if (answer.silent) {
                    Answer spoken = answer;
                    spoken.silent = false;
                    send(socket, spoken);
                } else {
                    socket->disconnectFromHost();
                }
            }
        m_held.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            handle(socket, buffer->left(end));
            buffer->remove(0, end + 4);
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    void handle(QSslSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request{first.value(0), first.value(1), {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        // An answer for the path with its query, else for the path alone.
        auto found = m_answers.constFind(request.method + ' ' + request.path);
        if (found == m_answers.cend())
            found = m_answers.constFind(request.method + ' ' + request.path.left(request.path.indexOf('?')));
        Answer answer = found != m_answers.cend() ? *found : Answer{404, {}, "not here", {}, false, false};
        if (answer.silent) {
            m_held.append({QPointer<QSslSocket>(socket), answer});
            return;
        }
        send(socket, answer, request.method == "HEAD");
        if (answer.hold)
            m_held.append({QPointer<QSslSocket>(socket), answer});
    }

    void send(QSslSocket *socket, const Answer &answer, bool headOnly = false)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        for (const auto &[name, value] : answer.headers)
            reply += name + ": " + value + "\r\n";
        const qint64 length = answer.announced.value_or(answer.body.size());
        if (length >= 0)
            reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        if (!headOnly)
            reply += answer.body;
        socket->write(reply);
        // The end of the connection ends a body of unknown size, or one shorter than announced.
        if (!answer.hold)
            socket->disconnectFromHost();
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
    QList<std::pair<QPointer<QSslSocket>, Answer>> m_held;
};

} // namespace varnelo::test
