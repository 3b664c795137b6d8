#pragma once

#include "async/serial_queue.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>

namespace varnelo {

class LoginCallbackChannel;

// Receives the browser's return to the program: the callback the program was started with, the
// one kept by the host until the program asked, and each one forwarded later. Only the login
// callback's scheme and host are accepted, each address once (the same one may come by all three
// roads), and they are handled one after another in the order they came.
class WindowsOAuthCallbacks : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>(QUrl)>;

    explicit WindowsOAuthCallbacks(Handler handler, QObject *parent = nullptr);

    static bool isLoginCallback(const QUrl &url);

    // Listens to the channel's forwarded callbacks, then takes the one it kept (if any).
    void initialize(LoginCallbackChannel *channel);
    // Ends when this address's handling ended (at once for a refused or repeated one). A failed
    // handling is swallowed: it neither reaches the caller nor stops the ones after it.
    QCoro::Task<> receive(QUrl url);

private:
    Handler m_handler;
    QSet<QString> m_accepted; // full text of every address accepted
    SerialQueue m_chain;
};

} // namespace varnelo
