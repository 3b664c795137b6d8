#pragma once

#include "app_state/notebook_pages.h"
#include "ui/theme.h"

#include <QHash>
#include <QScrollArea>

#include <array>
#include <functional>

class QLabel;

namespace varnelo {

class LedgerCell;
class LinkedTotalRow;
class ContinuousSheet;

// The whole notebook as one endless ruled sheet: the written rows in page and row order and a
// blank row at the next free position. Rows have a fixed height and only those in view are built,
// so any row's offset is known without building it. The scroll offset is kept per storage key for
// as long as the program runs.
class ContinuousLedgerView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kIntroHeight = 32;

    explicit ContinuousLedgerView(QWidget *parent = nullptr);
    void applyTheme(const Theme &theme, const QColor &ink);
    // A narrow page (not embedded, under 600 px) gets lower rows.
    void setNarrow(bool narrow);
    void setStorageKey(const QString &key);
    // The rows to show, in order. `pages` stays owned by the caller and is read while painting.
    void showRows(const NotebookPages *pages, const QList<RowPosition> &positions, bool force);
    // After a keystroke: totals, the count and the summary.
    void updateFigures();

    const QList<RowPosition> &positions() const { return m_positions; }
    double rowExtent() const { return m_rowExtent; }
    double headerExtent() const { return m_headerExtent; }
    // The built cell of entry `index`, or null when it is out of view.
    LedgerCell *cell(int index, LedgerField field) const;
    // Scrolls entry `index` into the middle (160 ms when animated) and focuses its cell.
    void focusCell(int index, LedgerField field, bool animated);
    LinkedTotalRow *summary() const;
    QString countText() const;

    static int storedOffset(const QString &key);

Q_SIGNALS:
    void cellEdited(RowPosition at, LedgerField field, const QString &text);
    void cellSubmitted(RowPosition at, LedgerField field);
    void verticalMoveRequested(RowPosition at, LedgerField field, int step);
    void cellFocusLeft(RowPosition at);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ContinuousSheet;
    using RowCells = std::array<LedgerCell *, 3>;
    static qint64 keyOf(RowPosition at) { return qint64(at.page) * 1000 + at.row; }

    void relayout();
    void buildVisibleRows();
    void placeRow(const RowCells &cells, int index);
    void recycleRows(const std::function<bool(qint64)> &unwanted);
    RowCells takeRow();
    void bindRow(const RowCells &cells, RowPosition at, bool force);
    double rowTop(int index) const;
    QFont cellFont() const;

    ContinuousSheet *m_sheet;
    const NotebookPages *m_pages = nullptr;
    QList<RowPosition> m_positions;
    QHash<qint64, int> m_indexOf;
    QHash<qint64, RowCells> m_built; // position key → its cells
    QList<RowCells> m_spare;
    Theme m_theme = Theme::startup();
    QColor m_ink;
    bool m_narrow = false;
    double m_scale = 1.0, m_rowExtent = 38, m_headerExtent = 48;
    QString m_storageKey;
    bool m_restoringOffset = false;
};

} // namespace varnelo
