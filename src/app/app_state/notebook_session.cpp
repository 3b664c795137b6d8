/*
 * Holds one open notebook in memory and writes its edited rows to the store behind it. load()
 * reads the notebook and take() spreads the result over the record, the pages and the links.
 * applyCell() changes the pages first and then puts the write on m_saveChain, so the screen does
 * not wait for the store, and deletePage() drains that chain before it touches the store.
 * Coroutines that change members after an await first test a QPointer to the session, because it
 * can be destroyed while they are suspended.
 */
#include "app_state/notebook_session.h"

#include "app_state/app_state.h"
#include "models/app_error.h"

#include <QPointer>

#include <memory>

namespace varnelo {

namespace {

// The last step of the serial chain for one row. It may run after the session has gone, so it
// holds only what outlives it.
QCoro::Task<> writeQueuedRow(AppState *state, AppDatabase *database, LedgerEntry row, bool addMissingPages,
    std::function<void(QString)> reportFailure, std::shared_ptr<OperationTracker::Token>)
{
    try {
        auto save = state->saveEntry(row.notebookId, row.pageNumber, row.rowIndex, row.itemName, row.quantity,
            row.unitPriceMinor, row.notes, database, addMissingPages);
        co_await std::move(save);
    } catch (const AppError &error) {
        // The error ends here as a sentence for the user; the row stays as edited in memory, since
        // nothing rolls the pages back.
        reportFailure(QStringLiteral("تعذر حفظ السطر: ") + error.message());
    }
}

} // namespace

NotebookSession::NotebookSession(
    AppState &state, qint64 notebookId, std::function<void(QString)> reportSaveFailure, QObject *parent)
    : QObject(parent), m_state(state), m_notebookId(notebookId), m_reportSaveFailure(std::move(reportSaveFailure))
{
}

AppDatabase &NotebookSession::database() const
{
    return m_database ? *m_database : m_state.database();
}

void NotebookSession::take(NotebookContents contents)
{
    // A read without a notebook record keeps the earlier one, while the pages and links below are
    // replaced either way.
    if (contents.notebook)
        m_notebook = std::move(contents.notebook);
    m_pages = NotebookPages(m_notebookId, contents.pages, contents.rows);
    m_links = std::move(contents.links);
}

QCoro::Task<bool> NotebookSession::load()
{
    QPointer<NotebookSession> self(this);
    // Picked before the await, because the state may have another database open when the read
    // ends. m_database must name the one these rows came from, as later writes go there.
    AppDatabase *database = &m_state.database();
    auto read = database->notebookContents(m_notebookId);
    NotebookContents contents = co_await std::move(read);
    // On a first load this leaves m_database null, so loaded() stays false.
    if (!self || !contents.notebook)
        co_return false;
    m_database = database;
    take(std::move(contents));
    co_return true;
}

bool NotebookSession::followTitle(const QString &title)
{
    if (!m_notebook || m_notebook->title == title)
        return false;
    m_notebook->title = title;
    return true;
}

LedgerEntry NotebookSession::applyCell(RowPosition at, LedgerField field, const QString &text)
{
    m_pages.withCell(at, field, text); // an absurd number is refused before the pages grow
    // Must be taken before setPages(), after which lastPage() would already reach at.page. The
    // queued write passes it on as addMissingPages.
    const bool belowTheLastPage = at.page > m_pages.lastPage();
    if (belowTheLastPage) {
        QList<int> pages = m_pages.pages();
        // With last page 3 and an edit on page 5 this appends 4 and 5. Without pages lastPage() is
        // 0, so counting starts at 1.
        for (int page = m_pages.lastPage() + 1; page <= at.page; ++page)
            pages.append(page);
        m_pages.setPages(pages);
    }
    const LedgerEntry row = m_pages.applyCell(at, field, text);
    // Before a successful load there is no database to write to, so the edit stays in memory.
    if (!m_database)
        return row;
    // The state's token keeps the state's drain() waiting until this row is written or dropped.
    auto write = [state = &m_state, database = m_database, row, belowTheLastPage, report = m_reportSaveFailure,
                     running = std::make_shared<OperationTracker::Token>(m_state.beginOperation())] {
        return writeQueuedRow(state, database, row, belowTheLastPage, report, running);
    };
    m_saveChain.enqueue(std::move(write));
    return row;
}

QCoro::Task<> NotebookSession::waitForSaves()
{
    auto drained = m_saveChain.drain();
    co_await std::move(drained);
}

QCoro::Task<int> NotebookSession::addPage()
{
    QPointer<NotebookSession> self(this);
    AppDatabase &db = database();
    // A local copy, because the second store call below runs after an await and before `self` is
    // tested.
    const qint64 notebookId = m_notebookId;
    auto add = db.addNotebookPage(notebookId);
    const int added = co_await std::move(add);
    auto readPages = db.pageNumbers(notebookId);
    const QList<int> pages = co_await std::move(readPages);
    // The page exists in the store by now, so its number is returned even when there is no session
    // left to update.
    if (!self)
        co_return added;
    m_pages.setPages(pages);
    m_state.scheduleListRefresh();
    co_return added;
}

QCoro::Task<bool> NotebookSession::deletePage(int pageNumber, bool deleteMovements)
{
    QPointer<NotebookSession> self(this);
    // Edits queued earlier, perhaps for this very page, are written before the page is deleted and
    // not after it.
    auto drained = m_saveChain.drain();
    co_await std::move(drained);
    if (!self)
        co_return false;
    AppDatabase &db = database();
    const qint64 notebookId = m_notebookId;
    auto remove = db.deleteNotebookPage(notebookId, pageNumber, deleteMovements);
    const bool deleted = co_await std::move(remove);
    if (!deleted)
        co_return false;
    auto read = db.notebookContents(notebookId);
    NotebookContents contents = co_await std::move(read);
    // Still true: the deletion succeeded, and only the refresh of this session is skipped.
    if (!self)
        co_return true;
    take(std::move(contents));
    m_state.scheduleListRefresh();
    co_return true;
}

QCoro::Task<> NotebookSession::reloadLinks()
{
    QPointer<NotebookSession> self(this);
    auto read = database().notebookLinks(m_notebookId);
    auto links = co_await std::move(read);
    if (self)
        m_links = std::move(links);
}

} // namespace varnelo
