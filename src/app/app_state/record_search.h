#pragma once

#include "async/operation_tracker.h"
#include "data/search_queries.h"
#include "models/records.h"

#include <QCoroTask>
#include <QObject>

namespace varnelo {

class AppDatabase;

// The home search over the lists: a customer matches by its name, phone and notes or by the
// description of one of its movements; a notebook by its title, phone, notes and customer's name
// or by the item name of one of its rows. Texts are compared folded (foldedForSearch). The lists'
// own fields are searched in memory at once; movements and rows are searched in the store, one
// search at a time: while one runs, further typing only changes the text, which the running
// search takes up when it ends, so fast typing queues nothing. What the store found counts only
// for the text and database it was found for.
class RecordSearch : public QObject {
    Q_OBJECT
public:
    RecordSearch(OperationTracker &operations, QObject *parent = nullptr);

    // The typed text, in `database`; searches the store again when its folded form changed.
    void setText(const QString &text, AppDatabase &database);
    // The lists were read again: the data may have changed, so the store is searched again.
    void listsReloaded(AppDatabase &database);

    // The folded text; empty when nothing is searched (every record matches).
    const QString &needle() const { return m_needle; }
    bool matches(const CustomerRecord &customer) const;
    bool matches(const NotebookRecord &notebook) const;

Q_SIGNALS:
    // The store's matches for the current text arrived (or changed); the lists show them.
    void storeMatchesChanged();

private:
    QCoro::Task<> searchStore();
    bool storeMatchesCurrent() const;

    OperationTracker &m_operations;
    QString m_needle;
    AppDatabase *m_database = nullptr;
    quint64 m_dataGeneration = 0; // counts list reloads
    bool m_searching = false;

    struct Found {
        QString needle;
        AppDatabase *database = nullptr;
        quint64 dataGeneration = 0;
        StoreSearchMatches matches;
    } m_found;
};

} // namespace varnelo
