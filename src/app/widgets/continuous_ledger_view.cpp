#include "widgets/continuous_ledger_view.h"

#include "models/counted_noun.h"
#include "ui/painting.h"
#include "widgets/ledger_cell_input.h"
#include "widgets/ledger_page_view.h"
#include "widgets/linked_total_row.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace varnelo {

namespace {
constexpr int kSideMargin = 15;
constexpr int kSummaryGap = 10;
constexpr int kBottomMargin = 18;
constexpr double kCorner = 14;
const LedgerField kFields[] = {LedgerField::Name, LedgerField::Quantity, LedgerField::Price};
const char16_t *const kHeaders[] = {u"الصنف", u"العدد", u"السعر", u"المجموع"};
constexpr std::array<double, 4> kRatios = {34 / 92.0, 18 / 92.0, 18 / 92.0, 22 / 92.0};

// Where each notebook's sheet was left, for as long as the program runs.
QHash<QString, int> &storedOffsets()
{
    static QHash<QString, int> offsets;
    return offsets;
}

} // namespace

// The sheet inside the scroll area: draws the ruling and the totals of the rows in view.
class ContinuousSheet : public QWidget {
public:
    explicit ContinuousSheet(ContinuousLedgerView *view)
        : QWidget(view), m_view(view), m_summary(new LinkedTotalRow(this))
    {
        setFocusPolicy(Qt::ClickFocus);
    }
    LinkedTotalRow *summary() const { return m_summary; }
    QRectF tableRect() const
    {
        const ContinuousLedgerView &v = *m_view;
        return QRectF(kSideMargin, ContinuousLedgerView::kIntroHeight, width() - 2 * kSideMargin,
            v.m_headerExtent + v.m_positions.size() * v.m_rowExtent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const ContinuousLedgerView &v = *m_view;
        const Theme &theme = v.m_theme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF table = tableRect();
        const auto cols = ledger_metrics::columns(table.width(), kRatios);
        const QColor grid = ledger_metrics::gridColor(theme.dark);

        // The line above the sheet: "دفتر متصل • " and the count of written rows.
        painter.drawPixmap(QRectF(table.right() - 18, 8, 16, 16).toRect(),
            tintedIcon(QStringLiteral(":/icons/notebook/unfold.svg"), theme.primary, 32).pixmap(16, 16));
        painter.setPen(theme.hint);
        painter.setFont(theme.pixelFont(12 * v.m_scale, true));
        drawLeadingText(
            painter, QRectF(table.left(), 0, table.width() - 26, ContinuousLedgerView::kIntroHeight), v.countText());

        QPainterPath sheet;
        sheet.addRoundedRect(table, kCorner, kCorner);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.card);
        painter.drawPath(sheet);
        QColor band = theme.primary;
        band.setAlphaF(theme.dark ? 0.16 : 0.07);
        painter.save();
        painter.setClipPath(sheet);
        painter.fillRect(QRectF(table.left(), table.top(), table.width(), v.m_headerExtent), band);
        painter.restore();

        // Only the rows that intersect what is being repainted.
        const double firstY = table.top() + v.m_headerExtent;
        const int first = std::max(0, int((event->rect().top() - firstY) / v.m_rowExtent));
        const int last
            = std::min(int(v.m_positions.size()) - 1, int((event->rect().bottom() - firstY) / v.m_rowExtent) + 1);
        painter.setPen(QPen(grid, ledger_metrics::kInnerLine));
        for (int i = first; i <= last + 1 && i <= v.m_positions.size(); ++i) {
            const double y = firstY + i * v.m_rowExtent;
            if (i == v.m_positions.size())
                break;
            painter.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
        }
        for (int c = 0; c < 3; ++c) {
            const double x = table.left() + cols.left[c];
            painter.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
        }
        painter.setPen(QPen(grid, ledger_metrics::kOuterLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(sheet);

        painter.setPen(theme.onSurface);
        painter.setFont(theme.pixelFont(15 * v.m_scale, true));
        for (int c = 0; c < 4; ++c)
            painter.drawText(
                QRectF(table.left() + cols.left[c], table.top(), cols.right[c] - cols.left[c], v.m_headerExtent),
                Qt::AlignCenter, QString::fromUtf16(kHeaders[c]));
        if (!v.m_pages)
            return;
        painter.setFont(theme.pixelFont(13 * v.m_scale - 1, true));
        QTextOption centred(Qt::AlignCenter);
        centred.setTextDirection(Qt::LeftToRight);
        for (int i = first; i <= last; ++i) {
            const MinorUnits total = v.m_pages->entry(v.m_positions[i]).totalMinor();
            if (total == 0)
                continue;
            painter.drawText(QRectF(table.left() + cols.left[3], firstY + i * v.m_rowExtent,
                                 cols.right[3] - cols.left[3], v.m_rowExtent),
                formatMinorNumber(total), centred);
        }
    }

private:
    ContinuousLedgerView *m_view;
    LinkedTotalRow *m_summary;
};

ContinuousLedgerView::ContinuousLedgerView(QWidget *parent) : QScrollArea(parent), m_sheet(new ContinuousSheet(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setWidget(m_sheet);
    m_sheet->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        buildVisibleRows();
        if (!m_storageKey.isEmpty() && !m_restoringOffset)
            storedOffsets().insert(m_storageKey, value);
    });
}

int ContinuousLedgerView::storedOffset(const QString &key)
{
    return storedOffsets().value(key, 0);
}

void ContinuousLedgerView::setStorageKey(const QString &key)
{
    m_storageKey = key;
}

LinkedTotalRow *ContinuousLedgerView::summary() const
{
    return m_sheet->summary();
}

QString ContinuousLedgerView::countText() const
{
    return QStringLiteral("دفتر متصل • ") + countedText(m_pages ? m_pages->writtenRowCount() : 0, Counted::WrittenRow);
}

void ContinuousLedgerView::applyTheme(const Theme &theme, const QColor &ink)
{
    m_theme = theme;
    m_ink = ink;
    m_sheet->setStyleSheet(ledgerCellStyleSheet(theme));
    for (const RowCells &cells : std::as_const(m_built))
        for (LedgerCell *cell : cells)
            cell->setTextColor(theme.onSurface);
    for (const RowCells &cells : std::as_const(m_spare))
        for (LedgerCell *cell : cells)
            cell->setTextColor(theme.onSurface);
    QColor handle = theme.onSurface;
    handle.setAlphaF(0.25);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: %2px; min-height: 40px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.name(QColor::HexArgb))
            .arg(Radius::tiny));
    m_sheet->summary()->applyTheme(theme);
    relayout();
}

void ContinuousLedgerView::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    relayout();
}

void ContinuousLedgerView::showRows(const NotebookPages *pages, const QList<RowPosition> &positions, bool force)
{
    const bool firstShow = !m_pages;
    m_pages = pages;
    if (force || positions != m_positions) {
        m_positions = positions;
        m_indexOf.clear();
        for (int i = 0; i < m_positions.size(); ++i)
            m_indexOf.insert(keyOf(m_positions[i]), i);
        // Rows that left the list go back to the spare ones.
        recycleRows([this](qint64 key) { return !m_indexOf.contains(key); });
        relayout();
    }
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (const int index = m_indexOf.value(it.key(), -1); index >= 0)
            bindRow(*it, m_positions[index], force);
    if (firstShow && !m_storageKey.isEmpty()) {
        // Back to where this notebook's sheet was left.
        m_restoringOffset = true;
        verticalScrollBar()->setValue(storedOffset(m_storageKey));
        m_restoringOffset = false;
    }
    updateFigures();
}

void ContinuousLedgerView::updateFigures()
{
    if (!m_pages)
        return;
    summary()->setContent(QStringLiteral("المجموع الكلي للدفتر"), formatMinorNumber(m_pages->notebookTotal()), true);
    m_sheet->update();
}

QFont ContinuousLedgerView::cellFont() const
{
    return ledgerCellFont(m_theme, 13 * m_scale);
}

double ContinuousLedgerView::rowTop(int index) const
{
    return kIntroHeight + m_headerExtent + index * m_rowExtent;
}

void ContinuousLedgerView::relayout()
{
    const double available = viewport()->width();
    m_scale = std::clamp((available - 30) / 560.0, 1.0, 1.6);
    m_rowExtent = (m_narrow ? 24 : 38) * m_scale;
    m_headerExtent = (m_narrow ? 44 : 48) * m_scale;
    const double tableBottom = rowTop(int(m_positions.size()));
    const int height = qCeil(tableBottom + kSummaryGap + LinkedTotalRow::kHeight + kBottomMargin);
    m_sheet->resize(viewport()->width(), height);
    m_sheet->summary()->setGeometry(
        kSideMargin, qRound(tableBottom + kSummaryGap), viewport()->width() - 2 * kSideMargin, LinkedTotalRow::kHeight);
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        placeRow(*it, m_indexOf.value(it.key(), -1));
    buildVisibleRows();
    m_sheet->update();
}

void ContinuousLedgerView::placeRow(const RowCells &cells, int index)
{
    const QFont font = cellFont();
    const auto cols = ledger_metrics::columns(viewport()->width() - 2 * kSideMargin, kRatios);
    for (int f = 0; f < 3; ++f) {
        if (index < 0) { // kept only while it has the focus; parked out of view
            cells[f]->setArea(QRect(-1000, -1000, 10, 10));
            continue;
        }
        cells[f]->setCellFont(font);
        cells[f]->setArea(QRectF(
            kSideMargin + cols.left[f] + 1.5, rowTop(index) + 1, cols.right[f] - cols.left[f] - 3, m_rowExtent - 2)
                              .toRect());
    }
}

void ContinuousLedgerView::recycleRows(const std::function<bool(qint64)> &unwanted)
{
    // A row holding the focus stays built: its cell is being typed into.
    for (auto it = m_built.begin(); it != m_built.end();) {
        const bool focused = std::any_of(it->begin(), it->end(), [](LedgerCell *c) { return c->hasFocus(); });
        if (unwanted(it.key()) && !focused) {
            for (LedgerCell *c : *it)
                c->hide();
            m_spare.append(*it);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
}

ContinuousLedgerView::RowCells ContinuousLedgerView::takeRow()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    RowCells cells;
    for (int f = 0; f < 3; ++f) {
        auto *cell = new LedgerCellInput(f != 0, m_sheet);
        cell->setTextColor(m_theme.onSurface);
        cells[f] = cell;
        const LedgerField field = kFields[f];
        auto position = [cell] { return RowPosition{cell->property("page").toInt(), cell->property("row").toInt()}; };
        connect(cell, &LedgerCell::edited, this,
            [this, field, position](const QString &text) { Q_EMIT cellEdited(position(), field, text); });
        connect(
            cell, &LedgerCell::submitted, this, [this, field, position] { Q_EMIT cellSubmitted(position(), field); });
        connect(cell, &LedgerCell::verticalMoveRequested, this,
            [this, field, position](int step) { Q_EMIT verticalMoveRequested(position(), field, step); });
        connect(cell, &LedgerCell::editingFinished, this, [this, position] { Q_EMIT cellFocusLeft(position()); });
    }
    return cells;
}

void ContinuousLedgerView::bindRow(const RowCells &cells, RowPosition at, bool force)
{
    const LedgerEntry entry = m_pages ? m_pages->entry(at) : LedgerEntry{};
    const bool moved = cells[0]->property("page").toInt() != at.page || cells[0]->property("row").toInt() != at.row;
    for (int f = 0; f < 3; ++f) {
        cells[f]->setProperty("page", at.page);
        cells[f]->setProperty("row", at.row);
        cells[f]->setPlace(f, at.row, at.page);
        cells[f]->showValue(fieldText(entry, kFields[f]), force || moved);
    }
}

void ContinuousLedgerView::buildVisibleRows()
{
    if (m_positions.isEmpty())
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int first
        = std::clamp(int((top - kIntroHeight - m_headerExtent) / m_rowExtent) - 1, 0, int(m_positions.size()) - 1);
    const int last
        = std::clamp(int((bottom - kIntroHeight - m_headerExtent) / m_rowExtent) + 1, 0, int(m_positions.size()) - 1);
    // Rows scrolled out of view are reused for those coming in.
    recycleRows([this, first, last](qint64 key) {
        const int index = m_indexOf.value(key, -1);
        return index < first || index > last;
    });
    for (int index = first; index <= last; ++index) {
        const qint64 key = keyOf(m_positions[index]);
        if (m_built.contains(key))
            continue;
        const RowCells cells = takeRow();
        m_built.insert(key, cells);
        bindRow(cells, m_positions[index], true);
        placeRow(cells, index);
        for (LedgerCell *cell : cells)
            cell->show();
    }
}

LedgerCell *ContinuousLedgerView::cell(int index, LedgerField field) const
{
    if (index < 0 || index >= m_positions.size())
        return nullptr;
    const auto it = m_built.constFind(keyOf(m_positions[index]));
    return it == m_built.cend() ? nullptr : (*it)[int(field)];
}

void ContinuousLedgerView::focusCell(int index, LedgerField field, bool animated)
{
    if (index < 0 || index >= m_positions.size())
        return;
    QScrollBar *bar = verticalScrollBar();
    auto focusNow = [this, index, field] {
        if (LedgerCell *target = cell(index, field)) {
            target->setFocus(Qt::OtherFocusReason);
            // The row into the middle of the view.
            const int middle = qRound(rowTop(index) + m_rowExtent / 2 - viewport()->height() / 2.0);
            verticalScrollBar()->setValue(
                std::clamp(middle, verticalScrollBar()->minimum(), verticalScrollBar()->maximum()));
        }
    };
    if (cell(index, field)) {
        focusNow();
        return;
    }
    const int target
        = std::clamp(qRound(m_headerExtent + kIntroHeight + index * m_rowExtent - viewport()->height() / 2.0),
            bar->minimum(), bar->maximum());
    if (!animated) {
        bar->setValue(target);
        focusNow();
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    connect(animation, &QPropertyAnimation::finished, this, focusNow);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ContinuousLedgerView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

} // namespace varnelo
