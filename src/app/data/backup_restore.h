#pragma once

#include <QByteArray>

namespace varnelo {

class SqliteConnection;

// Replaces the whole content of the database with a backup document (UTF-8 JSON bytes).
// Unreadable documents fail with FormatError before anything is touched; a row that does not fit
// the schema fails with DatabaseError and the transaction leaves the previous content in place.
// Member names from the file are checked against the table's columns and never become SQL text
// unchecked; every value is bound.
void restoreBackup(SqliteConnection &db, const QByteArray &bytes);

} // namespace varnelo
