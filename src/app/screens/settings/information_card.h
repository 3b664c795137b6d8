#pragma once

#include "screens/settings/settings_card.h"

namespace varnelo {

// "معلومات مهمة": the rows that open the program's information pages (terms, about, contact, the
// developer) through the routes.
class InformationCard final : public SettingsCard {
public:
    InformationCard(const ScreenContext &context, QWidget *page);
};

} // namespace varnelo
