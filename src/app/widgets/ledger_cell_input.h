#pragma once

#include "widgets/ledger_cell.h"
#include "widgets/ledger_glyph_metrics.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace varnelo {

// A notebook cell that centres the visible ink of its text between the ruled lines. Arabic faces
// carry tall ascents and descents, so text placed by its font metrics sits visibly off-centre in
// rows of 16 to 32 px; the cell measures where its ink lies (shared `LedgerGlyphMetrics`) and
// shifts the field by whole pixels until the ink's centre meets the cell's centre. Nothing is
// measured while typing (120 ms pause) or for blank text. Since the field moves, the focus tint is
// a backdrop of the cell's own area behind it, so the whole cell is tinted and no neighbour.
class LedgerCellInput : public LedgerCell {
    Q_OBJECT
public:
    static constexpr int kTypingPauseMs = 120;

    LedgerCellInput(bool numeric, QWidget *parent = nullptr);
    ~LedgerCellInput() override;

    void setArea(const QRect &area) override;
    void setTextColor(const QColor &color) override;
    double verticalOffset() const { return m_offset; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleMeasurement();
    QCoro::Task<> measure();
    void place();
    void showBackdrop(bool shown);

    QRect m_area;
    double m_offset = 0;
    bool m_scheduled = false;
    QTimer m_typing;
    std::optional<GlyphKey> m_lastKey;
    QColor m_textColor;
    QPointer<QWidget> m_backdrop; // a sibling: the parent may delete it first
};

} // namespace varnelo
