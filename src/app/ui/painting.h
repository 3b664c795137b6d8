#pragma once

#include <QString>

class QColor;
class QPainter;
class QRectF;
class QStyleOptionViewItem;

namespace varnelo {

// Painted text in a right-to-left program. Qt mirrors Qt::AlignRight under a right-to-left
// painter, so hand-painted code names sides by their role instead.

// A line of text at the leading side of `rect` (the right, in right to left), cut with an
// ellipsis at the end of the sentence when it does not fit.
void drawLeadingText(QPainter &painter, const QRectF &rect, const QString &text);
// A left-to-right text (a phone number) at the leading side of `rect`, where a right-to-left
// line would begin; cut at its end when it does not fit.
void drawLeftToRightText(QPainter &painter, const QRectF &rect, const QString &text);
// A left-to-right text (an amount) at the trailing side of `rect`, where a right-to-left line
// ends; cut at its end when it does not fit.
void drawTrailingLeftToRightText(QPainter &painter, const QRectF &rect, const QString &text);

// The ring a list card draws while it holds the keyboard's focus (the list has the focus and the
// card is its current item): a line in `color` just inside the card's rounded edge.
void drawFocusRing(
    QPainter &painter, const QStyleOptionViewItem &option, const QRectF &card, double radius, const QColor &color);

} // namespace varnelo
