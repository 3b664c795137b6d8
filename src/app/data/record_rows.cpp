/*
 * Turns list rows into customer and notebook records by fixed column position, so a SELECT must
 * deliver its columns in the order used here. Helpers compare a column's storage class with the
 * expected one before reading it, and a mismatch throws a FormatError naming the field, so the
 * caller never gets a half-filled record.
 */
#include "data/record_rows.h"

#include "data/sqlite_connection.h"
#include "models/app_error.h"

#include <sqlite3.h>

namespace varnelo {

namespace {

[[noreturn]] void fail(const char *key)
{
    throw FormatError(QStringLiteral("السجل ناقص أو تالف: الحقل «%1».").arg(QLatin1String(key)));
}

void required(const SqliteStatement &row, int column, const char *key)
{
    if (row.columnType(column) == SQLITE_NULL)
        fail(key);
}

qint64 requiredInteger(const SqliteStatement &row, int column, const char *key)
{
    // The check is strict: a text '12' is refused, not converted.
    if (row.columnType(column) != SQLITE_INTEGER)
        fail(key);
    return row.intValue(column);
}

QString requiredText(const SqliteStatement &row, int column, const char *key)
{
    if (row.columnType(column) != SQLITE_TEXT)
        fail(key);
    return row.textValue(column);
}

QString optionalText(const SqliteStatement &row, int column, const char *key)
{
    const int type = row.columnType(column);
    if (type == SQLITE_NULL)
        return {};
    if (type != SQLITE_TEXT)
        fail(key);
    return row.textValue(column);
}

std::optional<qint64> optionalInteger(const SqliteStatement &row, int column, const char *key)
{
    const int type = row.columnType(column);
    if (type == SQLITE_NULL)
        return std::nullopt;
    if (type != SQLITE_INTEGER)
        fail(key);
    return row.intValue(column);
}

} // namespace

CustomerRecord customerAt(const SqliteStatement &row)
{
    // The record does not carry created_at, yet a row without it is refused.
    required(row, 4, "created_at");
    return {requiredInteger(row, 0, "id"), requiredText(row, 1, "name"), optionalText(row, 2, "phone"),
        optionalText(row, 3, "notes")};
}

NotebookRecord notebookAt(const SqliteStatement &row)
{
    required(row, 5, "created_at");
    // The result is dropped; the call only refuses a customer_id that is neither NULL nor an
    // integer.
    optionalInteger(row, 4, "customer_id");
    NotebookRecord record;
    record.id = requiredInteger(row, 0, "id");
    record.title = requiredText(row, 1, "title");
    record.phone = optionalText(row, 2, "phone");
    record.notes = optionalText(row, 3, "notes");
    // Only NULL becomes 1; a stored 0 stays 0.
    record.pageCount = int(optionalInteger(row, 7, "page_count").value_or(1));
    if (row.columnType(6) != SQLITE_NULL)
        record.customerName = row.textValue(6);
    return record;
}

} // namespace varnelo
