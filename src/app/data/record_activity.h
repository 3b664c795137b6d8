#pragma once

#include <QString>

namespace varnelo {

class SqliteConnection;

namespace queries {

// Marks a change that leaves no newer timestamp behind (a deleted row, an edited name), so that
// the lists still bring the record to the top: customers() and notebooks() read these marks.
void markCustomer(SqliteConnection &db, qint64 id, const QString &now);
void markNotebook(SqliteConnection &db, qint64 id, const QString &now);

} // namespace queries
} // namespace varnelo
