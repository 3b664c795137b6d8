/*
 * Shapes and wraps paragraphs through QTextLayout, with a right-to-left base direction. Phone-like
 * runs are embedded left to right once, when the block is made, so measuring, wrapping and
 * painting work on the same string. layout() keeps the finished lines for paint(), while
 * naturalWidth() uses a layout of its own and leaves them alone.
 */
#include "documents/layout_text.h"

#include "models/bidi_text.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace varnelo::documents {

namespace {

QFont fontOf(const TextStyle &style)
{
    QFont font(style.family);
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

class Text final : public Block {
public:
    Text(QString content, TextStyle style) : m_content(leftToRightRuns(content)), m_style(std::move(style)) { }

    double layout(const Canvas &canvas, double width) override
    {
        m_width = width;
        // Made anew on each call, as the width may differ. Passing the device makes the font
        // metrics match the surface painted on.
        m_layout = std::make_unique<QTextLayout>(m_content, fontOf(m_style), canvas.device());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Under a right-to-left direction the leading side is the right.
        option.setAlignment(m_style.align == Align::Start ? Qt::AlignRight | Qt::AlignAbsolute
                : m_style.align == Align::End             ? Qt::AlignLeft | Qt::AlignAbsolute
                                                          : Qt::AlignHCenter);
        // Without AlignAbsolute Qt would swap left and right under the right-to-left direction.
        m_layout->setTextOption(option);
        double height = 0;
        m_layout->beginLayout();
        // createLine() returns an invalid line once the text is used up. The width has to be set
        // before the height is read, since it decides which words, and so which fonts, the line
        // holds.
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        m_layout->endLayout();
        return height;
    }
    double naturalWidth(const Canvas &canvas) const override
    {
        QTextLayout measure(m_content, fontOf(m_style), canvas.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        measure.setTextOption(option);
        measure.beginLayout();
        double widest = 0;
        for (QTextLine line = measure.createLine(); line.isValid(); line = measure.createLine()) {
            // Wide enough that the width never limits a line; what counts is the natural width of
            // the text in it.
            line.setLineWidth(1e7);
            widest = std::max(widest, line.naturalTextWidth());
        }
        measure.endLayout();
        // Rounded up with one unit to spare, so that text laid out at exactly this width doesn't
        // wrap over a rounding difference: 40.2 gives 42.
        return std::ceil(widest) + 1;
    }
    void paint(QPainter &painter, const Canvas &, QPointF topLeft) const override
    {
        // Nothing is drawn if layout() hasn't run.
        if (!m_layout)
            return;
        painter.setPen(m_style.color);
        m_layout->draw(&painter, topLeft);
    }

private:
    QString m_content;
    TextStyle m_style;
    double m_width = 0;
    std::unique_ptr<QTextLayout> m_layout;
};

} // namespace

QString leftToRightRuns(const QString &text)
{
    // A leading plus or a separator between digit groups, and seven digits at least: a date, an
    // amount or a count is left as it is.
    static const QRegularExpression run(QStringLiteral("\\+?\\d[\\d \\-().]*\\d"));
    QString out;
    qsizetype from = 0;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString found = match.captured();
        qsizetype digits = 0;
        for (const QChar c : found)
            digits += c.isDigit() ? 1 : 0;
        // Fewer digits than characters means there is a separator. "0912-345-678" has 10 digits in
        // 12 characters and is embedded; "1234567" has neither plus nor separator and stays, as
        // does "12 500" with its 5 digits.
        const bool grouped = found.startsWith(QLatin1Char('+')) || digits < found.size();
        // Skipping leaves `from` where it was, so the passed-over run is copied along with the
        // plain text before the next embedded run, or with the tail.
        if (digits < 7 || !grouped)
            continue;
        out += QStringView(text).mid(from, match.capturedStart() - from);
        // Embedded left to right: its digits then take the embedding's direction, and so do the
        // spaces between them.
        out += leftToRight(found);
        from = match.capturedEnd();
    }
    // Copies what follows the last embedded run, or the whole text if there was none.
    out += QStringView(text).mid(from);
    return out;
}

BlockPtr text(QString content, TextStyle style)
{
    return std::make_shared<Text>(std::move(content), std::move(style));
}

} // namespace varnelo::documents
