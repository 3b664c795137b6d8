/*
 * Exercises how the accounts database is exported to a JSON document, restored from one, and saved
 * as a file in a backup folder. Most restore tests follow one path: a temporary database is
 * filled, exported to bytes, restored into another database or the same one, and the two are
 * compared as dumped text rows. The refusal tests damage one part of a valid document, expect a
 * message naming the place, and then compare dumps to prove that nothing changed. The tests share
 * no state: the free helpers at the top build the rows, the documents and the error text, and a
 * test creates the databases and folders it needs. Slots ending in _data supply the table of cases
 * for the slot of the same name without that ending.
 */
#include "data/backup_check.h"
#include "data/backup_document.h"
#include "data/backup_folder.h"
#include "data/backup_restore.h"
#include "data/backup_rules.h"
#include "data/cloud_snapshot.h"
#include "data/demo_data.h"
#include "data/ledger_queries.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "support/file_size_limit.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace varnelo;
using namespace varnelo::test;
using varnelo::backup::BackupSource;
namespace q = varnelo::queries;

namespace {

// A fixed moment for the movements, so the dumped rows do not depend on when the tests run.
const QDateTime kDay(QDate(2026, 5, 1), QTime(10, 0));

// A small data set with every kind of row, an archived customer and notebook, and a link.
void fill(SqliteConnection &db)
{
    // The quotes in the name and the line break in the notes have to be escaped in JSON;
    // documentFormat looks for exactly these two strings in the export.
    const qint64 c = q::createCustomer(db, "حسن \"الكبير\"", "0912", "سطر\nثانٍ");
    const qint64 archived = q::createCustomer(db, "قديم", "", "");
    q::archiveCustomer(db, archived);
    const qint64 n = q::createNotebook(db, "دفتر", "", "");
    q::addNotebookPage(db, n);
    // Page 1, row 0, quantity 2 and a price of 150000 minor units: documentFormat matches this row
    // member by member, so a change here has to be made there too.
    q::saveLedgerEntry(db, n, 1, 0, "سكر", 2, 150000, "");
    // 0.1 has no exact binary form, which makes it a check that the export writes the short text
    // 0.1 and not a long run of digits.
    q::saveLedgerEntry(db, n, 2, 4, "أرز", 0.1, 333, "");
    q::linkMovement(db, n, c, "SDG", "مجموع", 1);
    const qint64 gone = q::createNotebook(db, "مؤرشف", "", "");
    q::archiveNotebook(db, gone, false);
    q::createTransaction(db, archived, kDay, "", 9007199254740993LL, "USD", 2); // beyond a double's precision
    q::setSetting(db, "dark_mode", "true");
    // A marker that is exported but must not travel to another database;
    // restoreKeepsThisComputersCloudMarkers relies on the value "abc" being in the document.
    q::setSetting(db, "__cloud_last_hash", "abc");
}

// Everything but the revision stamp, which every change moves.
QStringList content(SqliteConnection &db)
{
    QStringList rows = dumpTables(db);
    // The match is on the text anywhere in a dumped row, so __cloud_last_hash goes as well as the
    // revision. A restore keeps the target's own cloud keys, and comparing them between source and
    // target would fail for a correct restore.
    rows.removeIf([](const QString &row) { return row.contains("__cloud_"); });
    return rows;
}

// Goes through the in-memory document rather than the streaming writer. The bytes are copied into
// the QByteArray, so the result outlives the local string.
QByteArray exportJson(SqliteConnection &db)
{
    const std::string json = readBackupDocument(db).toJson();
    return QByteArray(json.data(), qsizetype(json.size()));
}

// Turns a refusal into its message, so that an empty result means the restore went through.
// Exceptions that are not an AppError are let out and fail the test by themselves.
QString restoreError(SqliteConnection &db, const BackupSource &source)
{
    try {
        restoreBackup(db, source);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

// A small valid document with one row in every table; a case replaces one member of one row.
QByteArray smallDocument(
    const QByteArray &table = {}, const QByteArray &member = {}, const QByteArray &replacement = {})
{
    // The ids are 1 throughout and refer to each other, so the unchanged document has no missing
    // parent and changing one reference breaks just that one. The rows are flat objects without
    // nested values or escaped quotes, which the simple scan below depends on.
    const std::pair<QByteArray, QByteArray> rows[] = {
        {"notebooks", R"({"id":1,"title":"دفتر","phone":"","notes":"","customer_id":1,"archived":0,"created_at":"t"})"},
        {"notebook_pages", R"({"id":1,"notebook_id":1,"page_number":1,"created_at":"t"})"},
        {"ledger_entries",
            R"({"id":1,"notebook_id":1,"page_number":1,"row_index":0,"item_name":"سكر","quantity":2.0,)"
            R"("unit_price_minor":150,"notes":"","legacy_date":null,"legacy_currency_code":null,)"
            R"("updated_at":"t"})"},
        {"customers", R"({"id":1,"name":"حسن","phone":"","notes":"","archived":0,"created_at":"t"})"},
        {"financial_transactions",
            R"({"id":1,"customer_id":1,"date":"t","description":"","amount_minor":300,)"
            R"("currency_code":"SDG","kind":1,"notes":"","created_at":"t","updated_at":"t"})"},
        {"notebook_links", R"({"notebook_id":1,"page_id":1,"movement_id":1,"customer_id":1})"},
        {"app_settings", R"({"key":"dark_mode","value":"true"})"},
    };
    QByteArray doc = R"({"format":"tobrek_accounts_backup","version":1,"createdAt":"t")";
    // The pair is taken by copy because the row is edited in place. With the default empty table
    // name no row matches, and the document comes out unchanged.
    for (auto [name, row] : rows) {
        if (name == table) {
            // The opening quote is part of the search text, so looking for "id": does not stop
            // inside "customer_id":.
            const QByteArray from = "\"" + member + "\":";
            const qsizetype at = row.indexOf(from);
            // A member name mistyped in a test case stops a debug build here, instead of going on
            // with position -1.
            Q_ASSERT(at >= 0);
            qsizetype end = at + from.size();
            // Moves end to the comma or brace that closes the member. A string value is jumped
            // over as a whole, from its opening quote to just past its closing one, so a comma
            // inside text does not end it; other values advance one character at a time, three of
            // them for 2.0.
            while (row[end] != ',' && row[end] != '}')
                end += row[end] == '"' ? row.indexOf('"', end + 1) - end + 1 : 1;
            // Null and empty mean different things here. A null replacement puts the same name and
            // value back, while an empty one that is not null cuts the member out, leaving a stray
            // comma for the steps below.
            row.replace(at, end - at,
                replacement.isNull() ? from + row.mid(at + from.size(), end - at - from.size()) : replacement);
            // Left over when the first member was removed: {,"title":... becomes {"title":...
            if (row.contains("{,"))
                row.replace("{,", "{");
            // Left over when a middle member was removed: without amount_minor the row reads
            // "description":"",,"currency_code" until this joins the two neighbours with one
            // comma.
            if (row.contains(",,"))
                row.replace(",,", ",");
            // Left over when the last member was removed, such as value in app_settings.
            if (row.contains(",}"))
                row.replace(",}", "}");
        }
        // The leading comma is right for the first table too, because createdAt comes before it.
        doc += ",\"" + name + "\":[" + row + "]";
    }
    return doc + "}";
}

} // namespace

// Qt Test runs the private slots as tests and finds the _data slots by name. The class has no
// fields, so a test can be run alone or moved without affecting the others.
class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Compares raw text and not parsed values, because a parser would hide the things being fixed
    // here: the order of members, the spelling of numbers and the form of escapes.
    void documentFormat()
    {
        TestDatabase t;
        fill(t.db());
        const QByteArray json = exportJson(t.db());
        // The text stops at the opening quote of the creation time, since that value differs from
        // run to run.
        QVERIFY(json.startsWith("{\"format\":\"tobrek_accounts_backup\",\"version\":1,\"createdAt\":\""));
        // Members in table order, rows in column order.
        qsizetype last = 0;
        // The colon and bracket in the search text tie the match to the table's own array, not to
        // the same word used elsewhere.
        for (const char *table : {"\"notebooks\":[", "\"notebook_pages\":[", "\"ledger_entries\":[", "\"customers\":[",
                 "\"financial_transactions\":[", "\"notebook_links\":[", "\"app_settings\":["}) {
            const qsizetype at = json.indexOf(table);
            // A missing table gives -1, which is not greater than last, so this one comparison
            // covers both absence and wrong order.
            QVERIFY2(at > last, table);
            last = at;
        }
        QVERIFY(json.contains("{\"id\":1,\"notebook_id\":1,\"page_number\":1,\"row_index\":0,\"item_name\":\"سكر\","
                              "\"quantity\":2.0,\"unit_price_minor\":150000,\"notes\":\"\",\"legacy_date\":null,"
                              "\"legacy_currency_code\":null,\"updated_at\":\""));
        QVERIFY(json.contains("\"quantity\":0.1,"));
        // This is 2^53 + 1. Passed through a double it would come out as 9007199254740992, so the
        // match proves that amounts stay integers all the way to the text.
        QVERIFY(json.contains("\"amount_minor\":9007199254740993,"));
        // The quotes and the line break are escaped, while the Arabic letters stay as plain UTF-8.
        QVERIFY(json.contains("\"name\":\"حسن \\\"الكبير\\\"\",\"phone\":\"0912\",\"notes\":\"سطر\\nثانٍ\""));
        QVERIFY(json.contains("\"archived\":1"));
        // The export does carry the cloud keys; it is the restore that leaves them behind.
        QVERIFY(json.contains("{\"key\":\"__cloud_last_hash\",\"value\":\"abc\"}"));
        // A second opinion from Qt's own parser that the hand-matched text is well-formed JSON as
        // a whole.
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
    }

    void jsonNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The .0 keeps a whole number recognisable as a real. It matters on the way back, where
        // integer columns refuse a value such as 150.0.
        QTest::newRow("integral") << 2.0 << "2.0";
        QTest::newRow("negative integral") << -3.0 << "-3.0";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("shortest form") << 0.1 << "0.1";
        QTest::newRow("large") << 1e21 << "1e+21";
        // JSON has no word for infinity, so null takes its place and the document stays readable
        // by any parser.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
    }
    void jsonNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        std::string out;
        appendJsonReal(out, value);
        QCOMPARE(QString::fromStdString(out), text);
    }

    void invalidUtf8IsRepaired()
    {
        std::string out;
        appendJsonString(out,
            std::string_view("a\xff"
                             "b\x01",
                4));
        QCOMPARE(QString::fromStdString(out), QString("\"a") + QChar(0xFFFD) + "b\\u0001\"");
    }

    // The document streamed in pieces is the document made whole, byte for byte (its creation time
    // aside), and no piece holds much more than a mebibyte.
    void streamedExportIsTheDocument()
    {
        TestDatabase t;
        // The demo rows give the document its bulk; without them it would be too small to be cut
        // into several pieces.
        seedDemoData(t.db(), 3);
        fill(t.db());
        // The cast stores the bytes 61 FF 62 as text without checking them, so the setting holds
        // invalid UTF-8 that both writers have to repair in the same way.
        t.db().execute("INSERT INTO app_settings(key, value) VALUES ('odd', CAST(X'61FF62' AS TEXT))");
        t.db().execute("UPDATE ledger_entries SET legacy_date = NULL, legacy_currency_code = 'USD' WHERE id = 1");
        // The product overflows to infinity inside SQLite, which brings the null spelling checked
        // in jsonNumbers into the comparison of the two writers.
        t.db().execute("UPDATE ledger_entries SET quantity = 1e300 * 1e300 WHERE id = 2");
        std::string streamed;
        std::size_t largest = 0;
        // A piece is a view that owns nothing, so its bytes are appended at once. The returned
        // count is checked against what arrived, which would show a lost or doubled piece.
        const qint64 written = writeBackupDocument(t.db(), [&](std::string_view piece) {
            streamed.append(piece);
            largest = std::max(largest, piece.size());
        });
        QCOMPARE(written, qint64(streamed.size()));
        // One mebibyte plus 64 KiB of slack, 1114112 bytes, for a piece that passes the mark
        // before it is handed over.
        QVERIFY2(largest <= 1024 * 1024 + 64 * 1024, qPrintable(QString::number(largest)));
        // With pieces of at most 1114112 bytes, more than 2097152 bytes in total cannot have come
        // in a single call.
        QVERIFY(streamed.size() > 2 * 1024 * 1024); // several pieces
        // The two exports are made at different moments, so the creation time is cut from both. 13
        // is the length of "createdAt":" with its quotes and colon, which puts at on the first
        // character of the value.
        const auto withoutStamp = [](QByteArray json) {
            const qsizetype at = json.indexOf("\"createdAt\":\"") + 13;
            return json.remove(at, json.indexOf('"', at) - at);
        };
        QCOMPARE(withoutStamp(QByteArray::fromStdString(streamed)), withoutStamp(exportJson(t.db())));
    }

    // A whole restore stamps one revision whatever the number of rows (the revision triggers are
    // off during the replace, in its transaction), and the triggers are back for the writes after it.
    void restoreStampsOneRevision_data()
    {
        // The same document goes in by three routes, and the checks after the restore are the same
        // for each of them.
        QTest::addColumn<QString>("from");
        QTest::newRow("bytes") << "bytes";
        QTest::newRow("file in pieces") << "file";
        QTest::newRow("cloud snapshot") << "snapshot";
    }
    void restoreStampsOneRevision()
    {
        QFETCH(QString, from);
        TestDatabase source;
        seedDemoData(source.db(), 1);
        // Demo data on one side and the small set on the other keep the two sides apart: finding
        // 50 customers later shows that the rows were really replaced.
        const QByteArray json = exportJson(source.db());
        TestDatabase t;
        fill(t.db());
        // In the file, not in the connection's temporary schema, which the replace's settings reset.
        t.db().exec("CREATE TABLE stamps(value TEXT)");
        // A SQLite trigger listens to one kind of operation, and the revision may be written as a
        // new row or over an existing one. With a trigger for both, each write of it leaves a row
        // in stamps.
        for (const char *operation : {"INSERT", "UPDATE"})
            t.db().exec(
                QStringLiteral("CREATE TRIGGER stamp_%1 AFTER %1 ON app_settings "
                               "WHEN NEW.key = '__cloud_revision' BEGIN INSERT INTO stamps VALUES (NEW.value); END")
                    .arg(QLatin1String(operation)));
        QTemporaryDir dir;
        if (from == "file") {
            const QString path = dir.filePath("backup.json");
            QFile file(path);
            // The written size is compared as well, since a short write would make the restore
            // fail for a reason that has nothing to do with it. The file is closed before the
            // restore opens it by path.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
            file.close();
            restoreBackup(t.db(), BackupSource::file(path));
        } else if (from == "snapshot") {
            restoreSnapshot(t.db(), gzipBytes(json), {});
        } else {
            restoreBackup(t.db(), json);
        }
        // A function and not a stored value, because the revision is read again after the later
        // change.
        const auto revision
            = [&] { return t.db().scalar("SELECT value FROM app_settings WHERE key = '__cloud_revision'").toString(); };
        // The document's own revision row goes in with the rows and is replaced by this one stamp.
        const QString documentRevision
            = source.db().scalar("SELECT value FROM app_settings WHERE key = '__cloud_revision'").toString();
        // Rows equal to the document's revision are left out, and the rest come in the order they
        // were written. The text ends in the ORDER BY so that a later check can append to it.
        const QString stamps = QStringLiteral("SELECT value FROM stamps WHERE value <> ? ORDER BY rowid");
        // rowsText puts one row on a line, so a second stamp would add a line and break the
        // equality with the single current revision.
        QCOMPARE(rowsText(t.db(), stamps, {documentRevision}), revision());
        // 50 is the number of customers seedDemoData makes at scale 1; the two from fill are gone.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM customers").toInt(), 50);
        // The connection's settings for the replace are its own again.
        QCOMPARE(t.db().scalar("PRAGMA foreign_keys").toInt(), 1);
        // A negative cache size counts KiB in SQLite, so this is 64 MiB; the mapped size below is
        // 256 MiB. Both are the connection's normal values and have to be changed here if those
        // change.
        QCOMPARE(t.db().scalar("PRAGMA cache_size").toInt(), -65536);
        QCOMPARE(t.db().scalar("PRAGMA mmap_size").toLongLong(), 268435456);

        // One ordinary change after the restore has to add exactly one stamp, which shows that the
        // revision triggers fire again.
        q::createCustomer(t.db(), "بعد الاستعادة", "", "");
        QCOMPARE(rowsText(t.db(), stamps, {documentRevision}).count('\n'), 1); // two stamps
        // The appended words turn the order round, giving ORDER BY rowid DESC LIMIT 1, the newest
        // stamp.
        QCOMPARE(rowsText(t.db(), stamps + " DESC LIMIT 1", {documentRevision}), revision());
    }

    void roundTripIntoAnEmptyDatabase()
    {
        TestDatabase source;
        fill(source.db());
        const QByteArray json = exportJson(source.db());
        TestDatabase target;
        // This row is in no document. If the restore merged instead of replacing, it would survive
        // and the comparison of contents would fail.
        q::createCustomer(target.db(), "سيُستبدل", "", "");
        restoreBackup(target.db(), json);
        QCOMPARE(content(target.db()), content(source.db()));
        // The restored file exports to the same rows again.
        const QByteArray again = exportJson(target.db());
        // Cuts out the part from the first table up to the settings. The creation time before it
        // and the cloud keys after it rightly differ between the two exports. The cut depends on
        // app_settings being the last table written.
        auto tablesBeforeSettings = [](const QByteArray &doc) {
            const qsizetype from = doc.indexOf("\"notebooks\"");
            return doc.mid(from, doc.indexOf("\"app_settings\"") - from);
        };
        QCOMPARE(tablesBeforeSettings(again), tablesBeforeSettings(json));
    }

    // The cloud keys belong to the computer, not to the document (the replace runs without the
    // revision triggers and list indexes, which are back afterwards): a backup taken while in step
    // with the cloud would otherwise make the next sync pass take the cloud's data over the one
    // just restored, and its old revision could hide the change from the sync check.
    void restoreKeepsThisComputersCloudMarkers()
    {
        TestDatabase source;
        fill(source.db()); // carries __cloud_last_hash "abc"
        const QByteArray json = exportJson(source.db());
        const QString sourceRevision
            = rowsText(source.db(), "SELECT value FROM app_settings WHERE key = '__cloud_revision'");
        TestDatabase target;
        // Gives the target a hash of its own that differs from the document's "abc", so the check
        // below can tell which of the two was kept.
        q::setSetting(target.db(), "__cloud_last_hash", "this computer's");
        restoreBackup(target.db(), json);
        QCOMPARE(rowsText(target.db(), "SELECT value FROM app_settings WHERE key = '__cloud_last_hash'"),
            QStringLiteral("this computer's"));
        const QString revision = rowsText(target.db(), "SELECT value FROM app_settings WHERE key = '__cloud_revision'");
        QVERIFY(!revision.isEmpty());
        // Were the document's revision taken over, this database would carry the same stamp as the
        // source and its change could go unnoticed.
        QVERIFY(revision != sourceRevision);
        // The revision triggers are back: the next change stamps another one.
        q::createCustomer(target.db(), "بعد الاستعادة", "", "");
        QVERIFY(rowsText(target.db(), "SELECT value FROM app_settings WHERE key = '__cloud_revision'") != revision);
        // Counts the triggers by name in the schema table. A schema that gains or loses a
        // cloud_revision_ trigger changes this number.
        QCOMPARE(rowsText(target.db(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'cloud_revision_%'"),
            QStringLiteral("21"));
        // So are the list indexes, which the replace builds again at its end.
        QCOMPARE(rowsText(target.db(),
                     "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                     "('idx_transactions_customer_balance', 'idx_entries_item', 'idx_transactions_date')"),
            QStringLiteral("3"));

        TestDatabase fresh; // never agreed with the cloud: still has no agreement
        restoreBackup(fresh.db(), json);
        // The check is for no row at all: the document's "abc" must not slip in merely because the
        // target had no value to keep.
        QCOMPARE(rowsText(fresh.db(), "SELECT count(*) FROM app_settings WHERE key = '__cloud_last_hash'"),
            QStringLiteral("0"));
    }

    void documentBeforeLinks()
    {
        TestDatabase t;
        fill(t.db());
        // Goes through Qt's JSON objects to take a member out. The result lists its members in
        // Qt's own order, so the restore also meets the tables in a different sequence.
        QJsonObject doc = QJsonDocument::fromJson(exportJson(t.db())).object();
        // Unlike customers, whose absence is refused in refusals, the links may be missing from a
        // document.
        doc.remove("notebook_links");
        doc.insert("version", 2); // not examined
        restoreBackup(t.db(), QJsonDocument(doc).toJson());
        // fill had made a link in this same database, so zero means that a missing table is
        // restored as an empty one and its old rows do not stay.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM notebook_links").toInt(), 0);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM customers").toInt(), 2);
    }

    void elementsThatAreNotObjectsAreSkipped()
    {
        TestDatabase t;
        // The one real row comes after a number, a text, a null and an array. It also omits phone,
        // notes, customer_id and archived, which shows that these columns may be left out of a
        // row.
        const QByteArray json = "{\"format\":\"tobrek_accounts_backup\",\"notebooks\":[1,\"x\",null,[],{\"id\":5,"
                                "\"title\":\"دفتر\",\"created_at\":\"t\"}],\n            "
                                "\"notebook_pages\":[],\"ledger_entries\":[],\"customers\":[],\"financial_"
                                "transactions\":[],\"app_settings\":[]}";
        restoreBackup(t.db(), json);
        QCOMPARE(t.db().scalar("SELECT title FROM notebooks WHERE id = 5").toString(), QStringLiteral("دفتر"));
    }

    // Each column kind with values the program could not store or read back. The replacement
    // stands for the whole member ("name":value); an empty one removes the member.
    void typedRefusals_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        // The two ways a message names a row: by its id, or by its position counted from 1 when it
        // has none, as in notebook_links and app_settings.
        const QString one = "الصف ذو المعرّف 1", first = "العنصر رقم 1";
        // column is what the message must name. It is separate from member because the two can
        // differ: the unknown column case replaces name but has nam reported.
        struct Case {
            const char *name, *table, *member, *replacement;
            QString row;
            const char *column;
        };
        // The bound on amounts is 2^62 = 4611686018427387904, and the two bound cases lie one step
        // outside it on either side. A case that changes the id expects the new id in the row's
        // label, as with id 0. The row total case is within the range of a double, but 1e300 times
        // the price of 150 is not a storable total, and the quantity is blamed for it.
        const Case cases[] = {
            {"amount as text", "financial_transactions", "amount_minor", R"("amount_minor":"300")", one,
                "amount_minor"},
            {"fractional amount", "financial_transactions", "amount_minor", R"("amount_minor":1.5)", one,
                "amount_minor"},
            {"amount below the bound", "financial_transactions", "amount_minor",
                R"("amount_minor":-4611686018427387905)", one, "amount_minor"},
            {"amount 1e308", "financial_transactions", "amount_minor", R"("amount_minor":1e308)", one, "amount_minor"},
            {"amount beyond 2^63", "financial_transactions", "amount_minor", R"("amount_minor":9223372036854775808)",
                one, "amount_minor"},
            {"amount above the bound", "financial_transactions", "amount_minor",
                R"("amount_minor":4611686018427387905)", one, "amount_minor"},
            {"missing amount", "financial_transactions", "amount_minor", "", one, "amount_minor"},
            {"kind 2.5", "financial_transactions", "kind", R"("kind":2.5)", one, "kind"},
            {"kind 5", "financial_transactions", "kind", R"("kind":5)", one, "kind"},
            {"kind true", "financial_transactions", "kind", R"("kind":true)", one, "kind"},
            {"date as a number", "financial_transactions", "date", R"("date":20260501)", one, "date"},
            {"movement of a missing customer", "financial_transactions", "customer_id", R"("customer_id":7)", one,
                "customer_id"},
            {"notebook customer as text", "notebooks", "customer_id", R"("customer_id":"1")", one, "customer_id"},
            {"notebook title null", "notebooks", "title", R"("title":null)", one, "title"},
            {"quantity as text", "ledger_entries", "quantity", R"("quantity":"2")", one, "quantity"},
            {"row index as text", "ledger_entries", "row_index", R"("row_index":"0")", one, "row_index"},
            {"row index -1", "ledger_entries", "row_index", R"("row_index":-1)", one, "row_index"},
            {"real unit price", "ledger_entries", "unit_price_minor", R"("unit_price_minor":150.0)", one,
                "unit_price_minor"},
            {"row total out of range", "ledger_entries", "quantity", R"("quantity":1e300)", one, "quantity"},
            {"entry of a missing notebook", "ledger_entries", "notebook_id", R"("notebook_id":9)", one, "notebook_id"},
            {"page -3", "notebook_pages", "page_number", R"("page_number":-3)", one, "page_number"},
            {"id at 2^63-1", "customers", "id", R"("id":9223372036854775807)", "الصف ذو المعرّف 9223372036854775807",
                "id"},
            {"id 0", "customers", "id", R"("id":0)", "الصف ذو المعرّف 0", "id"},
            {"name as an object", "customers", "name", R"("name":{"a":1})", one, "name"},
            {"name as a number", "customers", "name", R"("name":5)", one, "name"},
            {"unknown column", "customers", "name", R"("name":"x","nam":"y")", one, "nam"},
            {"link to a missing customer", "notebook_links", "customer_id", R"("customer_id":2)", first, "customer_id"},
            {"link to a missing notebook", "notebook_links", "notebook_id", R"("notebook_id":3)", first, "notebook_id"},
            {"setting without its value", "app_settings", "value", "", first, "value"},
        };
        // An empty C string becomes a QByteArray that is empty but not null, which smallDocument
        // takes as an order to remove the member.
        for (const Case &c : cases)
            QTest::newRow(c.name) << QByteArray(c.table) << QByteArray(c.member) << QByteArray(c.replacement) << c.row
                                  << QString(c.column);
    }
    void typedRefusals()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, row);
        QFETCH(QString, column);
        TestDatabase t;
        // Proves that a refusal below comes from the replaced member alone, and leaves real rows
        // in the database that a half-done restore would disturb.
        restoreBackup(t.db(), smallDocument()); // the unchanged document passes
        const QStringList before = dumpTables(t.db());
        const QString error = restoreError(t.db(), smallDocument(table, member, replacement));
        // Only the start is compared: table, row and column have to be right, while the reason
        // after the colon differs from case to case.
        QVERIFY2(error.startsWith(
                     "النسخة الاحتياطية مرفوضة: الجدول «" + table + "»، " + row + "، العمود «" + column + "»: "),
            qPrintable(error));
        // The full dump is used here and not content, because a refused restore must leave the
        // cloud keys and the revision alone too.
        QCOMPARE(dumpTables(t.db()), before);
    }

    // Values the program itself writes are accepted.
    void legitimateValues_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("replacement");
        QTest::newRow("a linked movement carrying a negative total") << QByteArray(
            "financial_transactions") << QByteArray("amount_minor") << QByteArray(R"("amount_minor":-450)");
        // A link's notebook and customer have to exist, as typedRefusals shows, but its movement
        // does not: 77 is found nowhere in the document.
        QTest::newRow("a link whose movement was deleted")
            << QByteArray("notebook_links") << QByteArray("movement_id") << QByteArray(R"("movement_id":77)");
        QTest::newRow("a converted legacy page with more than 22 rows")
            << QByteArray("ledger_entries") << QByteArray("row_index") << QByteArray(R"("row_index":30)");
        QTest::newRow("a legacy date that is only a day")
            << QByteArray("ledger_entries") << QByteArray("legacy_date") << QByteArray(R"("legacy_date":"2023-05-02")");
        // The leniency goes one way: a whole number is accepted in a real column, whereas 150.0 in
        // an integer column is refused.
        QTest::newRow("an integral quantity")
            << QByteArray("ledger_entries") << QByteArray("quantity") << QByteArray(R"("quantity":2)");
        QTest::newRow("a notebook without its customer")
            << QByteArray("notebooks") << QByteArray("customer_id") << QByteArray(R"("customer_id":null)");
        // The null replacement stands for removing the member, once the test has turned it into an
        // empty one.
        QTest::newRow("a row without an id") << QByteArray("notebook_pages") << QByteArray("id") << QByteArray();
    }
    void legitimateValues()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, replacement);
        TestDatabase t;
        // Without this step smallDocument would read the null as "keep the member", and the case
        // without an id would pass while testing an unchanged document.
        const QString error
            = restoreError(t.db(), smallDocument(table, member, replacement.isNull() ? "" : replacement));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Refusals say where the problem is, without echoing what the file holds at length.
    void refusalMessages()
    {
        TestDatabase t;
        // A mebibyte of x, used as a column name: a message that repeated it in full would be
        // unreadable.
        const QByteArray longName(1 << 20, 'x');
        // The raw string is cut in two to put the long name between the halves, giving a row with
        // a valid name and one extra, unknown member.
        const QString unknown
            = restoreError(t.db(), smallDocument("customers", "name", R"("name":"x",")" + longName + R"(":1)"));
        QVERIFY2(unknown.size() < 200, qPrintable(unknown.left(300)));
        // The name is cut to its first 40 characters and closed with an ellipsis.
        QVERIFY(unknown.contains("«" + QString(40, 'x') + QChar(0x2026) + "»"));

        QByteArray truncated = smallDocument();
        // The cut falls inside the first notebook's title, one byte short of the end of its last
        // letter. Positions in the message count from 1, so byte 101 is the first one missing.
        truncated.truncate(100);
        QCOMPARE(restoreError(t.db(), truncated),
            QStringLiteral("تعذرت قراءة ملف النسخة الاحتياطية: النص ليس JSON صالحًا (عند البايت 101)."));
    }

    // The column rules are the schema's columns, in its order.
    void rulesFollowTheSchema()
    {
        TestDatabase t;
        // Goes from the rules to the schema: for each table that has rules, the column names must
        // agree in number, spelling and order. A column added to the schema fails here until it
        // gets a rule.
        for (const auto &table : backup::tableRules()) {
            QStringList rules;
            // The size is passed along with the pointer, so the conversion does not depend on a
            // terminating zero.
            for (const auto &column : table.columns)
                rules.append(QString::fromLatin1(column.name.data(), qsizetype(column.name.size())));
            QCOMPARE(rules, t.db().columnNames(QString::fromLatin1(table.name.data(), qsizetype(table.name.size()))));
        }
    }

    // Values older versions wrote stay accepted: exports of converted legacy files and of a file
    // of version 3 restore into a fresh file and give the same rows.
    void exportsOfOldFilesRestore_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("legacy") << "legacy_v2.sql";
        QTest::newRow("version 3") << "version3_without_links.sql";
    }
    void exportsOfOldFilesRestore()
    {
        QFETCH(QString, fixture);
        TestDatabase source;
        {
            // The old file is built by a plain connection that runs nothing but the fixture's SQL.
            // The inner block ends that connection's life before source opens the file again.
            SqliteConnection raw;
            // The order matters: the connection lets go of its file, the file is deleted, and the
            // fixture then starts from an empty one at the same path.
            source.db().close();
            QFile::remove(source.path());
            raw.open(source.path());
            runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/") + fixture);
        }
        source.reopen();
        const QByteArray json = exportJson(source.db());
        TestDatabase target;
        restoreBackup(target.db(), json);
        const QStringList restored = content(target.db());
        QStringList expected = content(source.db());
        // Dumped rows that begin with legacy_ have no counterpart in the document, so they are
        // taken out of the expected side only; one turning up in the restored file would still
        // fail the comparison.
        expected.removeIf([](const QString &row) { return row.startsWith("legacy_"); });
        QCOMPARE(restored, expected);
    }

    // An export taken while another program writes holds the tables of one moment only.
    void exportIsOneSnapshot()
    {
        TestDatabase t;
        fill(t.db());
        // A second connection to the same file plays the other program.
        SqliteConnection other;
        openDatabaseFile(other, t.path());
        const QStringList before = content(t.db());
        // The callback receives table names while the read is under way. The change is made at
        // customers, when the notebooks have already been passed and the movements are still to
        // come, which is where a read without a snapshot would mix old and new rows.
        const BackupDocument document = readBackupDocument(t.db(), [&](const QString &table) {
            if (table == "customers") {
                // A restore elsewhere: every customer replaced, with movements of the new ones.
                other.transaction([&] {
                    // The rows that refer to customers go first, so that deleting the customers
                    // does not break a foreign key.
                    other.execute("DELETE FROM financial_transactions");
                    other.execute("DELETE FROM notebook_links");
                    other.execute("DELETE FROM customers");
                    const qint64 c = q::createCustomer(other, "جديد", "", "");
                    q::createTransaction(other, c, kDay, "", 100, "SDG", 1);
                });
            }
        });
        const std::string json = document.toJson();
        TestDatabase copy;
        restoreBackup(copy.db(), QByteArray(json.data(), qsizetype(json.size())));
        // Equality with the rows from before the change shows that the other connection's commit
        // did not reach any table of the document.
        QCOMPARE(content(copy.db()), before);
    }

    // A document that lists its tables in another order, with a customer row given twice: the
    // second replaces the first and the customer's movements stay.
    void tablesInAnyOrder()
    {
        // Movement 4 comes before its customer, so whether a parent exists can be judged only
        // after the customers have been read. The movement has no description, which may be left
        // out as well.
        const QByteArray doc
            = R"({"format":"tobrek_accounts_backup","app_settings":[],"notebook_links":[],)"
              R"("financial_transactions":[{"id":4,"customer_id":1,"date":"t","amount_minor":5,)"
              R"("currency_code":"SDG","kind":1,"created_at":"t","updated_at":"t"}],)"
              R"("customers":[{"id":1,"name":"أ","created_at":"t"},{"id":1,"name":"ب","created_at":"t"}],)"
              R"("ledger_entries":[],"notebook_pages":[],"notebooks":[]})";
        TestDatabase t;
        restoreBackup(t.db(), doc);
        QCOMPARE(rowsText(t.db(), "SELECT name FROM customers"), QStringLiteral("ب"));
        QCOMPARE(rowsText(t.db(), "SELECT id, amount_minor FROM financial_transactions"), QStringLiteral("4|5"));
    }

    // A row of a million members (distinct names, or one name again and again) is read in one pass:
    // a scan of the row's earlier members for each member would take hours and time the test out.
    void manyMembersInOneRow()
    {
        // Both rows start alike and are left without their closing brace, which is added when they
        // are put into the document.
        QByteArray distinct = R"({"id":1,"name":"x","created_at":"t")", repeated = distinct;
        for (int i = 0; i < 1'000'000; ++i) {
            distinct += ",\"c" + QByteArray::number(i) + "\":1";
            repeated += R"(,"id":1)";
        }
        // Has to match the customer row in smallDocument byte for byte. Otherwise replace finds
        // nothing and the restore runs on the unchanged document.
        const QByteArray customer = R"({"id":1,"name":"حسن","phone":"","notes":"","archived":0,"created_at":"t"})";
        TestDatabase t;
        // The first of the million unknown names is the one reported, which also shows that the
        // order of the members is kept.
        QVERIFY(restoreError(t.db(), QByteArray(smallDocument()).replace(customer, QByteArray(distinct + "}")))
                    .contains("العمود «c0»: ليس في هذا الجدول عمود بهذا الاسم."));
        // A name given again is not an error: the last value counts, here 1 each time, so the row
        // is restored as an ordinary customer.
        restoreBackup(t.db(), QByteArray(smallDocument()).replace(customer, QByteArray(repeated + "}")));
        QCOMPARE(rowsText(t.db(), "SELECT id, name FROM customers"), QStringLiteral("1|x"));
    }

    // A table named twice keeps its last array: a bad row in the first one does not count.
    void tableNamedTwice()
    {
        QByteArray doc = smallDocument();
        // Puts an array with an id of the wrong type in front of the good one. Alone it would be
        // refused, so the successful restore shows that the first array is dropped before its rows
        // count.
        doc.insert(doc.indexOf(R"("customers")"), R"("customers":[{"id":"bad"}],)");
        TestDatabase t;
        restoreBackup(t.db(), doc);
        QCOMPARE(rowsText(t.db(), "SELECT id, name FROM customers"), QStringLiteral("1|حسن"));
    }

    // Every refusal leaves the database exactly as it was.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An empty message means that any refusal will do; a text has to match in full.
        QTest::addColumn<QString>("message");
        // The tables other than customers, each empty, so that a case supplies its own customers
        // or leaves them out.
        const QByteArray tables = "\"notebooks\":[],\"notebook_pages\":[],\"ledger_entries\":[],\"financial_"
                                  "transactions\":[],\n            \"notebook_links\":[],\"app_settings\":[]";
        const QString invalid = "ملف النسخة الاحتياطية غير صالح.";
        const QString incomplete = "النسخة الاحتياطية ناقصة أو تالفة.";
        QTest::newRow("not json") << QByteArray("{nope") << "";
        QTest::newRow("malformed utf-8") << QByteArray("{\"format\":\"tobrek\xff\"}") << "";
        QTest::newRow("array") << QByteArray("[]") << invalid;
        QTest::newRow("other format") << QByteArray("{\"format\":\"other\",\"customers\":[]," + tables + "}")
                                      << invalid;
        QTest::newRow("format not text") << QByteArray("{\"format\":1}") << invalid;
        QTest::newRow("customers missing") << QByteArray("{\"format\":\"tobrek_accounts_backup\"," + tables + "}")
                                           << incomplete + " ليس فيها الجدول «customers».";
        QTest::newRow("customers is an object")
            << QByteArray("{\"format\":\"tobrek_accounts_backup\",\"customers\":{}," + tables + "}")
            << incomplete + " الجدول «customers» فيها ليس قائمة صفوف.";
        QTest::newRow("unknown column") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"nam\":\"x\",\"created_at\":\"t\"}],"
            + tables + "}") << "";
        // Column names come from the document. This one closes a quoted identifier and goes on
        // with statements of its own, so it must be turned down as an unknown name before it
        // becomes part of any SQL.
        QTest::newRow("column name carrying sql") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":\"x\","
            "\"created_at\":\"t\",\"notes\\\") VALUES (1,'x','t','y'); DROP TABLE customers; --\":\"y\"}],"
            + tables + "}") << "";
        QTest::newRow("movement without its customer") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[],\"notebooks\":[],\"notebook_pages\":[],"
            "\"ledger_entries\":[],\"notebook_links\":[],\"app_settings\":[],\"financial_transactions\":["
            "{\"id\":1,\"customer_id\":99,\"date\":\"t\",\"amount_minor\":1,\"currency_code\":\"SDG\",\"kind\":1,"
            "\"created_at\":\"t\",\"updated_at\":\"t\"}]}")
                                                       << "";
        QTest::newRow("nested value") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":{\"a\":1},\"created_at\":\"t\"}],"
            + tables + "}") << "";
        // Each amount is within bounds; their sum is not: the statement's running balance would wrap
        // and SQL's SUM would fail.
        QByteArray movements;
        // Each amount is 2^62, exactly the bound. The total after row 1 still meets it, and after
        // row 2 it is 2^63, so the message names row 2 although a third row follows.
        for (int id = 1; id <= 3; ++id)
            movements += QByteArray(id > 1 ? "," : "") + "{\"id\":" + QByteArray::number(id)
                + ",\"customer_id\":1,\"date\":\"t\",\"amount_minor\":4611686018427387904,\"currency_code\":"
                  "\"SDG\",\"kind\":1,\"created_at\":\"t\",\"updated_at\":\"t\"}";
        QTest::newRow("amounts summing beyond 64 bits")
            << QByteArray("{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":\"x\",\"created_"
                          "at\":\"t\"}],"
                          "\"notebooks\":[],\"notebook_pages\":[],\"ledger_entries\":[],\"notebook_links\":[],\"app_"
                          "settings\":[],"
                          "\"financial_transactions\":["
                   + movements + "]}")
            << QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «financial_transactions»، الصف ذو المعرّف 2، العمود "
                              "«amount_minor»: مجموع المبالغ في الجدول حتى هذا الصف يتجاوز الحد المسموح "
                              "(4611686018427387904 وحدة صغرى).");
        // A missing parent is named at the first row, in the order of the tables, that refers to it.
        const QByteArray customer = "{\"id\":1,\"name\":\"x\",\"created_at\":\"t\"}";
        const QByteArray notebook = "{\"id\":1,\"title\":\"x\",\"created_at\":\"t\"}";
        const auto movementOf = [](int id, int customerId) -> QByteArray {
            return "{\"id\":" + QByteArray::number(id) + ",\"customer_id\":" + QByteArray::number(customerId)
                + ",\"date\":\"t\",\"amount_minor\":1,\"currency_code\":\"SDG\",\"kind\":1,\"created_at\":\"t\","
                  "\"updated_at\":\"t\"}";
        };
        // The page takes the movement's number, so the links in one document differ without
        // another parameter.
        const auto linkOf = [](int movement, int notebookId, int customerId) -> QByteArray {
            return "{\"notebook_id\":" + QByteArray::number(notebookId) + ",\"page_id\":" + QByteArray::number(movement)
                + ",\"movement_id\":" + QByteArray::number(movement)
                + ",\"customer_id\":" + QByteArray::number(customerId) + "}";
        };
        // Leaves notebooks, customers, movements and links to the caller, because their order and
        // repetition are what the next cases vary.
        const auto document = [](const QByteArray &members) -> QByteArray {
            return "{\"format\":\"tobrek_accounts_backup\",\"notebook_pages\":[],\"ledger_entries\":[],"
                   "\"app_settings\":[],"
                + members + "}";
        };
        // The links stand first in the text and point to the missing notebook 7, yet the movements
        // come earlier in the order of the tables. Among them rows 3, 4 and 5 lack their customers
        // 8, 9 and 8, and row 3 is the first.
        QTest::newRow("links before movements, both without parents")
            << document("\"notebooks\":[" + notebook + "],\"notebook_links\":[" + linkOf(1, 7, 1) + "],\"customers\":["
                   + customer + "],\"financial_transactions\":[" + movementOf(1, 1) + "," + movementOf(2, 1) + ","
                   + movementOf(3, 8) + "," + movementOf(4, 9) + "," + movementOf(5, 8) + "]")
            << QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «financial_transactions»، الصف ذو المعرّف 3، العمود "
                              "«customer_id»: لا يوجد في النسخة زبون بالمعرّف 8.");
        // Link 2 lacks customer 5 and link 3 lacks notebook 6. Checking one column for the whole
        // table and then the next would report link 3 first; the expected message names the
        // earlier row.
        QTest::newRow("a link's customer before the next link's notebook")
            << document("\"notebooks\":[" + notebook + "],\"customers\":[" + customer
                   + "],\"financial_transactions\":[],\"notebook_links\":[" + linkOf(1, 1, 1) + "," + linkOf(2, 1, 5)
                   + "," + linkOf(3, 6, 1) + "]")
            << QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «notebook_links»، العنصر رقم 2، العمود «customer_id»: "
                              "لا يوجد في النسخة زبون بالمعرّف 5.");
        // The page has no id, so the message falls back to its position in the array. The empty
        // array in the text made by document is swapped for one holding this row.
        QTest::newRow("a row without an id")
            << document("\"notebooks\":[],\"customers\":[],\"financial_transactions\":[],\"notebook_links\":[]")
                   .replace("\"notebook_pages\":[]",
                       "\"notebook_pages\":[{\"notebook_id\":4,\"page_number\":1,\"created_at\":\"t\"}]")
            << QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «notebook_pages»، العنصر رقم 1، العمود «notebook_id»: "
                              "لا يوجد في النسخة دفتر بالمعرّف 4.");
        // The last customers array replaces the first, and it is empty, so customer 1 no longer
        // counts as present even though it was read once.
        QTest::newRow("customers named twice, the last without the parent")
            << document("\"notebooks\":[],\"customers\":[" + customer + "],\"financial_transactions\":["
                   + movementOf(1, 1) + "],\"notebook_links\":[],\"customers\":[]")
            << QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «financial_transactions»، الصف ذو المعرّف 1، العمود "
                              "«customer_id»: لا يوجد في النسخة زبون بالمعرّف 1.");
        QTest::newRow("kind out of range") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":\"x\",\"created_at\":\"t\"}],"
            "\"notebooks\":[],\"notebook_pages\":[],\"ledger_entries\":[],\"notebook_links\":[],\"app_settings\":[],"
            "\"financial_transactions\":[{\"id\":1,\"customer_id\":1,\"date\":\"t\",\"amount_minor\":1,"
            "\"currency_code\":\"SDG\",\"kind\":9,\"created_at\":\"t\",\"updated_at\":\"t\"}]}")
                                           << "";
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestDatabase t;
        // The database holds rows of each kind before the attempt, so a table emptied or partly
        // replaced by a failed restore would show in the dump.
        fill(t.db());
        const QStringList before = dumpTables(t.db());
        const QString error = restoreError(t.db(), bytes);
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(error, message);
        // Checked before the second attempt, so that a change can be traced to the route that made
        // it.
        QCOMPARE(dumpTables(t.db()), before);
        // Read from a file in pieces, the document is refused in the same words.
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        // The same bytes from a file must give the same text as from memory, including any byte
        // position in it.
        QCOMPARE(restoreError(t.db(), BackupSource::file(path)), error);
        QCOMPARE(dumpTables(t.db()), before);
        QVERIFY(t.db().tableExists("customers"));
    }

    // Names of kept backups hold no ':' and sort as their times do, across days, months and years.
    void previousBackupNamesSortByTime()
    {
        // Month, day, hour, minute and second are padded to two digits. Without the zero, 9
        // o'clock would sort after 10 o'clock as text.
        QCOMPARE(previousBackupName(QDateTime(QDate(2025, 3, 14), QTime(9, 5, 33))),
            QStringLiteral("varnelo_backup-2025-03-14_09-05-33.json"));
        // Listed from earliest to latest, with steps from September to October, from 9 to 10
        // o'clock and over the new year, where unpadded or wrongly ordered parts would sort
        // differently.
        const QList<QDateTime> times{QDateTime(QDate(2025, 9, 30), QTime(23, 59, 59)),
            QDateTime(QDate(2025, 10, 1), QTime(0, 0, 0)), QDateTime(QDate(2025, 10, 1), QTime(9, 0, 0)),
            QDateTime(QDate(2025, 10, 1), QTime(10, 0, 0)), QDateTime(QDate(2025, 12, 31), QTime(18, 0, 1)),
            QDateTime(QDate(2026, 1, 2), QTime(8, 0, 0))};
        QStringList names;
        for (const QDateTime &time : times)
            names.append(previousBackupName(time));
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(sorted, names);
        // A colon is not allowed in file names on Windows.
        for (const QString &name : names)
            QVERIFY2(!name.contains(QLatin1Char(':')), qPrintable(name));
    }

    // Saving over a backup keeps the old one under its dated name, whole and dated as it was; a
    // save that fails at any step leaves the folder as it was.
    void savingOverABackupKeepsTheOldOne_data()
    {
        // The name that belongs to the modification time the test gives the old backup, not to the
        // time at which the new one is saved.
        const QString dated = QStringLiteral("varnelo_backup-2025-03-14_09-05-33.json");
        QTest::addColumn<QByteArray>("old"); // the backup already in the folder; empty: none
        QTest::addColumn<QStringList>("taken"); // other files already there
        QTest::addColumn<qint64>("sizeLimit"); // files may not grow past it; 0: no limit
        QTest::addColumn<QStringList>("kept"); // where the old bytes are afterwards
        QTest::addColumn<bool>("saved");
        QTest::newRow("first backup") << QByteArray() << QStringList() << qint64(0) << QStringList() << true;
        QTest::newRow("over an old one") << QByteArray("old") << QStringList() << qint64(0) << QStringList{dated}
                                         << true;
        // A taken name is not overwritten; the copy gets a number, beginning with _2.
        QTest::newRow("that name taken") << QByteArray("old") << QStringList{dated} << qint64(0)
                                         << QStringList{QStringLiteral("varnelo_backup-2025-03-14_09-05-33_2.json")}
                                         << true;
        QTest::newRow("two names taken") << QByteArray(
            "old") << QStringList{dated, QStringLiteral("varnelo_backup-2025-03-14_09-05-33_2.json")}
                                         << qint64(0)
                                         << QStringList{QStringLiteral("varnelo_backup-2025-03-14_09-05-33_3.json")}
                                         << true;
        // The old one is copied, the new one fails half-way.
        QTest::newRow("disk full during the new one")
            << QByteArray("old") << QStringList() << qint64(40) << QStringList() << false;
        // The old one cannot even be copied (the new one alone would fit).
        QTest::newRow("disk full during the copy")
            << QByteArray(400, 'o') << QStringList() << qint64(100) << QStringList() << false;
    }
    void savingOverABackupKeepsTheOldOne()
    {
        QFETCH(QByteArray, old);
        QFETCH(QStringList, taken);
        QFETCH(qint64, sizeLimit);
        QFETCH(QStringList, kept);
        QFETCH(bool, saved);
        QTemporaryDir folder;
        const QDateTime oldTime(QDate(2025, 3, 14), QTime(9, 5, 33));
        // The bytes are flushed before the time is set, because a write reaching the file later
        // would move its modification time to now.
        const auto writeDated = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(oldTime, QFileDevice::FileModificationTime));
        };
        // The content names its own file, so one that was overwritten or swapped with another is
        // noticed at the end.
        for (const QString &name : taken)
            writeDated(name, "taken " + name.toUtf8());
        if (!old.isEmpty())
            writeDated(QStringLiteral("varnelo_backup.json"), old);
        // Hidden files are listed too, so a temporary file left behind by a failed save shows up
        // as a difference.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

        // A document without rows is enough here. Its creation time is fixed, and its text is made
        // beforehand for comparison with the saved bytes.
        BackupDocument document;
        document.createdAt = QStringLiteral("2026-05-01T10:00:00.000");
        const std::string json = document.toJson();
        QString error;
        try {
            // The limit lives inside the try block and ends with it, also when the save throws, so
            // it does not touch the checks that follow. The optional leaves it out of the cases
            // that have none.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit > 0)
                limit.emplace(rlim_t(sizeLimit));
            writeBackupFile(folder.path(), document);
        } catch (const FileError &failure) {
            error = failure.message();
        }
        QDir dir(folder.path());
        QCOMPARE(error.isEmpty(), saved);
        const QByteArray current = readBackupFile(folder.path());
        // After a failed save the current backup still has to be the old one, in full.
        QCOMPARE(current, saved ? QByteArray::fromStdString(json) : old);
        QStringList expected = before;
        // When an old backup was there, its name is already in the list from before. Only a first
        // backup adds it.
        if (saved && before.isEmpty())
            expected.append(QStringLiteral("varnelo_backup.json"));
        expected += kept;
        // Both lists are put in the same plain text order, since the directory listing may sort by
        // other rules.
        expected.sort();
        QStringList present = dir.entryList(QDir::Files | QDir::Hidden);
        present.sort();
        QCOMPARE(present, expected);
        // The kept copy has the old bytes and the old modification time, not the time of copying.
        for (const QString &name : kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
            QCOMPARE(file.fileTime(QFileDevice::FileModificationTime), oldTime);
        }
        for (const QString &name : taken) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), "taken " + name.toUtf8());
        }
    }
};

// Supplies a main function with an application object but no GUI, so the tests run without a
// display. The moc output is included after it because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
