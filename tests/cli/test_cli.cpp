/*
 * Runs the command-line program as a real child process and judges it from outside: exit status,
 * standard output, error text and the files it leaves behind. Success is 0, a refusal with a
 * reason is 1 and wrong usage is 2. Most tests seed a demo database through the program itself,
 * then export, restore or print from it. Refusals are checked for what they must not do as well,
 * by comparing file bytes and listing folders before and after. Disk trouble is produced with a
 * size limit, special devices and a small mounted file system.
 */
#include "data/sqlite_connection.h"
#include "support/test_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace varnelo;
using namespace varnelo::test;

namespace {

struct Run {
    // Stays apart from the program's own codes 0, 1 and 2; it is also what a crash is reported as.
    int status = -1;
    QByteArray out;
    QString err;
};

struct Options {
    // When set, the child writes straight to this path and nothing reaches Run::out.
    QString standardOutputFile;
    rlim_t fileSizeLimit = 0; // files may not grow beyond it: a disk that fills up
};

// Blocks until the child ends, for at most two minutes, and then collects both output streams. The
// error text is decoded as UTF-8 because the messages are Arabic.
Run cli(const QStringList &arguments, const Options &options = {})
{
    QProcess process;
    if (!options.standardOutputFile.isEmpty())
        process.setStandardOutputFile(options.standardOutputFile);
    if (options.fileSizeLimit) {
        // Runs in the child between fork and exec, so the limit does not touch the test process.
        // By default the kernel would kill a process that writes past the limit with SIGXFSZ;
        // ignoring the signal, which survives exec, makes the write fail with an error the program
        // can report.
        process.setChildProcessModifier([limit = options.fileSizeLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        });
    }
    process.start(QStringLiteral(VARNELO_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        QString::fromUtf8(process.readAllStandardError())};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// A small file system of our own, made read-only after it is filled; only where mounting works.
class ScratchMount {
public:
    // The folder is created first because mount needs an existing target. Without the needed
    // rights, or without the mount command, the exit status is not 0 and mounted() stays false.
    explicit ScratchMount(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16m", "tmpfs", path}) == 0;
    }
    // Unmounts only what was mounted here. This has to come before the enclosing temporary folder
    // is deleted, which holds because the mount is local to a test and the folder belongs to the
    // test object.
    ~ScratchMount()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    bool mounted() const { return m_mounted; }
    // A remount keeps the contents, so the files must be written before this call.
    bool makeReadOnly() { return QProcess::execute("mount", {"-o", "remount,ro", m_path}) == 0; }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

// One temporary folder serves all the tests and lasts as long as this object, so a file left by
// one test is seen by the next. Two tests check that missing.db does not exist, which means no
// test here may create it.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void openCreatesTheFile()
    {
        const QString file = m_dir.filePath("new.db");
        const Run run = cli({"open", file});
        QCOMPARE(run.status, 0);
        // Pins the schema version the program reports for a new file; a new schema version needs a
        // new number here.
        QCOMPARE(run.out, QByteArray("schema 8\n"));
        QVERIFY(QFile::exists(file));
    }

    void seedExportRestore()
    {
        const QString file = m_dir.filePath("demo.db");
        QCOMPARE(cli({"seed-demo", file}).status, 0);
        const Run exported = cli({"export", file});
        QCOMPARE(exported.status, 0);
        const QJsonObject doc = QJsonDocument::fromJson(exported.out).object();
        QCOMPARE(doc.value("format").toString(), QStringLiteral("tobrek_accounts_backup"));
        QCOMPARE(doc.value("customers").toArray().size(), 50);
        // Each notebook link accounts for one transaction on top of the 2000 ordinary ones, so 30
        // links would mean 2030 transactions.
        QCOMPARE(
            doc.value("financial_transactions").toArray().size(), 2000 + doc.value("notebook_links").toArray().size());
        QVERIFY(doc.value("notebook_links").toArray().size() > 0);
        // The product is 1700, a lower bound and not the exact count.
        QVERIFY(doc.value("ledger_entries").toArray().size() > 5 * 20 * 17);

        // Export to a file gives the same rows; a restore of it reproduces them.
        const QString backup = m_dir.filePath("backup.json");
        QCOMPARE(cli({"export", file, backup}).status, 0);
        const QString copy = m_dir.filePath("copy.db");
        const Run restored = cli({"restore", copy, backup});
        QCOMPARE(restored.status, 0);
        // The restored copy is exported once more and compared table by table; the rest of the
        // document is left out of the comparison.
        const QJsonObject again = QJsonDocument::fromJson(cli({"export", copy}).out).object();
        for (const char *table :
            {"notebooks", "ledger_entries", "customers", "financial_transactions", "notebook_links"})
            QCOMPARE(again.value(table), doc.value(table));

        // Seeding twice would mix two data sets.
        QCOMPARE(cli({"seed-demo", file}).status, 1);
    }

    // Documents from a database file (a statement, a notebook print-out); refusals say why on
    // stderr, exit 1 and write nothing.
    void documents_data()
    {
        QTest::addColumn<QStringList>("arguments"); // the command, then what follows FILE ID OUT
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pages"); // of a written document; 0 when not checked
        const QStringList statement{"statement"};
        const QStringList notebook{"print-notebook"};
        QTest::newRow("all movements") << statement << "1" << 0 << QString() << 0;
        QTest::newRow("a period, one currency, notes")
            << statement + QStringList{"--from", "2025-01-01", "--to", "2025-12-31", "--currency", "USD", "--notes"}
            << "1" << 0 << QString() << 0;
        QTest::newRow("unknown customer")
            << statement << "99999" << 1 << QStringLiteral("لا يوجد عميل بالرقم 99999") << 0;
        QTest::newRow("a date that is not one")
            << statement + QStringList{"--from", "2025-13-40"} << "1" << 1 << QStringLiteral("تاريخ غير صالح") << 0;
        QTest::newRow("an id that is not a number")
            << statement << "abc" << 1 << QStringLiteral("رقم العميل غير صالح") << 0;
        QTest::newRow("an unknown currency")
            << statement + QStringList{"--currency", "XYZ"} << "1" << 1 << QStringLiteral("عملة غير معروفة") << 0;
        // The same notebook gives 20 pages when whole, 2 when two are picked and 19 when
        // continuous. The counts follow from the demo data and the print layout, so a change to
        // either may move them.
        QTest::newRow("a notebook, every page") << notebook << "1" << 0 << QString() << 20;
        QTest::newRow("a notebook, two pages")
            << notebook + QStringList{"--pages", "1,3"} << "1" << 0 << QString() << 2;
        QTest::newRow("a notebook, continuous")
            << notebook + QStringList{"--continuous"} << "1" << 0 << QString() << 19;
        QTest::newRow("unknown notebook")
            << notebook << "99999" << 1 << QStringLiteral("لا يوجد دفتر بالرقم 99999") << 0;
        QTest::newRow("a page list that is not one")
            << notebook + QStringList{"--pages", "1,x"} << "1" << 1 << QStringLiteral("قائمة صفحات غير صالحة") << 0;
        // Page 21 is one past the last of the 20 pages, the nearest number that must be refused.
        QTest::newRow("a page the notebook lacks")
            << notebook + QStringList{"--pages", "21"} << "1" << 1 << QStringLiteral("قائمة صفحات غير صالحة") << 0;
    }
    void documents()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, pages);
        const QString file = m_dir.filePath("documents.db");
        // The first row to run seeds the database and the later ones reuse it, which keeps the
        // table quick and still lets a single row run alone.
        if (!QFile::exists(file))
            QCOMPARE(cli({"seed-demo", file}).status, 0);
        // A file name of its own for each row, so the check that a refusal wrote nothing cannot be
        // misled by another row's document.
        const QString out = m_dir.filePath(QStringLiteral("document_%1.pdf").arg(QTest::currentDataTag()));
        // Puts file, id and output between the command and its options: print-notebook with
        // --pages 1,3 becomes "print-notebook documents.db 1 OUT --pages 1,3".
        const Run run = cli(QStringList{arguments.first(), file, id, out} + arguments.mid(1));
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(QFile::exists(out), status == 0);
        if (status != 0)
            return;
        const QByteArray pdf = fileBytes(out);
        QVERIFY(pdf.startsWith("%PDF-"));
        // Counts the page objects in the PDF. The last character class leaves out "/Type /Pages",
        // the node that groups the pages, which would otherwise add to the count. Latin-1 turns
        // each byte into one character, so binary content does not upset the search.
        if (pages > 0)
            QCOMPARE(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), pages);
    }

    // SQLite by default creates a database that does not exist when it is opened, so a mistyped
    // path could leave an empty file behind; the program has to refuse first.
    void statementOfAMissingFileCreatesNothing()
    {
        const QString missing = m_dir.filePath("missing.db");
        const Run run = cli({"statement", missing, "1", m_dir.filePath("nothing.pdf")});
        QCOMPARE(run.status, 1);
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!QFile::exists(m_dir.filePath("nothing.pdf")));
    }

    void refusedRestoreLeavesTheFile()
    {
        const QString file = m_dir.filePath("kept.db");
        QCOMPARE(cli({"seed-demo", file}).status, 0);
        // Compared byte for byte afterwards, which shows even a write that leaves the rows the
        // same.
        const QByteArray before = fileBytes(file);
        const QString bad = m_dir.filePath("bad.json");
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Well-formed JSON with the right format name, but "customers" is an object instead of a
        // list and the other tables are absent, so the refusal comes from checking the content.
        out.write("{\"format\":\"tobrek_accounts_backup\",\"customers\":{}}");
        // Closing flushes the text to disk before the child process reads it.
        out.close();
        const Run run = cli({"restore", file, bad});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.startsWith(QStringLiteral("النسخة الاحتياطية ناقصة أو تالفة.")));
        QCOMPARE(fileBytes(file), before);
    }

    // An export that cannot be written whole fails and leaves the previous backup as it was.
    void exportThatCannotBeWritten()
    {
        const QString file = m_dir.filePath("source.db");
        QCOMPARE(cli({"seed-demo", file}).status, 0);

        // Linux fails writes to /dev/full with "No space left on device", which stands in for a
        // full disk behind a shell redirection.
        const Run toFullDevice = cli({"export", file}, {.standardOutputFile = "/dev/full"});
        QCOMPARE(toFullDevice.status, 1);
        QVERIFY2(toFullDevice.err.contains("No space left on device"), qPrintable(toFullDevice.err));

        const QString backup = m_dir.filePath("previous.json");
        writeFile(backup, "{\"the previous backup\":1}");
        // The limit is 65536 bytes, less than the demo export needs, so writing breaks off partway
        // with "File too large".
        const Run full = cli({"export", file, backup}, {.fileSizeLimit = 64 * 1024});
        QCOMPARE(full.status, 1);
        QVERIFY2(full.err.startsWith("تعذر حفظ النسخة الاحتياطية: تعذرت كتابة الملف «" + backup + "»: File too large"),
            qPrintable(full.err));
        QCOMPARE(fileBytes(backup), QByteArray("{\"the previous backup\":1}"));
        // Looks for leftovers beside the target, hidden ones included: a partial file named after
        // the backup must be gone once the export has failed.
        QCOMPARE(QDir(m_dir.path()).entryList({"previous.json.*"}, QDir::Files | QDir::Hidden), QStringList());

        // A database that cannot be read is said as such, before the output is touched.
        const QString missing = m_dir.filePath("no-such.db");
        const Run unread = cli({"export", missing, backup});
        QCOMPARE(unread.status, 1);
        QVERIFY2(unread.err.startsWith("لا يوجد ملف بيانات في «" + missing + "»."), qPrintable(unread.err));
        QCOMPARE(fileBytes(backup), QByteArray("{\"the previous backup\":1}"));
        QCOMPARE(QDir(m_dir.path()).entryList({"previous.json.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A refused document never opens the target: nothing is created, converted or upgraded.
    void refusedRestoreDoesNotOpenTheFile()
    {
        // All the tables are lists here and a single value is wrong, "no" for archived, so the
        // message can be checked for the table, the row's id and the column.
        const QString bad = m_dir.filePath("bad-row.json");
        writeFile(bad,
            R"({"format":"tobrek_accounts_backup","notebooks":[],"notebook_pages":[],"ledger_entries":[],)"
            R"("customers":[{"id":1,"name":"x","created_at":"t","archived":"no"}],"financial_transactions":[],)"
            R"("app_settings":[]})");

        const QString missing = m_dir.filePath("missing.db");
        const Run run = cli({"restore", missing, bad});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("«customers»، الصف ذو المعرّف 1، العمود «archived»"), qPrintable(run.err));
        QVERIFY(!QFile::exists(missing));

        // A folder of its own allows an exact listing below: a side file, a converted copy or a
        // safety copy next to legacy.db would show up.
        QTemporaryDir legacy;
        const QString legacyFile = legacy.filePath("legacy.db");
        {
            SqliteConnection raw;
            raw.open(legacyFile);
            runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/legacy_v2.sql"));
            // Set after the fixture has run, so the file carries old tables and no version mark.
            raw.exec("PRAGMA user_version = 0");
        }
        // Read after the block above has ended the connection, so the bytes are those of a
        // database at rest.
        const QByteArray legacyBytes = fileBytes(legacyFile);
        QCOMPARE(cli({"restore", legacyFile, bad}).status, 1);
        QCOMPARE(fileBytes(legacyFile), legacyBytes);
        QCOMPARE(QDir(legacy.path()).entryList(QDir::Files), QStringList{"legacy.db"});

        const QString newer = m_dir.filePath("newer.db");
        {
            SqliteConnection raw;
            raw.open(newer);
            // Version 99 lies far above the 8 that the program gives a new file.
            raw.exec("CREATE TABLE future(x); PRAGMA user_version = 99");
        }
        const QByteArray newerBytes = fileBytes(newer);
        QCOMPARE(cli({"restore", newer, bad}).status, 1);
        QCOMPARE(fileBytes(newer), newerBytes);
    }

    // A source without end is refused once the bound is passed instead of filling the memory.
    void endlessSourceIsRefused()
    {
        // /dev/zero delivers bytes for ever and reports no useful size, so the bound has to be
        // applied while reading, not from the file's size beforehand.
        const Run run = cli({"restore", m_dir.filePath("never.db"), "/dev/zero"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("«/dev/zero»: حجمه أكبر من الحد المسموح (1024 ميغابايت)."), qPrintable(run.err));
        QVERIFY(!QFile::exists(m_dir.filePath("never.db")));
    }

    // A copy on a read-only medium can be exported; opening it for writing names the folder.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("sideFiles");
        QTest::newRow("closed cleanly") << false;
        QTest::newRow("with the log's side files") << true;
    }
    void readOnlyFolder()
    {
        QFETCH(bool, sideFiles);
        // Each row gets its own folder, so the side files of one cannot change the file count of
        // the other.
        const QString folder = m_dir.filePath(sideFiles ? "medium-used" : "medium");
        ScratchMount mount(folder);
        if (!mount.mounted())
            QSKIP("mounting a scratch file system needs root");
        const QString file = folder + "/shop.db";
        QCOMPARE(cli({"seed-demo", file}).status, 0);
        const QString copy = m_dir.filePath("medium-copy.db");
        // QFile::copy() does not overwrite, and the row before has left its copy in the shared
        // folder.
        QFile::remove(m_dir.filePath("medium-copy.db"));
        QVERIFY(QFile::copy(file, copy));
        // The export of a writable copy is the reference for the read-only one. The copy is taken
        // before any side files appear.
        const QByteArray writable = cli({"export", copy}).out;
        if (sideFiles)
            QCOMPARE(cli({"export", file}).status, 0); // a reader leaves the log's files beside the data
        QVERIFY(mount.makeReadOnly());
        // Three files are the database with its write-ahead log and shared-memory file; one is the
        // database alone. This confirms the starting state before the export is tried.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), sideFiles ? 3 : 1);

        const Run exported = cli({"export", file});
        QCOMPARE(exported.status, 0);
        // Drops everything before the "notebooks" key, because the head of the document can differ
        // between two exports of the same rows.
        auto withoutStamp = [](QByteArray json) { return json.remove(0, json.indexOf("\"notebooks\"")); };
        QCOMPARE(withoutStamp(exported.out), withoutStamp(writable));

        const QString backup = m_dir.filePath("medium.json");
        writeFile(backup, writable);
        const Run restored = cli({"restore", file, backup});
        QCOMPARE(restored.status, 1);
        // The message has to name the folder, since it is the folder that cannot be written to.
        QVERIFY2(restored.err.contains("«" + folder + "»"), qPrintable(restored.err));
    }

    void demoDataBounds()
    {
        const QString file = m_dir.filePath("huge.db");
        // One past the limit of 1000, then a far larger number, then one that does not fit in 32
        // bits; the last must give the same message and not wrap round to a valid scale.
        for (const char *scale : {"1001", "50000000", "99999999999"}) {
            const Run huge = cli({"seed-demo", file, "--scale", scale});
            QCOMPARE(huge.status, 1);
            QCOMPARE(huge.err.trimmed(), QStringLiteral("حجم البيانات التجريبية يجب أن يكون بين 1 و1000."));
            // The scale has to be checked before the database is opened, or an empty file would
            // remain.
            QVERIFY(!QFile::exists(file));
        }

        // Two fills of one file at once: one of them finds the other's data.
        const QString shared = m_dir.filePath("shared.db");
        // Both are started before either is waited for, so that their work can overlap.
        QProcess first, second;
        first.start(QStringLiteral(VARNELO_CLI_PATH), {"seed-demo", shared});
        second.start(QStringLiteral(VARNELO_CLI_PATH), {"seed-demo", shared});
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        // A sum of 1 means one finished with 0 and the other was refused with 1; two successes
        // would give 0 and two refusals 2.
        QCOMPARE(first.exitCode() + second.exitCode(), 1);
        const QJsonObject doc = QJsonDocument::fromJson(cli({"export", shared}).out).object();
        // Fifty customers is exactly one full set: mixed fills would give more, and a half-undone
        // one fewer.
        QCOMPARE(doc.value("customers").toArray().size(), 50);
    }

    void usageErrors()
    {
        QCOMPARE(cli({}).status, 2);
        QCOMPARE(cli({"frobnicate"}).status, 2);
        // A scale of 0 counts as wrong usage and gives 2, while one above 1000 gives 1 in
        // demoDataBounds().
        QCOMPARE(cli({"seed-demo", m_dir.filePath("x.db"), "--scale", "0"}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
