/*
 * Decides which customers and notebooks match the typed text, from the fields in memory and from
 * ids found by a store search. setText() and listsReloaded() record what is wanted and call
 * searchStore(), which loops until m_found answers the latest text, database and reload. matches()
 * reads those ids only while they belong to the current text and database.
 */
#include "app_state/record_search.h"

#include "data/app_database.h"
#include "models/app_error.h"
#include "models/search_text.h"

#include <QPointer>

namespace varnelo {

RecordSearch::RecordSearch(OperationTracker &operations, QObject *parent) : QObject(parent), m_operations(operations)
{
}

void RecordSearch::setText(const QString &text, AppDatabase &database)
{
    m_needle = foldedForSearch(text);
    m_database = &database;
    searchStore();
}

void RecordSearch::listsReloaded(AppDatabase &database)
{
    m_database = &database;
    // Makes the store's answer out of date for searchStore() even when text and database are
    // unchanged.
    ++m_dataGeneration;
    searchStore();
}

bool RecordSearch::storeMatchesCurrent() const
{
    // The generation is left out, so after a reload the earlier ids keep counting until the new
    // search replaces them.
    return m_found.needle == m_needle && m_found.database == m_database;
}

bool RecordSearch::matches(const CustomerRecord &customer) const
{
    if (m_needle.isEmpty())
        return true;
    if (matchesFolded(QStringList{customer.name, customer.phone, customer.notes}.join(QLatin1Char(' ')), m_needle))
        return true;
    return storeMatchesCurrent() && m_found.matches.customerIds.contains(customer.id);
}

bool RecordSearch::matches(const NotebookRecord &notebook) const
{
    if (m_needle.isEmpty())
        return true;
    const QStringList fields{notebook.title, notebook.phone, notebook.notes, notebook.customerName.value_or(QString())};
    if (matchesFolded(fields.join(QLatin1Char(' ')), m_needle))
        return true;
    return storeMatchesCurrent() && m_found.matches.notebookIds.contains(notebook.id);
}

QCoro::Task<> RecordSearch::searchStore()
{
    if (m_searching)
        co_return; // the running search takes the latest text up when it ends
    QPointer<RecordSearch> self(this);
    const OperationTracker::Token running = m_operations.begin(); // the state's drain() waits for it
    m_searching = true;
    while (!m_needle.isEmpty() && !(storeMatchesCurrent() && m_found.dataGeneration == m_dataGeneration)) {
        // Labels the answer with what was asked, since the members can change during the await.
        Found found{m_needle, m_database, m_dataGeneration, {}};
        try {
            auto search = found.database->searchMatches(found.needle);
            found.matches = co_await std::move(search);
        } catch (const AppError &) {
            // Only the lists' own fields match this time; the next text or reload tries again.
        }
        if (!self)
            co_return;
        // Compared before m_found is overwritten. Equal ids still count as a change when they
        // answer a new text.
        const bool changed = found.matches != m_found.matches || !storeMatchesCurrent();
        // A failed search is stored too, with no ids, which ends the loop instead of repeating the
        // failure.
        m_found = std::move(found);
        // If "ab" was typed while "a" was searched, the answer for "a" is not announced and the
        // loop goes on with "ab".
        if (changed && storeMatchesCurrent())
            Q_EMIT storeMatchesChanged();
    }
    m_searching = false;
}

} // namespace varnelo
