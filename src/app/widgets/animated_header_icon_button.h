#pragma once

#include <QToolButton>
#include <QVariantAnimation>

namespace varnelo {

// A header icon button that can "pulse": the icon shrinks, swells and settles over 360 ms while it
// tilts a little. No pulse when the system asks for reduced motion.
class AnimatedHeaderIconButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 360;

    explicit AnimatedHeaderIconButton(QWidget *parent = nullptr);
    void pulse();
    bool pulsing() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Scale and tilt (radians) of the icon at progress t in [0, 1].
    static double scaleAt(double t);
    static double tiltAt(double t);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QVariantAnimation m_animation;
    double m_progress = 1.0;
};

} // namespace varnelo
