#include "ui/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace varnelo {

void drawLeadingText(QPainter &painter, const QRectF &rect, const QString &text)
{
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeading | Qt::AlignVCenter, shown);
}

void drawLeftToRightText(QPainter &painter, const QRectF &rect, const QString &text)
{
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    // Absolute: the option's own direction is left to right, the row's is right to left.
    QTextOption option((painter.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(rect, shown, option);
}

} // namespace varnelo
