#include "widgets/toggle_switch.h"

#include "platform/reduced_motion.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace varnelo {

namespace {
constexpr int kTrackWidth = 46;
constexpr int kTrackHeight = 26;
constexpr int kSlideMs = 140;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(kSlideMs);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const
{
    return {kTrackWidth + 4, kTrackHeight + 4};
}

void ToggleSwitch::applyTheme(const Theme &theme)
{
    m_on = theme.primary;
    m_off = theme.divider;
    m_thumb = theme.dark ? theme.onSurface : QColor(Qt::white);
    m_focus = theme.primaryInk;
    update();
}

void ToggleSwitch::showState(bool on)
{
    if (on == isChecked())
        return;
    const QSignalBlocker quiet(this);
    setChecked(on);
}

void ToggleSwitch::checkStateSet()
{
    // Set from outside: no slide, the switch simply stands where the state is.
    m_slide.stop();
    m_slide.setCurrentTime(isChecked() ? kSlideMs : 0);
    update();
}

void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    m_slide.stop();
    if (prefersReducedMotion()) {
        m_slide.setCurrentTime(isChecked() ? kSlideMs : 0);
        update();
        return;
    }
    m_slide.setDirection(isChecked() ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double progress = m_slide.currentValue().isValid() ? m_slide.currentValue().toDouble() : 0.0;
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    QColor trackColor = isChecked() ? m_on : m_off;
    if (!isEnabled())
        trackColor.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    if (hasFocus()) {
        painter.setPen(QPen(m_focus, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackHeight / 2.0 + 1.5, kTrackHeight / 2.0 + 1.5);
    }
    // The thumb goes from the start side (off) to the end side (on), mirrored in right to left.
    const double diameter = kTrackHeight - 6;
    const double travel = kTrackWidth - 6 - diameter;
    const double offset = layoutDirection() == Qt::RightToLeft ? travel * (1 - progress) : travel * progress;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_thumb);
    painter.drawEllipse(QRectF(track.left() + 3 + offset, track.top() + 3, diameter, diameter));
}

} // namespace varnelo
