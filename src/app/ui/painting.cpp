/*
 * Draws single lines of text and a focus ring for hand-painted items. Texts are shortened to the
 * width of their rectangle in the painter's current font, so the font must be set before the call.
 */
#include "ui/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextOption>

namespace varnelo {

void drawLeadingText(QPainter &painter, const QRectF &rect, const QString &text)
{
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeading | Qt::AlignVCenter, shown);
}

namespace {

// Absolute alignment: the option's own direction is left to right, the row's is right to left.
void drawLeftToRightAt(QPainter &painter, const QRectF &rect, const QString &text, bool leading)
{
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    // Under a right-to-left painter leading gives right and trailing gives left; under a
    // left-to-right one it is the reverse.
    const bool right = (painter.layoutDirection() == Qt::RightToLeft) == leading;
    QTextOption option((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(rect, shown, option);
}

} // namespace

void drawLeftToRightText(QPainter &painter, const QRectF &rect, const QString &text)
{
    drawLeftToRightAt(painter, rect, text, true);
}

void drawTrailingLeftToRightText(QPainter &painter, const QRectF &rect, const QString &text)
{
    drawLeftToRightAt(painter, rect, text, false);
}

void drawFocusRing(
    QPainter &painter, const QStyleOptionViewItem &option, const QRectF &card, double radius, const QColor &color)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2));
    // A pen 2 wide reaches 1 to each side of its path, so moving the path in by 1 keeps the ring
    // within the card; a radius of 24 becomes 23 to stay parallel to the edge.
    painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

} // namespace varnelo
