/*
 * Paints two round buttons from one SVG icon that is recoloured on each paint. The larger button
 * runs an endless animation between its show and hide events; each new value only asks for a
 * repaint, and the paint code reads the value back to set the strength of the glow. The smaller
 * button has no animation. In both, setPrimary stores the colour and schedules a repaint, and
 * since no gradient is cached, the next paint picks the colour up.
 */
#include "widgets/ai_assistant_button.h"

#include "platform/reduced_motion.h"
#include "ui/theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QVariantAnimation>

namespace varnelo {

namespace {

const QString kTooltip = QStringLiteral("المساعد الذكي");
const QString kIcon = QStringLiteral(":/icons/ai/ai_assistant.svg");
constexpr double kIconShare = 0.62;

void drawIcon(QPainter &painter, const QRectF &box, const QColor &color)
{
    // The drawing in one colour: rendered, then filled through its own shape.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Sized in device pixels for a sharp icon: a 20-unit box at ratio 2 gives a 40-pixel image.
    // Setting the ratio on the image afterwards makes it draw at 20 units again.
    QImage image((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image gets its ratio and is drawn.
        QPainter icon(&image);
        QSvgRenderer(kIcon).render(&icon);
        // SourceIn keeps the fill only where the icon already has alpha, so the SVG's own colours
        // vanish while its soft edges stay.
        icon.setCompositionMode(QPainter::CompositionMode_SourceIn);
        icon.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(box.topLeft(), image);
}

void drawKeyboardFocus(QPainter &painter, const QRectF &circle, const QColor &color)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2));
    // The ring's centre line lies 3 units outside the given circle and its pen adds 1 more, so the
    // caller has to leave that room.
    painter.drawEllipse(circle.adjusted(-3, -3, 3, 3));
}

} // namespace

QColor assistantAmberBlend(const QColor &primary, double amount)
{
    // A straight blend per channel: 0 gives the primary, 1 the amber, and a channel going from 0.2
    // to 0.8 is 0.5 at half. The amount has to stay within 0 to 1, and the result is opaque
    // whatever the alpha of the primary.
    const QColor amber = QColor::fromRgba(Accent::gold);
    return QColor::fromRgbF(primary.redF() + (amber.redF() - primary.redF()) * amount,
        primary.greenF() + (amber.greenF() - primary.greenF()) * amount,
        primary.blueF() + (amber.blueF() - primary.blueF()) * amount);
}

AiAssistantButton::AiAssistantButton(int size, QWidget *parent)
    : QAbstractButton(parent), m_size(size), m_primary(QColor::fromRgba(Accent::linked)),
      m_breath(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("aiAssistantButton"));
    setToolTip(kTooltip);
    setAccessibleName(kTooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click never takes the focus from a field
    setFixedSize(sizeHint());
    // Back and forth: 0 → 1 in 1.3 s, and back.
    m_breath->setDuration(kBreathMs);
    // Equal values at both ends let the endless loop restart without a jump in the glow.
    m_breath->setStartValue(0.0);
    m_breath->setKeyValueAt(0.5, 1.0);
    m_breath->setEndValue(0.0);
    m_breath->setEasingCurve(QEasingCurve::InOutSine);
    m_breath->setLoopCount(-1);
    // QWidget::update has several overloads; qOverload<> picks the one without arguments, so the
    // animated value is dropped here.
    connect(m_breath, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize AiAssistantButton::sizeHint() const
{
    // The circle plus room for the glow on both sides: 62 + 2 * 7 = 76.
    return {m_size + 2 * kGlow, m_size + 2 * kGlow};
}

bool AiAssistantButton::breathing() const
{
    return m_breath->state() == QAbstractAnimation::Running;
}

void AiAssistantButton::setPrimary(const QColor &primary)
{
    m_primary = primary;
    update();
}

void AiAssistantButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // The setting is asked at each show, so a change made while the button is visible takes effect
    // the next time it is shown.
    if (!prefersReducedMotion())
        m_breath->start();
}

void AiAssistantButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // A hidden button asks for no more repaints, and the next show starts the breath from its
    // beginning.
    m_breath->stop();
}

void AiAssistantButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(kGlow, kGlow, m_size, m_size);
    const QColor end = assistantAmberBlend(m_primary, 0.55);
    // The glow: a soft ring that swells and fades with the breath.
    const double breath = breathing() ? m_breath->currentValue().toDouble() : 0.5;
    QRadialGradient glow(circle.center(), m_size / 2.0 + kGlow);
    QColor inner = end;
    // The alpha runs from 0.18 to 0.40 over a breath; a still button uses the middle, 0.29.
    inner.setAlphaF(0.18 + 0.22 * breath);
    QColor outer = end;
    outer.setAlphaF(0);
    // This stop sits on the circle's edge: for a size of 62 it is 62 / 76, about 0.82 of the
    // radius, so the fade fills just the outer 7 units.
    glow.setColorAt(m_size / (m_size + 2.0 * kGlow), inner);
    glow.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(rect());
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, m_primary);
    fill.setColorAt(1, end);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (isDown()) {
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawEllipse(circle);
    }
    const double icon = m_size * kIconShare;
    drawIcon(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), Qt::white);
    if (hasFocus())
        drawKeyboardFocus(painter, circle, palette().color(QPalette::WindowText));
}

AiAppBarButton::AiAppBarButton(QWidget *parent) : QAbstractButton(parent), m_primary(QColor::fromRgba(Accent::linked))
{
    setObjectName(QStringLiteral("aiAppBarButton"));
    setToolTip(kTooltip);
    setAccessibleName(kTooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSize, kSize);
}

void AiAppBarButton::setPrimary(const QColor &primary)
{
    m_primary = primary;
    update();
}

void AiAppBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.2 outline falls outside its path, so the inset of 1.5 keeps the whole line
    // within the widget.
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor from = m_primary;
    from.setAlphaF(isDown() ? 0.26 : 0.14);
    QColor to = QColor::fromRgba(Accent::gold);
    to.setAlphaF(isDown() ? 0.30 : 0.18);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    QColor outline = QColor::fromRgba(Accent::gold);
    outline.setAlphaF(0.75);
    painter.setPen(QPen(outline, 1.2));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    const QRectF icon(circle.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0), QSizeF(kIconSize, kIconSize));
    drawIcon(painter, icon, m_primary);
    if (hasFocus())
        drawKeyboardFocus(painter, circle.adjusted(2, 2, -2, -2), palette().color(QPalette::WindowText));
}

} // namespace varnelo
