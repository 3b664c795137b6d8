/*
 * Plays a short one-shot animation on the icon when the pointer enters or the mouse is pressed.
 * Each tick stores the progress and asks for a repaint. During a run, painting takes the icon out
 * of the style's drawing and draws it with the scale and tilt for that progress; otherwise the
 * base class paints everything.
 */
#include "widgets/animated_header_icon_button.h"

#include "platform/reduced_motion.h"

#include <QAccessible>
#include <QPainter>
#include <QStyleOptionToolButton>

#include <cmath>

namespace varnelo {

namespace {

// Fast at first, then slowing: t = 0.5 already gives 0.875.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

double between(double from, double to, double t)
{
    return from + (to - from) * easeOutCubic(t);
}

} // namespace

AnimatedHeaderIconButton::AnimatedHeaderIconButton(QWidget *parent) : QToolButton(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kPulseMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
}

// Each phase is rescaled to 0 to 1 and starts at the size where the last one ended, so the icon
// never jumps. At t = 0.42 the second phase is half done: 0.84 + 0.26 * 0.875 = 1.0675.
double AnimatedHeaderIconButton::scaleAt(double t)
{
    if (t < 0.24)
        return between(1.0, 0.84, t / 0.24);
    if (t < 0.60)
        return between(0.84, 1.10, (t - 0.24) / 0.36);
    return between(1.10, 1.0, std::min(1.0, (t - 0.60) / 0.40));
}

// Two full swings that die away, zero at both ends so that the icon starts and ends upright. At t
// = 0.125 the tilt is 0.875 * 0.14 = 0.1225, about 7 degrees.
double AnimatedHeaderIconButton::tiltAt(double t)
{
    return std::sin(4 * M_PI * t) * (1 - t) * 0.14;
}

void AnimatedHeaderIconButton::pulse()
{
    // No pulse for fewer animations, nor while a screen reader or other assistive navigation is
    // attached: a moving, scaling icon under it is only noise.
    if (prefersReducedMotion() || QAccessible::isActive())
        return;
    // start() does nothing on a running animation, so the stop is what lets a press restart the
    // pulse begun on entering.
    m_animation.stop();
    m_animation.start();
}

void AnimatedHeaderIconButton::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    pulse();
}

void AnimatedHeaderIconButton::mousePressEvent(QMouseEvent *event)
{
    pulse();
    QToolButton::mousePressEvent(event);
}

void AnimatedHeaderIconButton::paintEvent(QPaintEvent *event)
{
    if (!pulsing()) {
        QToolButton::paintEvent(event);
        return;
    }
    // The frame as usual, the icon drawn scaled and tilted about its centre.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Saved before the option's icon is cleared; with the icon left in, the style would draw a
    // second, unmoved one.
    const QIcon icon = option.icon;
    option.icon = QIcon();
    QPainter painter(this);
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painter transforms act on the drawing in reverse order: the icon, laid out around the
    // origin, is scaled, then turned, then moved to the centre.
    painter.translate(rect().center());
    painter.rotate(tiltAt(m_progress) * 180 / M_PI);
    painter.scale(scaleAt(m_progress), scaleAt(m_progress));
    const QSize size = iconSize();
    icon.paint(&painter, QRect(-size.width() / 2, -size.height() / 2, size.width(), size.height()));
}

} // namespace varnelo
