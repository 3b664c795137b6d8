#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace varnelo {

class SqliteConnection;

// The notebook an "add_items" writes into: an existing one, or the one it creates.
struct NotebookTarget {
    std::optional<qint64> id; // none: create it with `title` and `phone`
    QString title;
    QString phone;
};

struct NotebookItem {
    QString name;
    double quantity = 1;
    qint64 unitPriceMinor = 0;
};

// One "add_items" as the store writes it.
struct NotebookItemWrite {
    NotebookTarget notebook;
    // The page the action names; it must exist.
    std::optional<int> page;
    // Without a named page: the page the assistant was opened on; without either, the notebook's
    // last page (a new one when it has none).
    std::optional<int> fallbackPage;
    QList<NotebookItem> items;
};

// "الصفحة 3 غير موجودة في هذا الدفتر."
QString missingPageText(int page);

// Writes the items into the next free rows of the page (rows 0–21), adding a page after the last
// whenever one is full, all in one transaction with the notebook's creation: a failure writes
// nothing. Returns the notebook's id. AiActionException for a named page that does not exist.
qint64 writeNotebookItems(SqliteConnection &db, const NotebookItemWrite &write);

} // namespace varnelo
