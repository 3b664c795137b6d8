/*
 * Finds the height of a text field's ink by drawing the field into an image and scanning its rows.
 * request() answers from the cache, joins a capture already pending for an equal key, or queues a
 * new one and returns its future. A queued capture checks that the field still matches its key,
 * then updates the cache and the pending table before it publishes the result. Two containers form
 * the cache: a hash for lookup and a map ordered by stamp for dropping the oldest entry, and
 * store() keeps them in step.
 */
#include "widgets/ledger_glyph_metrics.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QStyle>

#include <cmath>
#include <limits>

namespace varnelo {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

size_t qHash(const GlyphKey &key, size_t seed)
{
    // Takes in the same fields as the key's equality, so keys that differ in one of them spread
    // over the table.
    return qHashMulti(seed, key.text, key.font, key.alignment, key.direction, key.width, key.textWidth, key.height,
        key.scroll, key.color);
}

LedgerGlyphMetrics &LedgerGlyphMetrics::shared()
{
    static LedgerGlyphMetrics metrics;
    return metrics;
}

GlyphKey LedgerGlyphMetrics::keyOf(const QLineEdit &field, const QColor &textColor)
{
    GlyphKey key;
    key.text = field.text();
    key.font = field.font().key();
    key.alignment = int(field.alignment());
    key.direction = int(field.layoutDirection());
    key.width = field.width();
    const int caretWidth = field.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field);
    key.textWidth = std::max(0, field.width() - caretWidth - 1);
    key.height = field.height();
    // While the text fits, it is drawn the same wherever the caret stands; once it overflows, the
    // caret decides which part is in view.
    const QMargins margins = field.textMargins();
    const int room = field.width() - margins.left() - margins.right() - 4;
    // The caret's x less the width of the text before it is where the text begins. With the caret
    // at 90 and 150 of text before it, the scroll is −60.
    if (field.fontMetrics().horizontalAdvance(key.text) > room)
        key.scroll = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().x()
            - field.fontMetrics().horizontalAdvance(key.text.left(field.cursorPosition()));
    key.color = textColor.rgba();
    return key;
}

// Pending requests are kept, and their results still enter the emptied cache when they finish.
void LedgerGlyphMetrics::clear()
{
    m_values.clear();
    m_order.clear();
    m_captures = 0;
    m_captureNs = 0;
}

void LedgerGlyphMetrics::store(const GlyphKey &key, double value)
{
    // A key owns one stamp. If the old one stayed in m_order, reaching it later would evict an
    // entry that had just been refreshed.
    if (const auto it = m_values.constFind(key); it != m_values.cend())
        m_order.erase(it->stamp);
    const quint64 stamp = ++m_nextStamp;
    m_values.insert(key, {value, stamp});
    m_order.emplace(stamp, key);
    // Stamps only grow, so the map's first element is the entry unused for longest; storing a
    // 513th key drops it.
    while (m_values.size() > kCapacity) {
        m_values.remove(m_order.begin()->second);
        m_order.erase(m_order.begin());
    }
}

LedgerGlyphMetrics::Measurement LedgerGlyphMetrics::request(QLineEdit *field, const QColor &textColor)
{
    Measurement measurement;
    measurement.key = keyOf(*field, textColor);
    const GlyphKey &key = measurement.key;
    if (const auto it = m_values.constFind(key); it != m_values.cend()) {
        measurement.value = it->value;
        // store() writes to the hash that `it` points into, so the iterator must not be used after
        // this call.
        store(key, it->value); // a hit becomes the newest entry
        return measurement;
    }
    if (field->text().trimmed().isEmpty()) {
        measurement.value = kNaN; // blank text is never measured nor cached
        return measurement;
    }
    if (const auto it = m_pending.constFind(key); it != m_pending.cend()) {
        measurement.pending = *it;
        return measurement;
    }
    // A QPromise can be moved but not copied; the shared pointer lets the job's lambda be copied
    // and keeps the promise alive until it finishes.
    auto promise = std::make_shared<QPromise<double>>();
    promise->start();
    measurement.pending = promise->future();
    // Entered before the job is queued, so that an equal request finds this future.
    m_pending.insert(key, measurement.pending);
    QPointer<QLineEdit> target(field);
    auto work = [this, target, key, textColor, promise]() -> QCoro::Task<> {
        // Each capture gets its own turn of the event loop: the window stays responsive between them.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        double value = kNaN;
        // By its turn the field may be gone, hidden or changed; its picture would then be filed
        // under the wrong key, so the answer is NaN and nothing is cached.
        if (target && target->isVisible() && keyOf(*target, textColor) == key)
            value = capture(target, textColor);
        // Settled before the promise finishes, so that a waiter resumed by it finds no stale
        // pending entry and can read the value from the cache.
        m_pending.remove(key);
        if (std::isfinite(value))
            store(key, value);
        promise->addResult(value);
        promise->finish();
    };
    m_queue.enqueue(std::move(work));
    return measurement;
}

double LedgerGlyphMetrics::capture(QLineEdit *field, const QColor &textColor)
{
    QElapsedTimer timer;
    timer.start();
    ++m_captures;
    // The caret, in the field's coordinates. The field reports its caret's repaint area, which
    // reaches a few pixels to either side; only the caret line itself is left out.
    const QRect area = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretWidth = field->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, field);
    const QRectF caret(area.center().x(), area.top(), std::max(1, caretWidth), area.height());
    QImage image(field->size() * 2, QImage::Format_ARGB32);
    // With a ratio of 2 the painter works in logical coordinates, and each logical pixel covers
    // two image rows.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // DrawChildren alone leaves out the window background, so pixels the field does not paint
        // stay transparent.
        field->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const double value = inkCentre(image, caret, textColor);
    m_captureNs += timer.nsecsElapsed();
    return value;
}

double LedgerGlyphMetrics::inkCentre(
    const QImage &twiceSize, const QRectF &caret, const std::optional<QColor> &textColor)
{
    const QImage image = twiceSize.convertToFormat(QImage::Format_RGBA8888); // straight, not premultiplied
    // The quarter pixel takes in the caret's edges on the half-pixel grid: a caret at x 10, one
    // wide, excludes image columns 20 to 22.
    const QRectF excluded = caret.adjusted(-0.25, -0.25, 0.25, 0.25);
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uchar *p = row + 4 * x;
            // Fainter pixels, such as the soft edges of glyphs, do not count as ink.
            if (p[3] < kMinAlpha)
                continue;
            const QPointF centre(x / 2.0, y / 2.0);
            const bool inCaret = centre.x() >= excluded.left() && centre.x() < excluded.right()
                && centre.y() >= excluded.top() && centre.y() < excluded.bottom();
            if (inCaret)
                continue;
            if (textColor
                && (std::abs(p[0] - textColor->red()) >= kColorTolerance
                    || std::abs(p[1] - textColor->green()) >= kColorTolerance
                    || std::abs(p[2] - textColor->blue()) >= kColorTolerance))
                continue;
            if (first < 0)
                first = y;
            last = y;
            // One ink pixel is enough to count the row.
            break;
        }
    }
    // The ink spans from the top of `first` to the bottom of `last`: halving gives the centre, and
    // halving again gives logical pixels. Rows 20 to 39 give (20 + 39 + 1) / 4 = 15.
    return first < 0 ? kNaN : (first + last + 1) / 4.0;
}

} // namespace varnelo
