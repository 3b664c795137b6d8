#pragma once

#include <QUrl>

namespace varnelo {

// Opens a link outside the program (browser, mail, WhatsApp).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when the system could not open it.
    virtual bool open(const QUrl &url) = 0;
};

// The system's handler through Qt (ShellExecute on Windows, xdg-open on Linux).
class SystemUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl &url) override;
};

} // namespace varnelo
