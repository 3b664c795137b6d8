#pragma once

#include "async/serial_queue.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <map>
#include <optional>

class QImage;
class QLineEdit;

namespace varnelo {

// Everything that decides how a cell's text is drawn inside its field: two fields with equal keys
// put their ink at the same height.
struct GlyphKey {
    QString text;
    QString font; // QFont::key(): family, size, weight, style
    int alignment = 0;
    int direction = 0;
    int width = 0; // the field's width
    int textWidth = 0; // the width the text may use: field − caret − 1
    int height = 0;
    int scroll = -1; // where the text scrolled to inside the field; −1 while it fits
    QRgb color = 0;
    bool operator==(const GlyphKey &) const = default;
};
size_t qHash(const GlyphKey &key, size_t seed = 0);

// Measures where the visible ink of a cell's text lies, so that the cell can centre it between
// the ruled lines. The field is rendered at twice its resolution and the rows holding ink are
// found (the caret excluded, only opaque pixels of the text's colour counted). Results are shared
// by all cells: at most 512 keys, the oldest dropped first, a hit refreshing its entry. One
// capture runs at a time; equal keys asked for while one is measured share it.
class LedgerGlyphMetrics {
public:
    static constexpr int kCapacity = 512;
    static constexpr int kMinAlpha = 193;
    static constexpr int kColorTolerance = 24;

    struct Measurement {
        GlyphKey key;
        std::optional<double> value; // ready at once (NaN: nothing to measure)
        QFuture<double> pending; // otherwise
    };

    static LedgerGlyphMetrics &shared();
    static GlyphKey keyOf(const QLineEdit &field, const QColor &textColor);

    Measurement request(QLineEdit *field, const QColor &textColor);

    // The vertical centre of the ink, in logical pixels from the field's top, of a field rendered
    // at 2×; NaN without ink. `caret` is excluded.
    static double inkCentre(const QImage &twiceSize, const QRectF &caret, const std::optional<QColor> &textColor);

    bool contains(const GlyphKey &key) const { return m_values.contains(key); }
    int cachedCount() const { return int(m_values.size()); }
    int pendingCount() const { return int(m_pending.size()); }
    int captureCount() const { return m_captures; }
    // Total time spent capturing and scanning, for the benchmark.
    qint64 captureNanoseconds() const { return m_captureNs; }
    void clear();
    // Off: nothing is measured and every cell keeps its offset (pictures before centring).
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

private:
    double capture(QLineEdit *field, const QColor &textColor);
    void store(const GlyphKey &key, double value);

    struct Entry {
        double value;
        quint64 stamp;
    };
    QHash<GlyphKey, Entry> m_values;
    std::map<quint64, GlyphKey> m_order; // stamp → key, oldest first
    quint64 m_nextStamp = 0;
    QHash<GlyphKey, QFuture<double>> m_pending;
    SerialQueue m_queue;
    int m_captures = 0;
    qint64 m_captureNs = 0;
    bool m_enabled = true;
};

} // namespace varnelo
