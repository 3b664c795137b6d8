/*
 * Draws a ring with an arc whose angle comes from an endless animation. Showing the widget starts
 * the animation and hiding it stops it; a tick only asks for a repaint, and the angle is read at
 * paint time. Without a run the arc is still drawn, at the angle last reached or at the top.
 */
#include "widgets/busy_indicator.h"

#include "platform/reduced_motion.h"

#include <QPainter>

namespace varnelo {

namespace {
constexpr int kTurnMs = 1100;
constexpr int kArcDegrees = 100;
} // namespace

BusyIndicator::BusyIndicator(int diameter, QWidget *parent) : QWidget(parent), m_color(Qt::darkGray)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("جارٍ التحميل"));
    m_turn.setStartValue(0.0);
    // 360 is the same position as 0, so the restart is not visible.
    m_turn.setEndValue(360.0);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusyIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!prefersReducedMotion())
        m_turn.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the width but at least 3: 40 gives 4, 20 gives 3. The ring is inset by half of it
    // because a pen straddles its path.
    const qreal stroke = std::max<qreal>(3.0, width() / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor track = m_color;
    track.setAlphaF(0.16);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are in sixteenths of a degree, counter-clockwise from three o'clock.
    const int start = int((90.0 - m_turn.currentValue().toDouble()) * 16);
    // A value of 0 starts at the top and 90 at three o'clock, so the arc turns clockwise; the
    // negative span runs it clockwise too.
    painter.drawArc(ring, start, -kArcDegrees * 16);
}

} // namespace varnelo
