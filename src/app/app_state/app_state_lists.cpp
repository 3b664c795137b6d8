/*
 * Serves the notebook and customer lists: what is visible is the loaded records filtered by the
 * search, and the data operations write to the open database and then bring the lists up to date.
 * The create, update and archive calls await refresh() before they finish, so their callers find
 * reloaded lists, while saveEntry() only schedules one.
 */
#include "app_state/app_state.h"
#include "models/app_error.h"

namespace varnelo {

namespace {

// The records the search matches: all of them while nothing is searched.
template <typename Record> QList<Record> matching(const QList<Record> &records, const RecordSearch &search)
{
    if (search.needle().isEmpty())
        return records;
    QList<Record> found;
    for (const auto &record : records) {
        if (search.matches(record))
            found.append(record);
    }
    return found;
}

} // namespace

QList<NotebookRecord> AppState::visibleNotebooks() const
{
    return matching(m_notebooks, m_search);
}

QList<CustomerRecord> AppState::visibleCustomers() const
{
    return matching(m_customers, m_search);
}

void AppState::setSearchText(const QString &text)
{
    m_searchText = text;
    m_search.setText(text, *m_database);
    Q_EMIT changed();
}

void AppState::setTab(int index)
{
    // Both lists share one search, so it is dropped here, or a needle typed for one tab would go
    // on filtering the other.
    m_tab = index;
    m_searchText.clear();
    m_search.setText({}, *m_database);
    Q_EMIT changed();
}

QCoro::Task<> AppState::refresh()
{
    const Running op = running();
    // A refresh still waiting on the timer is covered by this one. A change scheduled during the
    // reads below starts the timer again and gets its own refresh.
    m_listRefresh.stop();
    AppDatabase &db = *m_database;
    auto notebooks = co_await db.notebooks();
    op.check();
    auto customers = co_await db.customers();
    op.check();
    // Replaced only after both reads have succeeded: if the customer read throws, the old
    // notebooks and the old customers stay together.
    m_notebooks = std::move(notebooks);
    m_customers = std::move(customers);
    m_search.listsReloaded(db);
    Q_EMIT changed();
    Q_EMIT listsRefreshed();
}

void AppState::scheduleListRefresh()
{
    m_listRefresh.start();
}

QCoro::Task<> AppState::refreshWhenDue()
{
    // A member coroutine rather than a capturing lambda: the lambda's captures would go with the
    // connection when the state is destroyed while the refresh is awaited.
    try {
        co_await refresh();
    } catch (const AppError &) {
        // the next change refreshes again
    }
}

// ---- data operations

QCoro::Task<qint64> AppState::createCustomer(QString name, QString phone, QString notes)
{
    const Running op = running();
    const qint64 id = co_await m_database->createCustomer(name, phone, notes);
    op.check();
    co_await refresh();
    co_return id;
}

QCoro::Task<qint64> AppState::createNotebook(QString title, QString phone, QString notes)
{
    const Running op = running();
    const qint64 id = co_await m_database->createNotebook(title, phone, notes);
    op.check();
    co_await refresh();
    co_return id;
}

QCoro::Task<> AppState::updateCustomer(qint64 id, QString name, QString phone, QString notes)
{
    const Running op = running();
    co_await m_database->updateCustomer(id, name, phone, notes);
    op.check();
    co_await refresh();
}

QCoro::Task<> AppState::archiveCustomer(qint64 id)
{
    const Running op = running();
    co_await m_database->archiveCustomer(id);
    op.check();
    co_await refresh();
}

QCoro::Task<> AppState::updateNotebook(qint64 id, QString title, QString phone, QString notes)
{
    const Running op = running();
    co_await m_database->updateNotebook(id, title, phone, notes);
    op.check();
    co_await refresh();
}

QCoro::Task<> AppState::archiveNotebook(qint64 id, bool deleteMovements)
{
    const Running op = running();
    co_await m_database->archiveNotebook(id, deleteMovements);
    op.check();
    co_await refresh();
}

QCoro::Task<> AppState::saveEntry(qint64 notebookId, int pageNumber, int rowIndex, QString itemName, double quantity,
    MinorUnits unitPriceMinor, QString notes, AppDatabase *source, bool addMissingPages)
{
    const Running op = running();
    // A source that is no longer the open database ends the call without an error, because
    // notebookId could name a different notebook in the open one. A null source skips the
    // comparison.
    if (source && source != m_database)
        co_return;
    co_await m_database->saveLedgerEntry(
        notebookId, pageNumber, rowIndex, itemName, quantity, unitPriceMinor, notes, addMissingPages);
    op.check();
    // The refresh is not awaited, so this returns before the lists show the new entry.
    scheduleListRefresh();
}

} // namespace varnelo
