/*
 * Picks the page an item list goes to, finds its free rows and saves the items there in list
 * order, moving on to new pages as needed. Notebook creation, page choice and saving share one
 * transaction, so the exception for a missing named page also undoes a notebook just created.
 */
#include "assistant/ai_notebook_writes.h"

#include "app_state/notebook_pages.h"
#include "assistant/ai_action_texts.h"
#include "assistant/ai_types.h"
#include "data/notebook_queries.h"
#include "data/sqlite_connection.h"

#include <QSet>

#include <algorithm>

namespace varnelo {

QString missingPageText(int page)
{
    return detail::text::kPageMissing.arg(page);
}

namespace {

int targetPage(SqliteConnection &db, qint64 notebookId, const NotebookItemWrite &write)
{
    const QList<int> pages = queries::pageNumbers(db, notebookId);
    if (write.page) {
        if (!pages.contains(*write.page))
            throw AiActionException(missingPageText(*write.page));
        return *write.page;
    }
    if (write.fallbackPage)
        return *write.fallbackPage;
    // Takes the highest number, without relying on the order of the list.
    if (!pages.isEmpty())
        return *std::max_element(pages.begin(), pages.end());
    return queries::addNotebookPage(db, notebookId);
}

QSet<int> occupiedRows(SqliteConnection &db, qint64 notebookId, int page)
{
    QSet<int> occupied;
    for (const LedgerEntry &entry : queries::entriesForPage(db, notebookId, page)) {
        // A stored entry that is empty does not hold its row, so a new item may be written there.
        if (!entry.isEmpty())
            occupied.insert(entry.rowIndex);
    }
    return occupied;
}

} // namespace

qint64 writeNotebookItems(SqliteConnection &db, const NotebookItemWrite &write)
{
    qint64 notebookId = 0;
    db.transaction([&] {
        notebookId = write.notebook.id
            ? *write.notebook.id
            : queries::createNotebook(db, write.notebook.title, write.notebook.phone, QString());
        int page = targetPage(db, notebookId, write);
        QSet<int> occupied = occupiedRows(db, notebookId, page);
        for (const NotebookItem &item : write.items) {
            // Searching from row 0 for each item fills gaps first: with rows 0 and 2 taken, three
            // items go to rows 1, 3 and 4.
            int row = 0;
            while (row < kRowsPerPage && occupied.contains(row))
                ++row;
            if (row == kRowsPerPage) {
                page = queries::addNotebookPage(db, notebookId);
                occupied.clear();
                row = 0;
            }
            queries::saveLedgerEntry(
                db, notebookId, page, row, item.name, item.quantity, item.unitPriceMinor, QString());
            occupied.insert(row);
        }
    });
    return notebookId;
}

} // namespace varnelo
