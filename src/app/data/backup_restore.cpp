#include "data/backup_restore.h"

#include "data/backup_check.h"
#include "data/backup_rules.h"
#include "data/backup_stream.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace varnelo {

namespace {

using namespace backup;

// Inserts rows with one prepared statement per table and set of present columns (almost always a
// single one per table).
class RowInserter {
public:
    explicit RowInserter(SqliteConnection &db) : m_db(db) { }

    void insert(const Row &row)
    {
        const TableRule &rules = tableRules()[std::size_t(row.table)];
        unsigned present = 0;
        for (std::size_t c = 0; c < rules.columns.size(); ++c) {
            if (row.values[c].kind != Value::Kind::Absent)
                present |= 1u << c;
        }
        SqliteStatement &stmt = statement(row.table, present);
        int index = 1;
        for (std::size_t c = 0; c < rules.columns.size(); ++c) {
            const Value &value = row.values[c];
            switch (value.kind) {
            case Value::Kind::Absent: continue;
            case Value::Kind::Integer: stmt.bindInt(index, value.integer); break;
            case Value::Kind::HugeInteger:
            case Value::Kind::Real: stmt.bindDouble(index, value.real); break;
            case Value::Kind::Text: stmt.bindUtf8(index, value.text.data(), int(value.text.size())); break;
            default: stmt.bindNull(index); break; // only null passes the check
            }
            ++index;
        }
        stmt.step();
        stmt.reset();
    }

private:
    SqliteStatement &statement(int table, unsigned present)
    {
        const auto key = std::make_pair(table, present);
        auto it = m_statements.find(key);
        if (it != m_statements.end())
            return it->second;
        const TableRule &rules = tableRules()[std::size_t(table)];
        const QString name = QString::fromLatin1(rules.name.data(), qsizetype(rules.name.size()));
        QStringList columns, placeholders;
        for (std::size_t c = 0; c < rules.columns.size(); ++c) {
            if (present & (1u << c)) {
                columns.append(
                    QString::fromLatin1(rules.columns[c].name.data(), qsizetype(rules.columns[c].name.size())));
                placeholders.append(QStringLiteral("?"));
            }
        }
        // The names are our own constants.
        const QString sql = columns.isEmpty()
            ? QStringLiteral("INSERT OR REPLACE INTO %1 DEFAULT VALUES").arg(name)
            : QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                  .arg(name, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
        return m_statements.emplace(key, m_db.prepare(sql)).first->second;
    }

    SqliteConnection &m_db;
    std::map<std::pair<int, unsigned>, SqliteStatement> m_statements;
};

} // namespace

void restoreBackup(SqliteConnection &db, const BackupSource &source)
{
    restoreCheckedBackup(db, source, checkBackup(source));
}

void restoreCheckedBackup(SqliteConnection &db, const BackupSource &source, const CheckedBackup &checked)
{
    constexpr qint64 kSortInMemory = 256 * 1024 * 1024; // bytes of document
    // A whole replace writes every page once and reads few again: the connection's large page
    // cache and memory map would only make its memory grow with the data, and so would the index
    // sorts of a large document (beyond kSortInMemory they go to temporary files, at a fifth more
    // time). The check found every customer and notebook the rows name, and parents go in before
    // their children: the foreign keys would only cost a look-up per row and keep SQLite from
    // clearing a table at once. These are the connection's settings, put back afterwards.
    struct Setting {
        const char *name;
        const char *during;
        QString before;
    };
    std::array<Setting, 5> settings{{{"cache_size", "-8192", {}}, {"mmap_size", "0", {}},
        {"temp_store", source.size() > kSortInMemory ? "1" : "2", {}}, {"threads", "4", {}},
        {"foreign_keys", "0", {}}}};
    for (Setting &setting : settings) {
        setting.before = db.scalar(QStringLiteral("PRAGMA ") + QLatin1String(setting.name)).toString();
        db.exec(QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(setting.name), QLatin1String(setting.during)));
    }
    const auto putBackAll = [&] {
        for (const Setting &setting : settings)
            db.exec(QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(setting.name), setting.before));
    };
    try {
        db.transaction([&] { replaceKeepingCloudMarkers(db, source, checked, std::nullopt); });
    } catch (...) {
        // The failure being reported matters more than a setting that could not be put back; a
        // throw from here would end the program.
        try {
            putBackAll();
        } catch (...) {
        }
        throw;
    }
    putBackAll();
    // A connection left without its foreign keys would let a later delete leave orphans behind.
    const QString foreignKeys = db.scalar(QStringLiteral("PRAGMA foreign_keys")).toString();
    const QString wanted = std::find_if(settings.begin(), settings.end(), [](const Setting &s) {
        return qstrcmp(s.name, "foreign_keys") == 0;
    })->before;
    if (foreignKeys != wanted)
        throw DatabaseError(QStringLiteral("foreign_keys reads %1 after the restore, not %2").arg(foreignKeys, wanted));
}

void replaceKeepingCloudMarkers(SqliteConnection &db, const BackupSource &source, const CheckedBackup &checked,
    const std::optional<QString> &lastHash)
{
    const QVariant before = db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = '__cloud_last_hash'"));
    const std::optional<QString> agreed = lastHash ? lastHash
        : before.isValid() && !before.isNull()     ? std::optional<QString>(before.toString())
                                                   : std::nullopt;
    // The revision triggers would stamp a revision for each of the rows deleted and inserted (and
    // keep SQLite from clearing a table at once), and the list indexes would take one step per row:
    // the replace runs without them, inside the same transaction, the indexes are built again in
    // one sort each and one fresh revision is stamped at its end.
    for (const QString &table : businessAndSettingsTables()) {
        for (const char *operation : {"insert", "update", "delete"})
            db.execute(
                QStringLiteral("DROP TRIGGER IF EXISTS cloud_revision_%1_%2").arg(table, QLatin1String(operation)));
    }
    dropPerformanceIndexes(db);
    for (const char *index : {"idx_entries_notebook_page", "idx_transactions_customer_date"})
        db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index));
    dropBalanceTriggers(db);
    replaceCheckedContent(db, source, checked);
    createSchema(db); // the two indexes of the schema
    ensurePerformanceIndexes(db);
    installCloudRevisionTriggers(db);
    installBalanceTable(db); // counted again from the rows just inserted
    // The cloud keys describe this computer, not the document: a backup's agreement with the
    // cloud is of its own day (the next sync pass would take the cloud's data over the restored
    // one), and its revision may be older than the one a sync check last saw.
    db.execute(QStringLiteral("DELETE FROM app_settings WHERE substr(key, 1, 8) = '__cloud_'"));
    if (agreed)
        db.execute(QStringLiteral("INSERT INTO app_settings(key, value) VALUES ('__cloud_last_hash', ?)"), {*agreed});
    db.execute(QStringLiteral("INSERT INTO app_settings(key, value) VALUES ('__cloud_revision', "
                              "strftime('%Y-%m-%dT%H:%M:%fZ', 'now') || '-' || hex(randomblob(8)))"));
}

void replaceCheckedContent(SqliteConnection &db, const BackupSource &source, const CheckedBackup &checked)
{
    // Children before parents.
    for (const char *table : {"app_settings", "notebook_links", "financial_transactions", "customers", "ledger_entries",
             "notebook_pages", "notebooks"})
        db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));

    // Parents go in before their children: a row replacing a parent of the same id would
    // otherwise take the children already inserted with it (ON DELETE CASCADE). A document
    // that lists its tables in the usual order is read once; another needs a pass for each
    // table that comes too early.
    std::array<bool, 7> done{};
    for (std::size_t t = 0; t < done.size(); ++t)
        done[t] = checked.occurrence[t] == 0; // a document without links
    RowInserter inserter(db);
    while (std::find(done.begin(), done.end(), false) != done.end()) {
        bool inserting = false;
        StreamCallbacks callbacks;
        callbacks.tableStarted = [&](int table, int occurrence) {
            const auto t = std::size_t(table);
            inserting = !done[t] && occurrence == checked.occurrence[t]
                && std::all_of(done.begin(), done.begin() + table, [](bool d) { return d; });
            if (inserting)
                done[t] = true;
        };
        callbacks.row = [&](const Row &row) {
            if (inserting)
                inserter.insert(row);
        };
        streamBackup(source, callbacks);
    }
}

} // namespace varnelo
