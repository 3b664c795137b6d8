#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace varnelo {

struct Theme;

// An on/off switch: a rounded track with a round thumb that slides to the end side when on.
// Space toggles it like a check box; the track takes the primary colour when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    void applyTheme(const Theme &theme);
    // Shows `on` without emitting toggled(): the state changed elsewhere.
    void showState(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QColor m_on, m_off, m_thumb, m_focus;
    QVariantAnimation m_slide; // 0 = off, 1 = on
};

} // namespace varnelo
