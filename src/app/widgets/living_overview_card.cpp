/*
 * Paints a header card completely by hand, with no child widgets, from a few values: count, noun,
 * compact flag, theme and phase. An endless animation moves the phase from 0 to 1 and requests a
 * repaint at each step; paintEvent() derives every movement from that one number. The sine waves
 * complete whole cycles within a loop and the sheen starts and ends beyond the text, so the jump
 * from 1 back to 0 does not show. When the animation is off, the card is still drawn, at the phase
 * it last had.
 */
#include "widgets/living_overview_card.h"

#include "models/counted_noun.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnelo {

namespace {
// paintEvent() splits this at the line break and reads two parts by index, so it must keep exactly
// one break.
const QString kHeadline = QStringLiteral("حساباتك، محفوظة\nسطراً بعد سطر");
} // namespace

LivingOverviewCard::LivingOverviewCard(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    m_loop.setStartValue(0.0);
    m_loop.setEndValue(1.0);
    m_loop.setDuration(kLoopMs);
    m_loop.setLoopCount(-1);
    connect(&m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toDouble();
        update();
    });
}

QString LivingOverviewCard::countText() const
{
    return countedText(m_count, m_noun);
}

void LivingOverviewCard::setCount(int notebooks, Counted noun)
{
    if (notebooks != m_count || noun != m_noun) {
        m_count = notebooks;
        m_noun = noun;
        update();
    }
}

void LivingOverviewCard::setCompact(bool compact)
{
    m_compact = compact;
    // A changed height brings its own repaint.
    setFixedHeight(compact ? kCompactHeight : kHeight);
}

void LivingOverviewCard::applyTheme(const Theme &theme)
{
    m_theme = theme;
    update();
}

// Asking again for the present state does nothing, so repeated calls do not restart the loop.
// Stopping leaves the phase as it was and the card freezes in that pose.
void LivingOverviewCard::setAnimated(bool on)
{
    if (on && m_loop.state() != QAbstractAnimation::Running)
        m_loop.start();
    else if (!on && m_loop.state() == QAbstractAnimation::Running)
        m_loop.stop();
}

void LivingOverviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, Radius::card, Radius::card);
    QLinearGradient fill(card.topRight(), card.bottomLeft());
    fill.setColorAt(0, m_theme.primary.lighter(122));
    fill.setColorAt(1, m_theme.primary.darker(128));
    painter.fillPath(shape, fill);
    // From here on everything is cut to the rounded shape; the glow below fills a plain rectangle
    // and would otherwise spill over the corners.
    painter.setClipPath(shape);

    // A soft light circle in a corner for depth.
    QRadialGradient glow(card.topLeft() + QPointF(card.width() * 0.2, 10), card.height());
    glow.setColorAt(0, QColor(255, 255, 255, 40));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(card, glow);

    const double pad = m_compact ? 16 : 20;
    const double paperWidth = m_compact ? 74 : 92;
    // Right to left: text at the right, the paper at the left end.
    const QRectF text(card.left() + pad + paperWidth + 8, card.top() + pad, card.width() - 2 * pad - paperWidth - 8,
        card.height() - 2 * pad);

    // The count pill with its pulsing dot.
    QFont pillFont(m_theme.fontFamily);
    pillFont.setPixelSize(m_compact ? 11 : 12);
    pillFont.setBold(true);
    painter.setFont(pillFont);
    const double pillTextWidth = QFontMetricsF(pillFont).horizontalAdvance(countText());
    // The extra 34 px are 10 before the text on the left and 24 for the dot on the right, the same
    // insets used when the count is drawn. The halo is centred 13 px from the right edge and grows
    // to a radius of 7, so it stays clear of the text.
    const QRectF pill(text.right() - pillTextWidth - 34, text.top(), pillTextWidth + 34, m_compact ? 24 : 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 46));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    // Two full beats per loop, as the sine's argument runs to 4π; the value stays between 0 and 1.
    const double pulse = 0.5 + 0.5 * std::sin(m_phase * 4 * M_PI);
    const QPointF dot(pill.right() - 13, pill.center().y());
    QColor halo = m_theme.gold;
    halo.setAlphaF(0.35 * pulse);
    painter.setBrush(halo);
    painter.drawEllipse(dot, 4 + 3 * pulse, 4 + 3 * pulse);
    painter.setBrush(m_theme.gold);
    painter.drawEllipse(dot, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(pill.adjusted(10, 0, -24, 0), Qt::AlignCenter, countText());

    // The headline, then a gold sheen sweeping across it.
    QFont headline(m_theme.fontFamily);
    headline.setWeight(QFont::Black);
    const QRectF lines(
        text.left(), pill.bottom() + (m_compact ? 8 : 12), text.width(), text.bottom() - pill.bottom() - 8);
    const QStringList parts = kHeadline.split(QLatin1Char('\n'));
    // The largest size up to 23 px (19 compact) at which both lines fit.
    for (int size = m_compact ? 19 : 23; size >= 11; --size) {
        headline.setPixelSize(size);
        const QFontMetricsF fit(headline);
        if (fit.horizontalAdvance(parts[0]) <= lines.width() && fit.horizontalAdvance(parts[1]) <= lines.width()
            && fit.lineSpacing() * 2 <= lines.height() + 4)
            break;
    }
    // The text is built as a path so that the same letter shapes can be filled twice, first white
    // and then with the moving gradient.
    QPainterPath words;
    const QFontMetricsF metrics(headline);
    for (int i = 0; i < parts.size(); ++i) {
        const double w = metrics.horizontalAdvance(parts[i]);
        // addText() takes the baseline, hence the ascent. Starting at right minus the line's own
        // width aligns each line to the right.
        words.addText(
            QPointF(lines.right() - w, lines.top() + metrics.ascent() + i * metrics.lineSpacing()), headline, parts[i]);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(words);
    // The centre travels from 60 px right of the text to 60 px left of it, and the band reaches 50
    // px either way. For text from 130 to 330 it goes from 390 to 70, so both ends of the loop
    // show plain white.
    const double sweep = lines.right() + 60 - (lines.width() + 120) * m_phase;
    QLinearGradient sheen(QPointF(sweep - 50, 0), QPointF(sweep + 50, 0));
    QColor clear = m_theme.gold;
    clear.setAlpha(0);
    sheen.setColorAt(0, clear);
    sheen.setColorAt(0.5, QColor(0xFF, 0xD7, 0x7A, 210));
    sheen.setColorAt(1, clear);
    painter.setBrush(sheen);
    painter.drawPath(words);

    paintPaper(painter, QRectF(card.left() + pad, card.top() + pad, paperWidth, card.height() - 2 * pad));
}

void LivingOverviewCard::paintPaper(QPainter &painter, const QRectF &area)
{
    // A ruled sheet that floats up and down and tilts slightly.
    const double lift = std::sin(m_phase * 2 * M_PI) * 5;
    // The shift of 1 radian keeps the tilt out of step with the lift. Together with the fixed -6
    // the sheet turns between -9 and -3 degrees.
    const double tilt = std::sin(m_phase * 2 * M_PI + 1) * 3;
    // The height is 1.25 times the width unless the area is too low. In the full card the area is
    // 92 by 135: the width is about 71.8 and the height min(116.1, 89.7) = 89.7.
    const double w = area.width() * 0.78, h = std::min(area.height() * 0.86, w * 1.25);
    painter.save();
    // The origin moves to the sheet's centre so that the rotation turns it about its middle; the
    // sheet is then described around (0, 0).
    painter.translate(area.center().x(), area.center().y() + lift);
    painter.rotate(-6 + tilt);
    const QRectF sheet(-w / 2, -h / 2, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(sheet.translated(3, 5), Radius::paper, Radius::paper);
    painter.setBrush(QColor(0xFF, 0xFD, 0xF7));
    painter.drawRoundedRect(sheet, Radius::paper, Radius::paper);
    painter.setPen(QPen(m_theme.primary.lighter(140), 1.2));
    // A sheet 89.7 px high gets 8 rules, the first 16 px below its top edge, and none in the last
    // 6 px.
    for (double y = sheet.top() + 16; y < sheet.bottom() - 6; y += 9)
        painter.drawLine(QPointF(sheet.left() + 8, y), QPointF(sheet.right() - 8, y));
    painter.setPen(QPen(QColor(0xE5, 0x73, 0x73), 1.2));
    // The margin line stands near the right edge, where right-to-left writing begins.
    painter.drawLine(QPointF(sheet.right() - 16, sheet.top() + 6), QPointF(sheet.right() - 16, sheet.bottom() - 6));
    painter.restore();

    // The sparkle twinkles at the sheet's corner.
    const double twinkle = 0.5 + 0.5 * std::sin(m_phase * 6 * M_PI);
    // Drawn after restore(), so in the card's coordinates: the sparkle follows the sheet's lift
    // but not its tilt.
    const QPointF star(area.center().x() + w / 2, area.center().y() - h / 2 + lift);
    const double r = 5 + 4 * twinkle;
    QPainterPath sparkle;
    sparkle.moveTo(star + QPointF(0, -r));
    // Each curve uses the centre as its control point, which pulls the sides inwards and gives a
    // star with four points, 5 to 9 px from centre to tip.
    sparkle.quadTo(star, star + QPointF(r, 0));
    sparkle.quadTo(star, star + QPointF(0, r));
    sparkle.quadTo(star, star + QPointF(-r, 0));
    sparkle.quadTo(star, star + QPointF(0, -r));
    QColor gold = m_theme.gold;
    gold.setAlphaF(0.6 + 0.4 * twinkle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gold);
    painter.drawPath(sparkle);
}

} // namespace varnelo
