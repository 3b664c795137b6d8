#include "widgets/fitted_label.h"

#include <QPainter>
#include <QStyle>

#include <cmath>

namespace varnelo {

namespace {
// What the layout may squeeze the box to: the text at this share of its size, so that a long
// name beside the figure gives way before the figure becomes too small to read.
constexpr double kSmallestScale = 0.6;
} // namespace

FittedLabel::FittedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

QFont FittedLabel::fittedFont() const
{
    QFont font = this->font();
    const double room = contentsRect().width() - 2 * margin() - indent() * (indent() > 0);
    double advance = QFontMetricsF(font).horizontalAdvance(text());
    // Scaled by the ratio, then a step at a time: glyph widths do not scale exactly with size.
    if (advance > room && advance > 0 && room > 0) {
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        const double scaled = std::max(1.0, std::floor(size * room / advance));
        font.pixelSize() > 0 ? font.setPixelSize(int(scaled)) : font.setPointSizeF(scaled);
        advance = QFontMetricsF(font).horizontalAdvance(text());
        while (advance > room) {
            if (font.pixelSize() > 1)
                font.setPixelSize(font.pixelSize() - 1);
            else if (font.pixelSize() < 0 && font.pointSizeF() > 1)
                font.setPointSizeF(font.pointSizeF() - 0.5);
            else
                break;
            advance = QFontMetricsF(font).horizontalAdvance(text());
        }
    }
    return font;
}

QSize FittedLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    hint.setWidth(std::min(hint.width(), int(std::ceil(hint.width() * kSmallestScale))));
    return hint;
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(fittedFont());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int align = QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine;
    style()->drawItemText(&painter, area, align, palette(), isEnabled(), text(), foregroundRole());
}

} // namespace varnelo
