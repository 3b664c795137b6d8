// The cloud snapshot's data half: the streamed export with its canonical hash and gzip, the golden
// vector of the documented canonical form, the bounded gunzip, the restore that never overwrites a
// change made meanwhile, and the local copies kept before a restore.
#include "data/backup_restore.h"
#include "data/cloud_snapshot.h"
#include "data/ledger_queries.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "support/test_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;
namespace q = varnelo::queries;

namespace {

// Aborts the whole test program when the file cannot be opened, so a missing fixture cannot pass
// for an empty document further on.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QByteArray goldenDocument()
{
    return readFile(QStringLiteral(VARNELO_TEST_FIXTURES "/cloud_hash_golden.json"));
}

// The hash the documentation gives for the golden document.
QString documentedGoldenHash()
{
    // The expected hash is read from the documentation page itself, so goldenVector() fails as
    // soon as the page and the exporter disagree. The pattern wants exactly 64 lowercase hex
    // digits between backquotes, the length of a SHA-256 in hex.
    const QString page = QString::fromUtf8(readFile(QStringLiteral(VARNELO_SOURCE_DIR "/docs/cloud-snapshot-hash.md")));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("golden: `([0-9a-f]{64})`")).match(page);
    if (!match.hasMatch())
        qFatal("docs/cloud-snapshot-hash.md gives no golden hash");
    return match.captured(1);
}

// Gives a database one customer, one notebook with a ledger line, a movement linking the two, and
// one setting. The ids returned by the first two calls feed the later ones, so the order matters.
// Tests also rely on dark_mode being "true" here.
void fill(SqliteConnection &db)
{
    const qint64 c = q::createCustomer(db, QStringLiteral("حسن"), QStringLiteral("0912"), QString());
    const qint64 n = q::createNotebook(db, QStringLiteral("دفتر"), QString(), QString());
    q::saveLedgerEntry(db, n, 1, 0, QStringLiteral("سكر"), 2, 150000, QString());
    q::linkMovement(db, n, c, QStringLiteral("SDG"), QStringLiteral("مجموع"), 1);
    q::setSetting(db, QStringLiteral("dark_mode"), QStringLiteral("true"));
}

// Dumps the tables as text rows without the revision marker, which moves with writes; two dumps
// can then be equal although writes happened in between. The filter goes by substring, so test
// data must not contain that key's name.
QStringList content(SqliteConnection &db)
{
    QStringList rows = dumpTables(db);
    rows.removeIf([](const QString &row) { return row.contains(QLatin1String("__cloud_revision")); });
    return rows;
}

// A missing row and a NULL value both give nullopt, while an empty string stays a value. The
// result can be handed to SnapshotRestore::expectedRevision as it is.
std::optional<QString> revisionOf(SqliteConnection &db)
{
    const QVariant value = db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = '__cloud_revision'"));
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

// The class has no fields: the tests build their own databases and folders as locals, so they can
// run alone or in any order.
class TestCloudSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goldenVector()
    {
        TestDatabase file;
        // The document goes through a real database before it is hashed, so the check covers
        // reading, storing and exporting together, not just the hash function.
        restoreBackup(file.db(), goldenDocument());
        const SnapshotExport exported = exportSnapshot(file.db(), SnapshotContent::CloudSafe);
        QCOMPARE(exported.hash, documentedGoldenHash());
        // The document in the gzip is the cloud copy, and the general writer agrees on its hash.
        const QByteArray document = gunzipBytes(exported.gzip, 1 << 20);
        QCOMPARE(canonicalDocumentHash(document), documentedGoldenHash());
        // Lock settings, the font's path and the cloud markers belong to one device and must not
        // travel in the cloud copy.
        QVERIFY(!document.contains("pin_lock_enabled"));
        QVERIFY(!document.contains("custom_font_path"));
        QVERIFY(!document.contains("__cloud_"));
        QVERIFY(document.contains(R"({"key":"font_family","value":"sans-serif"})"));
        // jsonBytes counts the document before compression, not the size of the gzip.
        QCOMPARE(exported.jsonBytes, document.size());
        QCOMPARE(exported.counts.customers, 1);
        QCOMPARE(exported.counts.movements, 1);
        QCOMPARE(exported.counts.notebooks, 1);
    }

    void membersSortByUtf16CodeUnits()
    {
        // U+1F600 is the surrogate pair D83D DE00, before U+E000; its UTF-8 bytes sort after.
        const QByteArray document = "{\"\xee\x80\x80\":1,\"\xf0\x9f\x98\x80\":2,\"a\":[3.0,-4,\"\\u0001\"]}";
        // By code units the order is 0061, D83D, E000, so "a" comes first and U+E000 last. Sorting
        // the UTF-8 bytes would put EE before F0 and leave the last two the other way round. The
        // array keeps its order, 3.0 is not shortened to 3 and the control character stays
        // escaped.
        const QByteArray canonical = "{\"a\":[3.0,-4,\"\\u0001\"],\"\xf0\x9f\x98\x80\":2,\"\xee\x80\x80\":1}";
        // The expected value is a plain SHA-256 over the bytes written by hand above, so it does
        // not depend on the writer being tested.
        QCOMPARE(canonicalDocumentHash(document),
            QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));
    }

    void hashFollowsTheDataOnly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("changesHash");
        QTest::newRow("a cloud marker") << "__cloud_last_hash"
                                        << "x" << false;
        QTest::newRow("the PIN lock") << "pin_lock_enabled"
                                      << "true" << false;
        QTest::newRow("the biometric lock") << "biometric_lock_enabled"
                                            << "true" << false;
        QTest::newRow("an imported font's path") << "custom_font_path"
                                                 << "/tmp/f.ttf" << false;
        // The imported name does not travel, but the fallback put in its place does. fill() writes
        // no font_family, so the hash is expected to move here; importedFontTravelsAsTheFallback()
        // covers the case where the fallback was already stored.
        QTest::newRow("an imported font's family, against the fallback") << "font_family"
                                                                         << "TobrekUserFont7" << true;
        // fill() stored "true", so this is a real change of value.
        QTest::newRow("a preference") << "dark_mode"
                                      << "false" << true;
    }
    void hashFollowsTheDataOnly()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, changesHash);
        TestDatabase file;
        fill(file.db());
        // Exported twice before the write, so that a difference found afterwards can only come
        // from the setting.
        const QString before = exportSnapshot(file.db(), SnapshotContent::CloudSafe).hash;
        QCOMPARE(exportSnapshot(file.db(), SnapshotContent::CloudSafe).hash, before); // createdAt moves
        q::setSetting(file.db(), key, value);
        QCOMPARE(exportSnapshot(file.db(), SnapshotContent::CloudSafe).hash != before, changesHash);
    }

    void importedFontTravelsAsTheFallback()
    {
        TestDatabase file;
        fill(file.db());
        q::setSetting(file.db(), QStringLiteral("font_family"), QStringLiteral("sans-serif"));
        const QString fallback = exportSnapshot(file.db(), SnapshotContent::CloudSafe).hash;
        // Only the family name differs between the two exports. Equal hashes show that the
        // imported name is replaced before hashing, not after.
        q::setSetting(file.db(), QStringLiteral("font_family"), QStringLiteral("TobrekUserFont1"));
        QCOMPARE(exportSnapshot(file.db(), SnapshotContent::CloudSafe).hash, fallback);
    }

    void hashSurvivesARestoreElsewhere()
    {
        TestDatabase here;
        fill(here.db());
        // The two lock settings test both directions: this one must not leave with the export, and
        // the one set in the target below must not outlive the restore.
        q::setSetting(here.db(), QStringLiteral("pin_lock_enabled"), QStringLiteral("true"));
        const SnapshotExport exported = exportSnapshot(here.db(), SnapshotContent::CloudSafe);
        TestDatabase there;
        q::setSetting(there.db(), QStringLiteral("biometric_lock_enabled"), QStringLiteral("true"));
        SnapshotRestore how;
        // The restore stores this value as __cloud_last_hash in the target, which the last check
        // reads back.
        how.lastHash = exported.hash;
        QCOMPARE(restoreSnapshot(there.db(), exported.gzip, how), SnapshotRestoreOutcome::Restored);
        QCOMPARE(exportSnapshot(there.db(), SnapshotContent::CloudSafe).hash, exported.hash);
        // The restore replaced every setting; the agreement with the cloud is the one given.
        QCOMPARE(
            rowsText(there.db(), QStringLiteral("SELECT value FROM app_settings WHERE key LIKE '%lock%'")), QString());
        QCOMPARE(rowsText(there.db(), QStringLiteral("SELECT value FROM app_settings WHERE key = '__cloud_last_hash'")),
            exported.hash);
    }

    void wholeCopyKeepsEveryRow()
    {
        TestDatabase file;
        fill(file.db());
        q::setSetting(file.db(), QStringLiteral("pin_lock_enabled"), QStringLiteral("true"));
        const SnapshotExport whole = exportSnapshot(file.db(), SnapshotContent::Whole);
        // A whole copy carries settings that belong to this device, so it offers no hash to
        // compare with the cloud.
        QVERIFY(whole.hash.isEmpty());
        const QByteArray document = gunzipBytes(whole.gzip, 1 << 20);
        QVERIFY(document.contains("pin_lock_enabled"));
        QVERIFY(document.contains("__cloud_revision"));
        // The revision comes along with the export, so a caller can later tell whether the data
        // moved since.
        QCOMPARE(whole.revision, revisionOf(file.db()));
    }

    void gunzipRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("limit");
        const QByteArray zeros(3 << 20, '\0');
        // 3 MiB of zeros pack into a few kilobytes. Against a limit of 1 MiB the first row must
        // therefore fail on the size of the output; a check of the packed size would let it
        // through.
        const QByteArray packed = gzipBytes(zeros);
        QTest::newRow("inflates beyond the limit") << packed << qsizetype(1 << 20);
        // From here on the limit of 4 MiB is above the 3 MiB of content, so the refusal can only
        // come from the damage to the bytes.
        QTest::newRow("cut short") << packed.left(packed.size() / 2) << qsizetype(4 << 20);
        QTest::newRow("not gzip") << QByteArray("{\"format\":1}") << qsizetype(4 << 20);
        QTest::newRow("bytes after the end") << packed + "x" << qsizetype(4 << 20);
        // Empty input is an error, not an empty document.
        QTest::newRow("empty") << QByteArray() << qsizetype(4 << 20);
    }
    void gunzipRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, limit);
        QVERIFY_THROWS_EXCEPTION(FormatError, gunzipBytes(bytes, limit));
    }

    void gzipRoundTrip()
    {
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += R"({"id":)" + QByteArray::number(i) + R"(,"item_name":"سكر","quantity":2.0},)";
        const QByteArray packed = gzipBytes(text);
        // 1F 8B are the two bytes every gzip stream starts with.
        QVERIFY(packed.startsWith("\x1f\x8b"));
        QVERIFY(packed.size() < text.size() / 3);
        // The limit is inclusive: output of exactly that many bytes passes, and only more is
        // refused.
        QCOMPARE(gunzipBytes(packed, text.size()), text); // exactly at the limit
    }

    void restoreKeepsARowTypedMeanwhile()
    {
        TestDatabase cloud;
        fill(cloud.db());
        const SnapshotExport snapshot = exportSnapshot(cloud.db(), SnapshotContent::CloudSafe);
        TestDatabase here;
        q::createCustomer(here.db(), QStringLiteral("سالم"), QString(), QString());
        // Read before the second customer is added. That write moves the revision, so the restore
        // below is given one that is out of date.
        const std::optional<QString> seen = revisionOf(here.db());
        q::createCustomer(here.db(), QStringLiteral("typed during the download"), QString(), QString());
        const QStringList before = content(here.db());
        QTemporaryDir folder;
        const LocalSnapshotCopies copies(folder.path());
        SnapshotRestore how;
        how.expectedRevision = seen;
        how.copies = &copies;
        how.now = QDateTime::currentDateTime();
        QCOMPARE(restoreSnapshot(here.db(), snapshot.gzip, how), SnapshotRestoreOutcome::LocalDataChanged);
        QCOMPARE(content(here.db()), before);
        // The refusal comes without a copy being left behind, as nothing was replaced.
        QVERIFY(copies.list().isEmpty());

        // With the current revision the same call goes through, which shows that the revision
        // alone stopped it before.
        how.expectedRevision = revisionOf(here.db());
        QCOMPARE(restoreSnapshot(here.db(), snapshot.gzip, how), SnapshotRestoreOutcome::Restored);
        QCOMPARE(exportSnapshot(here.db(), SnapshotContent::CloudSafe).hash, snapshot.hash);
        // What was replaced is kept whole and comes back.
        const QList<LocalSnapshotCopy> kept = copies.list();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].kind, LocalSnapshotCopy::Kind::BeforeRestore);
        // Both customers are counted, the one from before and the one typed during the download.
        QCOMPARE(kept[0].counts.customers, 2);
        // A default SnapshotRestore names no expected revision and no copies folder, so the way
        // back is not checked for changes and saves no further copy.
        SnapshotRestore back;
        restoreSnapshot(here.db(), readFile(kept[0].path), back);
        QStringList restored = content(here.db());
        QCOMPARE(restored, before);
    }

    void refusedSnapshotChangesNothing()
    {
        TestDatabase here;
        fill(here.db());
        const QStringList before = content(here.db());
        QTemporaryDir folder;
        const LocalSnapshotCopies copies(folder.path());
        SnapshotRestore how;
        how.copies = &copies;
        // The gzip and the JSON are both well formed; the page refers to notebook 9 while the list
        // of notebooks is empty. The refusal thus comes from the content, unlike the next one,
        // which fails at unpacking.
        const QByteArray orphanRow = R"({"format":"tobrek_accounts_backup","version":1,"notebooks":[],)"
                                     R"("notebook_pages":[{"id":1,"notebook_id":9,"page_number":1}]})";
        QVERIFY_THROWS_EXCEPTION(FormatError, restoreSnapshot(here.db(), gzipBytes(orphanRow), how));
        QVERIFY_THROWS_EXCEPTION(FormatError, restoreSnapshot(here.db(), QByteArray("not gzip"), how));
        QCOMPARE(content(here.db()), before);
        QVERIFY(copies.list().isEmpty());
    }

    void copiesKeepTheNewestFiveOfEachKind()
    {
        QTemporaryDir folder;
        // The subfolder does not exist yet, so saving has to create it.
        const LocalSnapshotCopies copies(folder.path() + QStringLiteral("/account"));
        const QDateTime start(QDate(2026, 12, 19), QTime(9, 0));
        // Seven copies a minute apart, from 0 to 360 seconds after the start. The counts and the
        // content are built from i, so a kept copy can be traced to its turn in the loop.
        for (int i = 0; i < 7; ++i)
            copies.save(gzipBytes(QByteArray::number(i)), LocalSnapshotCopy::Kind::BeforeRestore, {i, 10 * i, 100 * i},
                start.addSecs(60 * i));
        copies.save(gzipBytes("cloud"), LocalSnapshotCopy::Kind::CloudCopy, {1, 2, 3}, start.addSecs(30));
        // Shares its time with the seventh copy. Neither may overwrite the other, so the two need
        // different file names.
        copies.save(gzipBytes("same moment"), LocalSnapshotCopy::Kind::BeforeRestore, {}, start.addSecs(360));
        QFile stray(folder.path() + QStringLiteral("/account/notes.txt"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        // Passes' copies push out only their own kind: the conflict's copy of the cloud stays.
        const QList<LocalSnapshotCopy> kept = copies.list();
        QCOMPARE(kept.size(), LocalSnapshotCopies::kKept + 1);
        QCOMPARE(kept.last().kind, LocalSnapshotCopy::Kind::CloudCopy);
        // Newest first, the five kept are the two taken at 360 seconds, then those at 300, 240 and
        // 180. Index 2 is therefore the copy of i = 5, with 10 * 5 = 50 movements and the content
        // "5".
        QCOMPARE(kept[0].takenAt, start.addSecs(360));
        QCOMPARE(kept[2].takenAt, start.addSecs(300));
        QCOMPARE(kept[2].counts.movements, 50);
        QCOMPARE(gunzipBytes(readFile(kept[2].path), 100), QByteArray("5"));
        QCOMPARE(kept[4].takenAt, start.addSecs(180));
        // A file that is not a copy is neither listed nor deleted when old copies are cleared.
        QVERIFY(QFile::exists(stray.fileName()));

        // A clock set back makes the newest copy look the oldest: it is kept all the same.
        const LocalSnapshotCopy late
            = copies.save(gzipBytes("late"), LocalSnapshotCopy::Kind::BeforeRestore, {}, start.addDays(-1));
        // Clearing by time alone would delete the copy just saved. It must stay, and since the
        // total does not grow, another one makes room for it.
        QVERIFY(QFile::exists(late.path));
        QCOMPARE(copies.list().size(), LocalSnapshotCopies::kKept + 1);
    }

    void anEmptyFileLeavesNoCopy()
    {
        TestDatabase cloud;
        fill(cloud.db());
        const SnapshotExport snapshot = exportSnapshot(cloud.db(), SnapshotContent::CloudSafe);
        TestDatabase empty;
        QTemporaryDir folder;
        const LocalSnapshotCopies copies(folder.path());
        SnapshotRestore how;
        how.copies = &copies;
        QCOMPARE(restoreSnapshot(empty.db(), snapshot.gzip, how), SnapshotRestoreOutcome::Restored);
        // The target had no data to lose, so the restore succeeds without saving anything,
        // although a folder was given.
        QVERIFY(copies.list().isEmpty());
    }

    void countsOfADocument()
    {
        // The rows are counted from the JSON bytes alone, with no database involved.
        const SnapshotCounts counts = countDocumentRows(goldenDocument());
        QCOMPARE(counts.customers, 1);
        QCOMPARE(counts.movements, 1);
        QCOMPARE(counts.notebooks, 1);
    }
};

QTEST_GUILESS_MAIN(TestCloudSnapshot)
#include "test_cloud_snapshot.moc"
