#pragma once

#include "screens/settings/settings_card.h"

class QComboBox;
class QLabel;
class QSlider;

namespace varnelo {

// The application's font, in two frames without a section title: its family (the bundled Naskh,
// the system's faces, or a TTF or OTF file imported from the computer) and the size of every
// text, on a slider of kScaleSteps steps.
class FontCard final : public SettingsCard {
public:
    static constexpr int kScaleSteps = 10;

    FontCard(const ScreenContext &context, QWidget *page);

    // The slider's step for a stored font scale (held to the range), and the label beside it.
    static int fontScaleStep(double scale);
    static QString fontScaleLabel(double scale);
    // The name the card gives to the font in use.
    static QString fontName(const QString &family, bool customFont);

protected:
    void refresh() override;

private:
    QLabel *m_fontName;
    QComboBox *m_fontFamily;
    QSlider *m_fontScale;
    QLabel *m_fontScaleValue;
};

} // namespace varnelo
