#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "documents/notebook_document.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/shot_session.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace varnelo {

namespace {

// The program's logo as the PNG a store would have chosen.
QByteArray logoPng()
{
    QImage logo(240, 240, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        QSvgRenderer(QStringLiteral(":/branding/varnelo_logo.svg")).render(&painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The first notebook printed, with a logo, a long store description and an item name too long for
// its box (it must shrink, not overflow): the first paged page, and the first two pages of the
// continuous print-out.
void notebookPrintShots(ShotSession &shots)
{
    AppState &state = shots.state();
    if (state.notebooks().isEmpty())
        return;
    NotebookPrintInput input;
    input.notebook = state.notebooks().first();
    input.entries = blockingWait(state.database().allEntries(input.notebook.id));
    LedgerEntry longName;
    longName.notebookId = input.notebook.id;
    longName.rowIndex = 1;
    longName.itemName = QStringLiteral("زيت سمسم صافي معصور على البارد عبوة كبيرة من المعصرة الشمالية");
    longName.quantity = 2;
    longName.unitPriceMinor = 1250000;
    input.entries.removeIf([](const LedgerEntry &e) { return e.pageNumber == 1 && e.rowIndex == 1; });
    input.entries.append(longName);
    input.pageTotals = blockingWait(state.database().pageTotals(input.notebook.id));
    input.grandTotal = blockingWait(state.database().notebookTotal(input.notebook.id));
    input.showGrandTotal = true;
    input.storeDescription = QStringLiteral("بقالة النيل الكبرى، مواد غذائية وأدوات منزلية");
    input.storePhone = QStringLiteral("0912345678");
    input.storeCountry = QStringLiteral("حي النصر - أم درمان");
    input.storeLogo = logoPng();
    NotebookPrintInput paged = input;
    paged.pageNumbers = {1};
    shots.savePdfPages(buildNotebookPdf(paged), QStringLiteral("notebook_print_paged"), 1);
    NotebookPrintInput continuous = input;
    continuous.continuous = true;
    shots.savePdfPages(buildNotebookPdf(continuous), QStringLiteral("notebook_print_continuous"), 2);
}

} // namespace varnelo
