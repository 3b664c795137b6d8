#pragma once

#include "screens/settings/settings_card.h"

class QFrame;
class QLabel;

namespace varnelo {

class ColorPaletteView;
class ToggleSwitch;

// "ألوان التطبيق": the palette of primary colours (pick, add, hold or Delete to remove), the colour
// of the text and icons on the primary colour, the automatic contrast switch and a preview strip
// drawn in the chosen colours.
class AppearanceCard final : public SettingsCard {
public:
    AppearanceCard(const ScreenContext &context, QWidget *page);

protected:
    void refresh() override;
    void applyTheme(const Theme &theme) override;

private:
    ColorPaletteView *m_palette;
    ToggleSwitch *m_automaticInk;
    QFrame *m_preview;
    QLabel *m_previewIcon; // drawn in the ink colour, not the theme's
    QLabel *m_previewText;
};

} // namespace varnelo
