#include "app_state/app_state.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/theme.h"
#include "widgets/ledger_glyph_metrics.h"
#include "widgets/ledger_page_view.h"

#include <QImage>

namespace varnelo {

namespace {

// A page of Arabic items with quantities and prices in every row.
NotebookPages samplePage()
{
    QList<LedgerEntry> rows;
    const char16_t *items[]
        = {u"سكر", u"زيت طعام", u"أرز بسمتي", u"شاي", u"بن", u"جبنة بيضاء", u"صابون غسيل", u"فول مصري"};
    for (int i = 0; i < kRowsPerPage; ++i) {
        LedgerEntry row;
        row.notebookId = 1;
        row.rowIndex = i;
        row.itemName = QString::fromUtf16(items[i % 8]);
        row.quantity = 1 + i % 4 + (i % 3 == 0 ? 0.5 : 0);
        row.unitPriceMinor = (i + 1) * 12500;
        rows.append(row);
    }
    return NotebookPages(1, {1}, rows);
}

} // namespace

// The sample page at the lowest and the highest rows, drawn at 2× zoom with the text placed by
// its font metrics ("metrics") and with its ink centred ("centred").
void ledgerCellShots(ShotSession &shots)
{
    AppState &state = shots.state();
    const NotebookPages pages = samplePage();
    LedgerGlyphMetrics &metrics = LedgerGlyphMetrics::shared();
    for (const int rowHeight : {16, 32}) {
        for (const bool centred : {false, true}) {
            metrics.clear();
            metrics.setEnabled(centred);
            QWidget window;
            auto *view = new LedgerPageView(&window);
            view->applyTheme(Theme::fromState(state), state.inkColor());
            const QSize size(560, ledger_metrics::kReservedHeight + kRowsPerPage * rowHeight);
            window.resize(size);
            view->resize(size);
            view->showPage(pages, 1, true);
            window.show();
            settle();
            QImage image(size * 2, QImage::Format_ARGB32);
            image.setDevicePixelRatio(2);
            image.fill(Theme::fromState(state).background);
            view->render(&image);
            shots.save(
                image, QStringLiteral("ledger_cells_%1px_%2").arg(rowHeight).arg(centred ? "centred" : "metrics"));
        }
    }
    metrics.setEnabled(true);
    metrics.clear();
}

} // namespace varnelo
