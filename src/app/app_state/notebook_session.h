#pragma once

#include "app_state/notebook_pages.h"
#include "async/serial_queue.h"
#include "data/notebook_queries.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace varnelo {

class AppDatabase;
class AppState;

// One open notebook without its widgets: the record, the rows by page with their totals, the
// links, and the serial chain that writes every edited row. A keystroke changes the rows and
// totals here at once; the row is queued for the store. Queued writes hold only the state, the
// database the rows were read from and the row, so they finish after the session (and its editor)
// has gone; a write is dropped by the state when that database is no longer the open one.
class NotebookSession : public QObject {
    Q_OBJECT
public:
    // `reportSaveFailure` hears a failed row write with its finished sentence; it may be called
    // after the session has gone, so it must hold nothing of it.
    NotebookSession(
        AppState &state, qint64 notebookId, std::function<void(QString)> reportSaveFailure, QObject *parent = nullptr);

    // Reads the notebook from the state's current database; false when it is gone there (archived,
    // or another account's).
    QCoro::Task<bool> load();
    bool loaded() const { return m_database != nullptr; }
    qint64 notebookId() const { return m_notebookId; }
    // The database the rows were read from; the state's current one before the first load.
    AppDatabase &database() const;
    const std::optional<NotebookRecord> &notebook() const { return m_notebook; }
    const NotebookPages &pages() const { return m_pages; }
    const QList<NotebookLink> &links() const { return m_links; }
    // The title as renamed from the list while the notebook is open; true when it changed.
    bool followTitle(const QString &title);

    // One edited cell: the rows and totals follow at once and the row is queued for writing. A
    // row below the last page (the continuous sheet) adds the pages up to its own. A number above
    // the entry bounds is refused (StateError) before anything changes.
    LedgerEntry applyCell(RowPosition at, LedgerField field, const QString &text);
    // Finishes when every write queued so far has ended.
    QCoro::Task<> waitForSaves();

    // Adds a page at the end and gives its number.
    QCoro::Task<int> addPage();
    // Deletes a page once the queued writes have ended and reads the notebook again; false when it
    // is the only page.
    QCoro::Task<bool> deletePage(int pageNumber, bool deleteMovements);
    QCoro::Task<> reloadLinks();

private:
    void take(NotebookContents contents);

    AppState &m_state;
    const qint64 m_notebookId;
    std::function<void(QString)> m_reportSaveFailure;
    AppDatabase *m_database = nullptr;
    std::optional<NotebookRecord> m_notebook;
    NotebookPages m_pages;
    QList<NotebookLink> m_links;
    SerialQueue m_saveChain;
};

} // namespace varnelo
