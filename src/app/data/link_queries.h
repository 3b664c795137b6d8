#pragma once

#include "models/records.h"

#include <QHash>

#include <optional>

namespace varnelo {

class SqliteConnection;

// A row of notebook_links with what the editor needs to show it.
struct NotebookLink {
    qint64 notebookId = 0;
    qint64 pageId = 0; // 0 links the whole notebook
    qint64 movementId = 0;
    qint64 customerId = 0;
    int page = 0; // the linked page's number; 0 for a whole-notebook link or a vanished page
    bool broken = false; // the movement, or its customer, is gone or archived
    bool operator==(const NotebookLink &) const = default;
};

namespace queries {

QList<NotebookLink> notebookLinks(SqliteConnection &db, qint64 notebookId);
QHash<qint64, qint64> customerLinkSources(SqliteConnection &db, qint64 customerId);
void linkMovement(SqliteConnection &db, qint64 notebookId, qint64 customerId, const QString &currencyCode,
    const QString &description, int kind);
void unlinkMovement(SqliteConnection &db, qint64 movementId, bool deleteMovement = false);

// Steps of the notebook's own changes, inside their transaction.
// Sets every linked movement of the notebook to its current total: whole-notebook links always,
// page links of the given page (or all of them without one).
void synchroniseLinks(SqliteConnection &db, qint64 notebookId, std::optional<int> pageNumber, const QString &now);
// Removes the links of a notebook (or of one page id of it), deleting their movements first when
// asked.
void removeLinks(SqliteConnection &db, qint64 notebookId, std::optional<qint64> pageId, bool deleteMovements);

} // namespace queries
} // namespace varnelo
