#pragma once

#include <QPushButton>
#include <QStringView>

#include <chrono>

namespace varnelo {

struct ScreenContext;

// "شارك فارنيلو مع أصحابك": hands a short text with the program's download address to the share
// service. The address is the one the backend publishes when it answers within 4 s, the built-in
// one otherwise.
class ShareButton final : public QPushButton {
public:
    // The address offered when sharing the program, when the backend does not give one in time.
    static constexpr QStringView kDownloadPage = u"https://varnelo.app/download";
    static constexpr std::chrono::seconds kDownloadAddressTimeout{4};

    ShareButton(const ScreenContext &context, QWidget *page);
};

} // namespace varnelo
