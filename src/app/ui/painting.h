#pragma once

#include <QString>

class QPainter;
class QRectF;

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

} // namespace varnelo
