#include "data/backup_restore.h"

#include "data/backup_document.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

#include <QSet>

#include <nlohmann/json.hpp>
#include <unordered_map>

namespace varnelo {

namespace {

const QString kInvalidDocument = QStringLiteral("ملف النسخة الاحتياطية غير صالح.");
const QString kIncompleteDocument = QStringLiteral("النسخة الاحتياطية ناقصة أو تالفة.");

// The rows of one table member as read from the file: fields name by interned member name.
struct ParsedTable {
    enum class State { Missing, Array, NotArray };
    State state = State::Missing;
    std::vector<std::string> names; // interned member names
    std::unordered_map<std::string, std::uint32_t> index; // name → position in names
    struct Field {
        std::uint32_t name;
        BackupCell cell;
        bool unsupported = false; // a nested array or object
    };
    std::vector<Field> fields;
    std::vector<std::size_t> rowStarts; // index into fields of each row's first field
    std::string text;

    void reset()
    {
        *this = ParsedTable();
        state = State::Array;
    }
    std::uint32_t intern(const std::string &name)
    {
        const auto [it, inserted] = index.emplace(name, std::uint32_t(names.size()));
        if (inserted)
            names.push_back(name);
        return it->second;
    }
    std::size_t rowCount() const { return rowStarts.size(); }
    std::size_t rowEnd(std::size_t row) const
    {
        return row + 1 < rowStarts.size() ? rowStarts[row + 1] : fields.size();
    }
};

// Streams the document instead of building a tree, so that a large backup is read in about the
// memory of its values.
class BackupSaxReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::string> format;
    bool topIsObject = false;
    std::unordered_map<std::string, ParsedTable> tables;

    explicit BackupSaxReader()
    {
        for (const auto &name : businessAndSettingsTables())
            tables.emplace(name.toStdString(), ParsedTable{});
    }

    bool null() override { return scalar(BackupCell{}); }
    bool boolean(bool value) override { return integerValue(value ? 1 : 0); }
    bool number_integer(number_integer_t value) override { return integerValue(value); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= number_unsigned_t(std::numeric_limits<std::int64_t>::max()))
            return integerValue(std::int64_t(value));
        BackupCell cell;
        cell.type = BackupCell::Type::Real;
        cell.real = double(value);
        return scalar(cell);
    }
    bool number_float(number_float_t value, const string_t &) override
    {
        BackupCell cell;
        cell.type = BackupCell::Type::Real;
        cell.real = value;
        return scalar(cell);
    }
    bool string(string_t &value) override
    {
        if (m_stack.size() == 1 && m_key == "format") {
            format = value;
            return true;
        }
        if (!m_stack.empty() && m_stack.back() == Context::Row) {
            BackupCell cell;
            cell.type = BackupCell::Type::Text;
            cell.offset = m_table->text.size();
            cell.length = std::uint32_t(value.size());
            m_table->text.append(value);
            addField(cell, false);
            return true;
        }
        return scalar(BackupCell{});
    }
    bool binary(binary_t &) override { return scalar(BackupCell{}); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &value) override
    {
        if (m_stack.size() == 1)
            m_key = value;
        else if (m_stack.back() == Context::Row)
            m_field = m_table->intern(value);
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        throw FormatError(QStringLiteral("تعذرت قراءة ملف النسخة الاحتياطية: النص ليس JSON صالحًا (عند البايت %1).")
                              .arg(qulonglong(position)));
    }

private:
    enum class Context { Top, Table, Row, Skip };

    ParsedTable *tableForKey()
    {
        const auto it = tables.find(m_key);
        return it == tables.end() ? nullptr : &it->second;
    }

    // A scalar in any position: a field of a row, or a member value that is not what we expect.
    bool scalar(const BackupCell &cell)
    {
        if (m_stack.empty())
            return true; // a top-level scalar: not an object
        switch (m_stack.back()) {
        case Context::Row: addField(cell, false); break;
        case Context::Top:
            if (m_key == "format")
                format.reset();
            else if (ParsedTable *t = tableForKey())
                t->state = ParsedTable::State::NotArray;
            break;
        default: break; // elements of a table that are not objects are skipped
        }
        return true;
    }
    bool integerValue(std::int64_t value)
    {
        BackupCell cell;
        cell.type = BackupCell::Type::Integer;
        cell.integer = value;
        return scalar(cell);
    }

    void addField(const BackupCell &cell, bool unsupported)
    {
        // A member named twice keeps its last value, as a JSON decoder would.
        for (std::size_t i = m_table->rowStarts.back(); i < m_table->fields.size(); ++i) {
            if (m_table->fields[i].name == m_field) {
                m_table->fields[i] = {m_field, cell, unsupported};
                return;
            }
        }
        m_table->fields.push_back({m_field, cell, unsupported});
    }

    bool open(bool object)
    {
        if (m_stack.empty()) {
            topIsObject = object;
            m_stack.push_back(object ? Context::Top : Context::Skip);
            return true;
        }
        switch (m_stack.back()) {
        case Context::Top:
            if (m_key == "format")
                format.reset();
            if (ParsedTable *t = tableForKey()) {
                if (object) {
                    t->state = ParsedTable::State::NotArray;
                } else {
                    t->reset();
                    m_table = t;
                    m_stack.push_back(Context::Table);
                    return true;
                }
            }
            break;
        case Context::Table:
            if (object) {
                m_table->rowStarts.push_back(m_table->fields.size());
                m_stack.push_back(Context::Row);
                return true;
            }
            break;
        case Context::Row: addField(BackupCell{}, true); break;
        case Context::Skip: break;
        }
        m_stack.push_back(Context::Skip);
        return true;
    }

    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    std::vector<Context> m_stack;
    std::string m_key;
    ParsedTable *m_table = nullptr;
    std::uint32_t m_field = 0;
};

void bindCell(SqliteStatement &stmt, int index, const ParsedTable &table, const BackupCell &cell)
{
    switch (cell.type) {
    case BackupCell::Type::Null: stmt.bindNull(index); break;
    case BackupCell::Type::Integer: stmt.bindInt(index, cell.integer); break;
    case BackupCell::Type::Real: stmt.bindDouble(index, cell.real); break;
    case BackupCell::Type::Text: stmt.bindUtf8(index, table.text.data() + cell.offset, int(cell.length)); break;
    }
}

// Checks every member name used in the file against the table's real columns.
void checkColumns(SqliteConnection &db, const QString &tableName, const ParsedTable &table)
{
    const QStringList names = db.columnNames(tableName);
    const QSet<QString> columns(names.cbegin(), names.cend());
    for (const auto &name : table.names) {
        if (!columns.contains(QString::fromStdString(name)))
            throw DatabaseError(QStringLiteral("خطأ في قاعدة البيانات: الجدول «%1» ليس فيه عمود باسم «%2».")
                                    .arg(tableName, QString::fromStdString(name)));
    }
}

void insertRows(SqliteConnection &db, const QString &tableName, const ParsedTable &table)
{
    // One prepared statement per distinct set of members; almost always a single one per table.
    std::unordered_map<std::string, SqliteStatement> statements;
    std::string signature;
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        const std::size_t begin = table.rowStarts[row], end = table.rowEnd(row);
        signature.clear();
        for (std::size_t f = begin; f < end; ++f) {
            if (table.fields[f].unsupported)
                throw DatabaseError(
                    QStringLiteral("خطأ في قاعدة البيانات: قيمة غير مدعومة في العمود «%1» من الجدول «%2».")
                        .arg(QString::fromStdString(table.names[table.fields[f].name]), tableName));
            signature.append(std::to_string(table.fields[f].name)).push_back(',');
        }
        auto it = statements.find(signature);
        if (it == statements.end()) {
            QStringList columns, placeholders;
            for (std::size_t f = begin; f < end; ++f) {
                columns.append(quoteIdentifier(QString::fromStdString(table.names[table.fields[f].name])));
                placeholders.append(QStringLiteral("?"));
            }
            const QString sql = columns.isEmpty()
                ? QStringLiteral("INSERT OR REPLACE INTO %1 DEFAULT VALUES").arg(quoteIdentifier(tableName))
                : QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdentifier(tableName), columns.join(QLatin1Char(',')),
                          placeholders.join(QLatin1Char(',')));
            it = statements.emplace(signature, db.prepare(sql)).first;
        }
        SqliteStatement &stmt = it->second;
        for (std::size_t f = begin; f < end; ++f)
            bindCell(stmt, int(f - begin) + 1, table, table.fields[f].cell);
        stmt.step();
        stmt.reset();
    }
}

} // namespace

void restoreBackup(SqliteConnection &db, const QByteArray &bytes)
{
    BackupSaxReader reader;
    nlohmann::json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader);

    if (!reader.topIsObject || reader.format != kBackupFormat)
        throw FormatError(kInvalidDocument);
    ParsedTable &links = reader.tables.at("notebook_links");
    if (links.state == ParsedTable::State::Missing)
        links.state = ParsedTable::State::Array; // made before notebooks could be linked
    for (const auto &name : businessAndSettingsTables()) {
        if (reader.tables.at(name.toStdString()).state != ParsedTable::State::Array)
            throw FormatError(kIncompleteDocument);
    }
    for (const auto &name : businessAndSettingsTables())
        checkColumns(db, name, reader.tables.at(name.toStdString()));

    db.transaction([&] {
        // Children before parents.
        for (const char *table : {"app_settings", "notebook_links", "financial_transactions", "customers",
                 "ledger_entries", "notebook_pages", "notebooks"})
            db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (const auto &name : businessAndSettingsTables())
            insertRows(db, name, reader.tables.at(name.toStdString()));
    });
}

} // namespace varnelo
