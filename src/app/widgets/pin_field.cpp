#include "widgets/pin_field.h"

#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace varnelo {

namespace {

constexpr qreal kDotShare = 0.34; // of the field's inner height
constexpr qreal kMaxDot = 14.0;
constexpr qreal kGapShare = 1.1; // of a dot
constexpr int kRingAlpha = 110;

// The field's own caret would stand among the dots: the next ring to fill shows the place instead.
class NoCaretStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

PinField::PinField(QWidget *parent) : QLineEdit(parent)
{
    // Password mode keeps the digits out of the clipboard and tells the screen reader it is secret.
    setEchoMode(QLineEdit::Password);
    // Only ASCII digits: the digest of the PIN must be the same whatever keyboard typed it.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    setMaxLength(kLength);
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The field's own text, caret and selection are not drawn: the dots stand for them.
    auto *style = new NoCaretStyle;
    style->setParent(this);
    setStyle(style);
    setStyleSheet(
        QStringLiteral("color: transparent; selection-color: transparent; selection-background-color: transparent;"));
}

void PinField::setDotColor(const QColor &color)
{
    m_dotColor = color;
    update();
}

QColor PinField::dotColor() const
{
    if (m_dotColor.isValid())
        return m_dotColor;
    return parentWidget() ? parentWidget()->palette().color(QPalette::WindowText) : QColor(Qt::black);
}

QRectF PinField::dotRect(int index) const
{
    const QRectF inner = QRectF(contentsRect()).marginsRemoved(QMarginsF(textMargins()));
    const qreal diameter = std::min(kMaxDot, inner.height() * kDotShare);
    const qreal gap = diameter * kGapShare;
    const qreal total = kLength * diameter + (kLength - 1) * gap;
    const qreal left = inner.center().x() - total / 2 + index * (diameter + gap);
    return {left, inner.center().y() - diameter / 2, diameter, diameter};
}

void PinField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = dotColor();
    QColor ring = color;
    ring.setAlpha(kRingAlpha);
    const qsizetype typed = text().size();
    for (int i = 0; i < kLength; ++i) {
        const QRectF dot = dotRect(i);
        if (i < typed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(dot);
        } else {
            // The next place to fill stands out while the field has the focus.
            const bool next = hasFocus() && i == typed;
            painter.setPen(QPen(next ? color : ring, next ? 2.0 : 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace varnelo
