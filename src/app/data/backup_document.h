#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo {

class SqliteConnection;

inline constexpr std::string_view kBackupFormat = "tobrek_accounts_backup";

// One stored value of a backup row. Text lives in the table's text arena.
struct BackupCell {
    enum class Type : std::uint8_t { Null, Integer, Real, Text };
    Type type = Type::Null;
    std::uint32_t length = 0; // text bytes
    union {
        std::int64_t integer = 0;
        double real;
        std::uint64_t offset; // into the arena
    };
};

// Every row of one table, in the table's column order, as SELECT * gives them.
class BackupTable {
public:
    BackupTable(std::string name, std::vector<std::string> columns);

    const std::string &name() const { return m_name; }
    const std::vector<std::string> &columns() const { return m_columns; }
    std::size_t rowCount() const { return m_columns.empty() ? 0 : m_cells.size() / m_columns.size(); }
    const BackupCell &cell(std::size_t row, std::size_t column) const
    {
        return m_cells[row * m_columns.size() + column];
    }
    std::string_view text(const BackupCell &cell) const { return {m_text.data() + cell.offset, cell.length}; }
    int columnIndex(std::string_view column) const;

    void appendNull();
    void appendInteger(std::int64_t value);
    void appendReal(double value);
    void appendText(std::string_view utf8);
    // Keeps only the rows for which keep(row) is true.
    template <typename Predicate> void removeRowsUnless(Predicate keep);

private:
    std::string m_name;
    std::vector<std::string> m_columns;
    std::vector<BackupCell> m_cells;
    std::string m_text;
};

// The complete content of one account database: format, version, creation time and the rows of
// the seven tables, in that order. Written as UTF-8 JSON whose members keep that order, reals
// always with a fraction (2.0) and 64-bit integers exact.
class BackupDocument {
public:
    QString createdAt;
    std::vector<BackupTable> tables;

    const BackupTable *table(std::string_view name) const;
    BackupTable *table(std::string_view name);
    std::string toJson() const;
};

// Reads every table of the database into a document, all from one snapshot (one job on the
// database thread). afterTable, for tests, runs between the tables inside the snapshot.
BackupDocument readBackupDocument(
    SqliteConnection &db, const std::function<void(const QString &table)> &afterTable = {});

// Writes a JSON string literal; invalid UTF-8 in old data becomes U+FFFD so the text stays valid.
void appendJsonString(std::string &out, std::string_view utf8);
// Writes a real so that it reads back as a real: 2 → "2.0", 0.1 → "0.1"; infinities as null.
void appendJsonReal(std::string &out, double value);

template <typename Predicate> void BackupTable::removeRowsUnless(Predicate keep)
{
    const std::size_t width = m_columns.size();
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rowCount(); ++row) {
        if (!keep(row))
            continue;
        if (kept != row)
            std::copy_n(
                m_cells.begin() + std::ptrdiff_t(row * width), width, m_cells.begin() + std::ptrdiff_t(kept * width));
        ++kept;
    }
    m_cells.resize(kept * width);
}

} // namespace varnelo
