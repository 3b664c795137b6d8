#pragma once

#include "screens/settings/settings_card.h"

#include <QFrame>

namespace varnelo {

// "تابع فارنيلو": the program's links (its site, Facebook, YouTube, WhatsApp), each opened through
// the URL launcher. The settings page shows the panel beside its column on wide windows only, and
// places it.
class LinksPanel final : public QFrame {
public:
    static constexpr int kWidth = 260;

    LinksPanel(const ScreenContext &context, QWidget *parent);

private:
    void open(const QString &address);

    const ScreenContext &m_context;
    ThemedIcons m_icons;
};

} // namespace varnelo
