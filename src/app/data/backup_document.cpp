/*
 * Turns an account database into an in-memory document and that document into JSON text. Rows are
 * read table by table into flat cell lists, with text gathered in one buffer per table, and
 * serialization later walks the same cells in the same order. Control starts in
 * readBackupDocument, which fills the tables inside one read transaction. toJson then needs no
 * database, since the cells and buffers hold all the values. Strings are checked and, where
 * needed, repaired on output, so stored bytes stay as read until then.
 */
#include "data/backup_document.h"

#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/timestamp.h"

#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace varnelo {

BackupTable::BackupTable(std::string name, std::vector<std::string> columns)
    : m_name(std::move(name)), m_columns(std::move(columns))
{
}

// Returns -1 for an unknown column, so test the result before converting it to an unsigned index.
int BackupTable::columnIndex(std::string_view column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == column)
            return int(i);
    }
    return -1;
}

// Cells carry no row or column number; position alone decides both. With 3 columns, the cell at
// index 4 is row 1, column 1. Callers must therefore append exactly one value per column, nulls
// included, or every later value shifts.
void BackupTable::appendNull()
{
    m_cells.emplace_back();
}

void BackupTable::appendInteger(std::int64_t value)
{
    BackupCell cell;
    cell.type = BackupCell::Type::Integer;
    cell.integer = value;
    m_cells.push_back(cell);
}

void BackupTable::appendReal(double value)
{
    // integer, real and offset share storage, so type must be set together with the member it
    // selects.
    BackupCell cell;
    cell.type = BackupCell::Type::Real;
    cell.real = value;
    m_cells.push_back(cell);
}

void BackupTable::appendText(std::string_view utf8)
{
    BackupCell cell;
    cell.type = BackupCell::Type::Text;
    // The offset is taken before the append, so it marks where this text begins. An offset stays
    // valid when m_text reallocates, which a pointer would not; a view obtained from text() can
    // dangle after another append.
    cell.offset = m_text.size();
    cell.length = std::uint32_t(utf8.size());
    m_text.append(utf8);
    m_cells.push_back(cell);
}

const BackupTable *BackupDocument::table(std::string_view name) const
{
    for (const auto &t : tables) {
        if (t.name() == name)
            return &t;
    }
    return nullptr;
}

BackupTable *BackupDocument::table(std::string_view name)
{
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is sound because this object is itself non-const.
    return const_cast<BackupTable *>(std::as_const(*this).table(name));
}

namespace {

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the first payload bits. For C3
        // A9, extra is 1 and cp starts at 3; the loop below makes it (3 << 6) | 0x29 = 0xE9.
        int extra = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so it must be below n; this keeps the loop
        // from reading past the end of a cut sequence.
        if (i + std::size_t(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + std::size_t(k)] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + std::size_t(k)] & 0x3F);
        }
        // Indexed by extra: the smallest code point that needs that length. C0 80 decodes to 0,
        // below 0x80, and is rejected as overlong. Surrogates and values above 0x10FFFF are
        // refused too.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

void appendEscaped(std::string &out, std::string_view utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Unescaped bytes are copied in runs. For a"b, the quote flushes a, its escape follows,
        // and b goes out with the tail after the loop. Bytes from 0x80 up pass unchanged, so the
        // input must already be valid UTF-8.
        out.append(utf8.substr(runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(utf8.substr(runStart));
    out.push_back('"');
}

void appendInteger(std::string &out, std::int64_t value)
{
    // The longest 64-bit value, the minimum, takes 20 characters with its sign, so the conversion
    // cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

BackupTable readTable(SqliteConnection &db, const QString &name)
{
    // The names are our own constants.
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(name));
    std::vector<std::string> columns;
    const int count = stmt.columnCount();
    for (int c = 0; c < count; ++c)
        columns.push_back(stmt.columnName(c).toStdString());
    BackupTable table(name.toStdString(), std::move(columns));
    while (stmt.step()) {
        for (int c = 0; c < count; ++c) {
            // SQLite types each value, not each column, so the type is asked per cell. Blobs fall
            // to the default branch and are kept as text.
            switch (stmt.columnType(c)) {
            case SQLITE_INTEGER: table.appendInteger(stmt.intValue(c)); break;
            case SQLITE_FLOAT: table.appendReal(stmt.doubleValue(c)); break;
            case SQLITE_NULL: table.appendNull(); break;
            default: table.appendText(stmt.utf8Value(c)); break;
            }
        }
    }
    return table;
}

} // namespace

void appendJsonString(std::string &out, std::string_view utf8)
{
    if (isValidUtf8(utf8)) {
        appendEscaped(out, utf8);
        return;
    }
    // Only invalid text pays for this round trip through UTF-16.
    const QByteArray repaired = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUtf8();
    appendEscaped(out, {repaired.constData(), std::size_t(repaired.size())});
}

void appendJsonReal(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        out.append("null"); // JSON has no infinities
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    out.append(text);
    // to_chars writes 2 as "2", which would read back as an integer, so ".0" is added. "1e+30"
    // already has an exponent and stays as it is.
    if (text.find_first_of(".eE") == std::string_view::npos)
        out.append(".0");
}

std::string BackupDocument::toJson() const
{
    // A rough guess of 24 bytes per cell to limit reallocations; longer content still fits because
    // the string grows.
    std::size_t estimate = 128;
    for (const auto &t : tables)
        estimate += t.rowCount() * t.columns().size() * 24;
    std::string out;
    out.reserve(estimate);

    out.append("{\"format\":");
    appendEscaped(out, kBackupFormat);
    out.append(",\"version\":1,\"createdAt\":");
    appendJsonString(out, createdAt.toStdString());

    for (const auto &t : tables) {
        // Each member name is written once per table, already quoted, so rows are plain copies.
        std::vector<std::string> keys;
        keys.reserve(t.columns().size());
        for (std::size_t c = 0; c < t.columns().size(); ++c) {
            // The opening brace or comma is part of the key, so the row loop needs no separator
            // logic between columns.
            std::string key(c == 0 ? "{" : ",");
            appendJsonString(key, t.columns()[c]);
            key.push_back(':');
            keys.push_back(std::move(key));
        }
        out.push_back(',');
        appendJsonString(out, t.name());
        out.append(":[");
        for (std::size_t row = 0; row < t.rowCount(); ++row) {
            if (row > 0)
                out.push_back(',');
            for (std::size_t c = 0; c < keys.size(); ++c) {
                out.append(keys[c]);
                const BackupCell &cell = t.cell(row, c);
                switch (cell.type) {
                case BackupCell::Type::Null: out.append("null"); break;
                case BackupCell::Type::Integer: appendInteger(out, cell.integer); break;
                case BackupCell::Type::Real: appendJsonReal(out, cell.real); break;
                case BackupCell::Type::Text: appendJsonString(out, t.text(cell)); break;
                }
            }
            out.append(keys.empty() ? "{}" : "}");
        }
        out.push_back(']');
    }
    out.push_back('}');
    return out;
}

BackupDocument readBackupDocument(SqliteConnection &db, const std::function<void(const QString &)> &afterTable)
{
    BackupDocument document;
    document.createdAt = db.nowText();
    // One read transaction: every table comes from the same moment, even while another program
    // restores or writes, so the document never pairs rows that never existed together.
    db.transaction(
        [&] {
            for (const auto &name : businessAndSettingsTables()) {
                document.tables.push_back(readTable(db, name));
                if (afterTable)
                    afterTable(name);
            }
        },
        SqliteConnection::Lock::Read);
    return document;
}

} // namespace varnelo
