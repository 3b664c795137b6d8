#include "data/schema.h"

#include "data/legacy_conversion.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace varnelo {

namespace {

const QStringList &schemaStatements()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS notebooks ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "title TEXT NOT NULL, "
                       "phone TEXT NOT NULL DEFAULT '', "
                       "notes TEXT NOT NULL DEFAULT '', "
                       "customer_id INTEGER, "
                       "archived INTEGER NOT NULL DEFAULT 0, "
                       "created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS notebook_pages ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "notebook_id INTEGER NOT NULL, "
                       "page_number INTEGER NOT NULL, "
                       "created_at TEXT NOT NULL, "
                       "UNIQUE(notebook_id, page_number), "
                       "FOREIGN KEY(notebook_id) REFERENCES notebooks(id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ledger_entries ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "notebook_id INTEGER NOT NULL, "
                       "page_number INTEGER NOT NULL, "
                       "row_index INTEGER NOT NULL, "
                       "item_name TEXT NOT NULL DEFAULT '', "
                       "quantity REAL NOT NULL DEFAULT 0, "
                       "unit_price_minor INTEGER NOT NULL DEFAULT 0, "
                       "notes TEXT NOT NULL DEFAULT '', "
                       "legacy_date TEXT, "
                       "legacy_currency_code TEXT, "
                       "updated_at TEXT NOT NULL, "
                       "UNIQUE(notebook_id, page_number, row_index), "
                       "FOREIGN KEY(notebook_id) REFERENCES notebooks(id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entries_notebook_page "
                       "ON ledger_entries(notebook_id, page_number, row_index)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS customers ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "name TEXT NOT NULL, "
                       "phone TEXT NOT NULL DEFAULT '', "
                       "notes TEXT NOT NULL DEFAULT '', "
                       "archived INTEGER NOT NULL DEFAULT 0, "
                       "created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS financial_transactions ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "customer_id INTEGER NOT NULL, "
                       "date TEXT NOT NULL, "
                       "description TEXT NOT NULL DEFAULT '', "
                       "amount_minor INTEGER NOT NULL, "
                       "currency_code TEXT NOT NULL, "
                       "kind INTEGER NOT NULL CHECK(kind BETWEEN 1 AND 4), "
                       "notes TEXT NOT NULL DEFAULT '', "
                       "created_at TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL, "
                       "FOREIGN KEY(customer_id) REFERENCES customers(id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_customer_date "
                       "ON financial_transactions(customer_id, date)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS notebook_links ("
                       "notebook_id INTEGER NOT NULL, "
                       "page_id INTEGER NOT NULL DEFAULT 0, "
                       "movement_id INTEGER NOT NULL UNIQUE, "
                       "customer_id INTEGER NOT NULL, "
                       "PRIMARY KEY(notebook_id,page_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS app_settings ("
                       "key TEXT PRIMARY KEY, "
                       "value TEXT NOT NULL)"),
    };
    return statements;
}

// Indexes of our own that the list queries need at the scale of a busy shop (thousands of
// customers, hundreds of thousands of movements and notebook rows). They are invisible to
// backups and to older readers of the file.
const QStringList &performanceIndexes()
{
    static const QStringList statements{
        // the latest change of each customer's movements, for the order of the customer list
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_customer_updated "
                       "ON financial_transactions(customer_id, updated_at)"),
        // balances read from the index alone, already grouped by customer and currency
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_customer_balance "
                       "ON financial_transactions(customer_id, currency_code, kind, amount_minor)"),
        // report periods
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_date ON financial_transactions(date)"),
        // the latest change of each notebook's rows, for the order of the notebook list
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_entries_notebook_updated ON ledger_entries(notebook_id, updated_at)"),
        // the search inside movements and rows reads the texts from the index alone, in text
        // order, so that a text shared by many movements or rows is folded once
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_transactions_description "
                       "ON financial_transactions(description, customer_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entries_item ON ledger_entries(item_name, notebook_id)"),
    };
    return statements;
}

// Each customer's balance per currency, kept by triggers on the movements in the same statement as
// each write (whatever program writes them), so that the lists read one row per customer and
// currency instead of every movement. It is ours alone: backups neither carry nor read it, and a
// whole replace of the movements rebuilds it (rebuildCustomerBalances). `movements` counts the
// rows of the group: a group whose last movement goes is removed, as a GROUP BY would not list it.
const QString kBalanceTable = QStringLiteral("CREATE TABLE IF NOT EXISTS customer_balances ("
                                             "customer_id INTEGER NOT NULL, "
                                             "currency_code TEXT NOT NULL, "
                                             "receivable INTEGER NOT NULL DEFAULT 0, "
                                             "payable INTEGER NOT NULL DEFAULT 0, "
                                             "movements INTEGER NOT NULL DEFAULT 0, "
                                             "PRIMARY KEY(customer_id, currency_code)) WITHOUT ROWID");

#define RECEIVABLE_OF(row)                                                                                             \
    "CASE " row ".kind WHEN 1 THEN " row ".amount_minor WHEN 3 THEN -" row ".amount_minor ELSE 0 END"
#define PAYABLE_OF(row)                                                                                                \
    "CASE " row ".kind WHEN 2 THEN " row ".amount_minor WHEN 4 THEN -" row ".amount_minor ELSE 0 END"

// Adds the movement `row` (NEW or OLD) to its group, `sign` 1, or takes it away, -1.
#define BALANCE_STEP(row, sign)                                                                                        \
    "INSERT INTO customer_balances(customer_id, currency_code, receivable, payable, movements) VALUES (" row           \
    ".customer_id, " row ".currency_code, " sign " * (" RECEIVABLE_OF(row) "), " sign " * (" PAYABLE_OF(               \
        row) "), " sign                                                                                                \
             ") ON CONFLICT(customer_id, currency_code) DO UPDATE SET receivable = receivable + excluded.receivable, " \
             "payable = payable + excluded.payable, movements = movements + excluded.movements; "

#define BALANCE_EMPTIED(row)                                                                                           \
    "DELETE FROM customer_balances WHERE customer_id = " row ".customer_id AND currency_code = " row                   \
    ".currency_code AND movements = 0; "

// The latest change of each customer's movements, for the order of the customer list, kept by the
// same triggers: a new movement can only move it later; a change or a removal looks the latest up
// again in the customer's (customer_id, updated_at) index.
const QString kMovementChangeTable = QStringLiteral("CREATE TABLE IF NOT EXISTS customer_movement_changes ("
                                                    "customer_id INTEGER PRIMARY KEY, "
                                                    "changed_at TEXT NOT NULL)");

#define MOVEMENT_CHANGE_AGAIN(customer)                                                                                \
    "DELETE FROM customer_movement_changes WHERE customer_id = " customer "; "                                         \
    "INSERT INTO customer_movement_changes(customer_id, changed_at) SELECT " customer ", m FROM (SELECT (SELECT "      \
    "MAX(updated_at) FROM financial_transactions WHERE customer_id = " customer ") AS m) WHERE m IS NOT NULL; "

const QList<std::pair<QString, QString>> &balanceTriggers()
{
    static const QList<std::pair<QString, QString>> triggers{
        {QStringLiteral("customer_balances_insert"),
            QStringLiteral(
                "CREATE TRIGGER customer_balances_insert AFTER INSERT ON financial_transactions BEGIN " BALANCE_STEP(
                    "NEW", "1") "END")},
        {QStringLiteral("customer_balances_update"),
            QStringLiteral("CREATE TRIGGER customer_balances_update AFTER UPDATE OF customer_id, currency_code, kind, "
                           "amount_minor ON financial_transactions BEGIN " BALANCE_STEP("OLD", "-1")
                               BALANCE_EMPTIED("OLD") BALANCE_STEP("NEW", "1") "END")},
        {QStringLiteral("customer_balances_delete"),
            QStringLiteral(
                "CREATE TRIGGER customer_balances_delete AFTER DELETE ON financial_transactions BEGIN " BALANCE_STEP(
                    "OLD", "-1") BALANCE_EMPTIED("OLD") "END")},
        {QStringLiteral("customer_movement_changes_insert"),
            QStringLiteral(
                "CREATE TRIGGER customer_movement_changes_insert AFTER INSERT ON financial_transactions BEGIN "
                "INSERT INTO customer_movement_changes(customer_id, changed_at) VALUES (NEW.customer_id, "
                "NEW.updated_at) ON CONFLICT(customer_id) DO UPDATE SET changed_at = MAX(changed_at, "
                "excluded.changed_at); END")},
        {QStringLiteral("customer_movement_changes_update"),
            QStringLiteral("CREATE TRIGGER customer_movement_changes_update AFTER UPDATE OF customer_id, updated_at ON "
                           "financial_transactions BEGIN " MOVEMENT_CHANGE_AGAIN("OLD.customer_id")
                               MOVEMENT_CHANGE_AGAIN("NEW.customer_id") "END")},
        {QStringLiteral("customer_movement_changes_delete"),
            QStringLiteral("CREATE TRIGGER customer_movement_changes_delete AFTER DELETE ON financial_transactions "
                           "BEGIN " MOVEMENT_CHANGE_AGAIN("OLD.customer_id") "END")},
    };
    return triggers;
}

QHash<QString, QString> installedTriggers(SqliteConnection &db)
{
    QHash<QString, QString> installed;
    for (const auto &row : db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")))
        installed.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("sql")).toString());
    return installed;
}

} // namespace

const QStringList &businessAndSettingsTables()
{
    static const QStringList tables{
        QStringLiteral("notebooks"),
        QStringLiteral("notebook_pages"),
        QStringLiteral("ledger_entries"),
        QStringLiteral("customers"),
        QStringLiteral("financial_transactions"),
        QStringLiteral("notebook_links"),
        QStringLiteral("app_settings"),
    };
    return tables;
}

void createSchema(SqliteConnection &db)
{
    for (const auto &statement : schemaStatements())
        db.exec(statement);
}

void ensurePerformanceIndexes(SqliteConnection &db)
{
    for (const auto &statement : performanceIndexes())
        db.exec(statement);
}

void dropPerformanceIndexes(SqliteConnection &db)
{
    static const QRegularExpression name(QStringLiteral("IF NOT EXISTS (\\w+)"));
    for (const auto &statement : performanceIndexes())
        db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + name.match(statement).captured(1));
}

void upgradeSchema(SqliteConnection &db)
{
    if (db.tableExists(QStringLiteral("people")) && db.tableExists(QStringLiteral("pages"))
        && db.tableExists(QStringLiteral("entries")) && !db.tableExists(QStringLiteral("ledger_entries"))) {
        convertLegacyData(db);
        return;
    }
    createSchema(db);
    const QStringList columns = db.columnNames(QStringLiteral("ledger_entries"));
    if (!columns.contains(QStringLiteral("legacy_date")))
        db.exec(QStringLiteral("ALTER TABLE ledger_entries ADD COLUMN legacy_date TEXT"));
    if (!columns.contains(QStringLiteral("legacy_currency_code")))
        db.exec(QStringLiteral("ALTER TABLE ledger_entries ADD COLUMN legacy_currency_code TEXT"));
}

void installCloudRevisionTriggers(SqliteConnection &db)
{
    static const QString revision = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ','now') || '-' || hex(randomblob(8))");
    static const QString body
        = QStringLiteral("BEGIN "
                         "UPDATE app_settings SET value = %1 WHERE key = '__cloud_revision'; "
                         "INSERT INTO app_settings(key, value) SELECT '__cloud_revision', %1 "
                         "WHERE NOT EXISTS (SELECT 1 FROM app_settings WHERE key = '__cloud_revision'); "
                         "END")
              .arg(revision);
    static const QList<std::pair<QString, QString>> operations{
        {QStringLiteral("INSERT"), QStringLiteral("NEW")},
        {QStringLiteral("UPDATE"), QStringLiteral("NEW")},
        {QStringLiteral("DELETE"), QStringLiteral("OLD")},
    };

    QList<std::pair<QString, QString>> triggers; // name → statement
    for (const auto &table : businessAndSettingsTables()) {
        for (const auto &[operation, row] : operations) {
            const QString name = QStringLiteral("cloud_revision_%1_%2").arg(table, operation.toLower());
            // Writing the cloud keys themselves must not produce a new revision.
            const QString condition = table == QLatin1String("app_settings")
                ? QStringLiteral(" WHEN substr(%1.key, 1, 8) <> '__cloud_'").arg(row)
                : QString();
            triggers.append({name,
                QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3%4 %5").arg(name, operation, table, condition, body)});
        }
    }

    // When every trigger is already in place as written, the file is left untouched: opening a
    // file then never writes to it.
    const QHash<QString, QString> installed = installedTriggers(db);
    const bool current = std::all_of(triggers.cbegin(), triggers.cend(),
        [&](const auto &trigger) { return installed.value(trigger.first) == trigger.second; });
    if (current)
        return;

    db.transaction([&] {
        for (const auto &[name, statement] : triggers) {
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
            db.exec(statement);
        }
    });
}

void rebuildCustomerBalances(SqliteConnection &db)
{
    db.exec(QStringLiteral("DELETE FROM customer_balances"));
    db.exec(
        QStringLiteral("INSERT INTO customer_balances(customer_id, currency_code, receivable, payable, movements) "
                       "SELECT t.customer_id, t.currency_code, SUM(" RECEIVABLE_OF("t") "), SUM(" PAYABLE_OF(
                           "t") "), COUNT(*) FROM financial_transactions t GROUP BY t.customer_id, t.currency_code"));
    db.exec(QStringLiteral("DELETE FROM customer_movement_changes"));
    db.exec(QStringLiteral("INSERT INTO customer_movement_changes(customer_id, changed_at) "
                           "SELECT customer_id, MAX(updated_at) FROM financial_transactions GROUP BY customer_id"));
}

void dropBalanceTriggers(SqliteConnection &db)
{
    for (const auto &trigger : balanceTriggers())
        db.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger.first);
}

void installBalanceTable(SqliteConnection &db)
{
    const QHash<QString, QString> installed = installedTriggers(db);
    const bool current = db.tableExists(QStringLiteral("customer_balances"))
        && db.tableExists(QStringLiteral("customer_movement_changes"))
        && std::all_of(balanceTriggers().cbegin(), balanceTriggers().cend(),
            [&](const auto &trigger) { return installed.value(trigger.first) == trigger.second; });
    if (current)
        return;
    // A table without all of its triggers may have missed writes: it is filled again with them.
    db.transaction([&] {
        db.exec(kBalanceTable);
        db.exec(kMovementChangeTable);
        dropBalanceTriggers(db);
        for (const auto &trigger : balanceTriggers())
            db.exec(trigger.second);
        rebuildCustomerBalances(db);
    });
}

void prepareDatabase(SqliteConnection &db)
{
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Connection settings only, nothing is written to the file: a page cache large enough for
    // a busy shop's data and memory-mapped reads, so that list queries are not system calls.
    db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    db.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    db.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    const int version = db.userVersion();
    if (version != kSchemaVersion) {
        db.transaction(
            [&] {
                // Read the version again under the lock: another program may have upgraded.
                const int locked = db.userVersion();
                if (locked == 0)
                    createSchema(db);
                else if (locked < kSchemaVersion)
                    upgradeSchema(db);
                // Version 8 keeps the balances; a file an older program wrote to (it sets its own
                // version) has them counted again.
                if (locked < 8 && db.tableExists(QStringLiteral("customer_balances"))
                    && db.tableExists(QStringLiteral("customer_movement_changes")))
                    rebuildCustomerBalances(db);
                db.setUserVersion(kSchemaVersion);
            },
            SqliteConnection::Lock::Exclusive);
    }
    ensurePerformanceIndexes(db);
    installCloudRevisionTriggers(db);
    installBalanceTable(db);
}

void openDatabaseFile(SqliteConnection &db, const QString &path)
{
    try {
        db.open(path);
        prepareDatabase(db);
        // Write-ahead logging with a synchronous commit: every saved keystroke is on disk when its
        // save returns, at a quarter of the cost of the rollback journal. Switched only after a
        // successful open, so a file that failed to open is left as it was.
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (const DatabaseError &error) {
        db.close();
        // A file in a folder without the right to write cannot even be opened: the write-ahead
        // log lives beside it. Say which folder.
        const QFileInfo file(path);
        if (!QFileInfo(file.absolutePath()).isWritable() || (file.exists() && !file.isWritable()))
            throw DatabaseError(QStringLiteral("لا يمكن الكتابة في المجلد «%1» أو في ملف البيانات فيه: %2")
                                    .arg(QDir::toNativeSeparators(file.absolutePath()), error.message()),
                error.sqliteCode());
        throw;
    } catch (...) {
        db.close();
        throw;
    }
}

} // namespace varnelo
