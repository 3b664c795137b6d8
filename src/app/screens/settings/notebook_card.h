#pragma once

#include "screens/settings/settings_card.h"

namespace varnelo {

class ToggleSwitch;

// "الدفتر والكتابة": the continuous notebook and the dark mode, each a switch.
class NotebookCard final : public SettingsCard {
public:
    NotebookCard(const ScreenContext &context, QWidget *page);

protected:
    void refresh() override;
    void applyTheme(const Theme &theme) override;

private:
    ToggleSwitch *m_continuous;
    ToggleSwitch *m_dark;
};

} // namespace varnelo
