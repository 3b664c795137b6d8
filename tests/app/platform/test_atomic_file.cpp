/*
 * Checks that whole, streamed and copied writes either replace their target completely or leave it
 * as it was. Most failure cases put "old content" in place, provoke an error with a size limit, a
 * throwing producer, a missing source or folder permissions, and then read the target back. Many
 * also scan the shared temporary folder for leftovers. Device nodes are the exception: they have
 * to be written in place and not replaced.
 */
#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "support/file_size_limit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace varnelo;
using varnelo::test::FileSizeLimit;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a case that
// expects no file has to test for its existence separately.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns a FileError into its message; an empty string means the write went through. Other
// exception types pass on to the caller.
QString writeError(const QString &path, const QByteArray &bytes)
{
    try {
        writeFileAtomically(path, bytes);
    } catch (const FileError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The starting content goes through writeFileAtomically itself, replacing whatever an earlier
    // row left under that name.
    QString withOldContent(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        writeFileAtomically(path, "old content");
        return path;
    }

    // Nothing but the target is left in the folder.
    void verifyNoTemporaryFiles()
    {
        // Leftovers are recognised by a dot after the target's extension: "a.json.tmp" would be
        // caught, "a.json" is not. A new case therefore needs a target ending in .json or .bin for
        // this check to mean anything.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(
                !name.contains(QLatin1String(".json.")) && !name.contains(QLatin1String(".bin.")), qPrintable(name));
    }

private Q_SLOTS:
    void writesAndReplaces()
    {
        const QString path = withOldContent("a.json");
        QCOMPARE(bytesOf(path), QByteArray("old content"));
        writeFileAtomically(path, "new");
        QCOMPARE(bytesOf(path), QByteArray("new"));
        verifyNoTemporaryFiles();
    }

    // A disk that fills up in the middle of the write: the old file stays whole.
    void fullDiskKeepsTheOldFile()
    {
        const QString path = withOldContent("full.bin");
        const QByteArray large(1 << 20, 'x');
        QString error;
        {
            // 1 MiB against a limit of 64 KiB stops the write part-way. The block ends the limit's
            // lifetime before the checks below run.
            FileSizeLimit limit(64 * 1024);
            error = writeError(path, large);
        }
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("File too large")), qPrintable(error));
        QCOMPARE(bytesOf(path), QByteArray("old content"));
        verifyNoTemporaryFiles();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "missing/x.json";
        QTest::newRow("a folder in the way") << "folder";
    }
    void refusals()
    {
        QFETCH(QString, name);
        // Gives the second row a directory where the file should go. The parent "missing" is never
        // created, which is what the first row relies on.
        QDir(m_dir.path()).mkpath("folder");
        const QString path = m_dir.filePath(name);
        const QString error = writeError(path, "bytes");
        QVERIFY2(error.startsWith(QStringLiteral("تعذرت كتابة الملف «") + QDir::toNativeSeparators(path) + "»: "),
            qPrintable(error));
    }

    // A content handed over in pieces: the producer's own failure goes through as it is and
    // leaves the old file (or none) untouched, whether it fails before the first piece or after
    // some; a failure to write is a FileWriteError.
    void streamedPieces_data()
    {
        QTest::addColumn<int>("piecesBeforeFailure"); // -1: none
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("whole, over an old file") << -1 << true;
        QTest::newRow("whole, a new file") << -1 << false;
        QTest::newRow("fails before a piece") << 0 << true;
        QTest::newRow("fails before a piece, no file") << 0 << false;
        QTest::newRow("fails after two pieces") << 2 << true;
    }
    void streamedPieces()
    {
        QFETCH(int, piecesBeforeFailure);
        QFETCH(bool, oldFile);
        const QString path = m_dir.filePath("stream.json");
        // The rows share one name, so the file of the previous row has to go before a row that
        // expects none.
        QFile::remove(path);
        if (oldFile)
            withOldContent("stream.json");
        std::optional<QString> thrown;
        try {
            streamFileAtomically(path, [&](const PieceSink &sink) {
                for (int i = 0; i < 3; ++i) {
                    // With -1 this never holds and all three pieces are written; 0 throws before
                    // the first sink call, 2 after "piece;piece;" was handed over.
                    if (i == piecesBeforeFailure)
                        throw DatabaseError(QStringLiteral("unreadable"));
                    sink(QByteArrayView("piece;"));
                }
            });
        } catch (const FileWriteError &) {
            QFAIL("a producer's failure is not a write failure");
        } catch (const DatabaseError &error) {
            thrown = error.message();
        }
        QCOMPARE(thrown.has_value(), piecesBeforeFailure >= 0);
        if (piecesBeforeFailure < 0)
            QCOMPARE(bytesOf(path), QByteArray("piece;piece;piece;"));
        else if (oldFile)
            QCOMPARE(bytesOf(path), QByteArray("old content"));
        else
            QVERIFY(!QFileInfo::exists(path));
        verifyNoTemporaryFiles();
    }

    void streamedWriteFailure()
    {
        const QString path = withOldContent("stream.bin");
        bool writeFailed = false;
        try {
            // Declared inside the try, so leaving it ends the limit before the target is read
            // back. Sixteen pieces of 16 KiB make 256 KiB, four times what is allowed.
            FileSizeLimit limit(64 * 1024);
            streamFileAtomically(path, [](const PieceSink &sink) {
                const QByteArray piece(16 * 1024, 'x');
                for (int i = 0; i < 16; ++i)
                    sink(piece);
            });
        } catch (const FileWriteError &error) {
            writeFailed = error.message().contains(QDir::toNativeSeparators(path));
        }
        QVERIFY(writeFailed);
        QCOMPARE(bytesOf(path), QByteArray("old content"));
        verifyNoTemporaryFiles();
    }

    // A device is written in place and stays a device; a full one fails.
    void devices()
    {
        const QString null = m_dir.filePath("null"), full = m_dir.filePath("full");
        // Character devices 1,3 and 1,7 are Linux's null and full devices. With nodes in the
        // test's own folder, a write that replaced its target would not touch those in /dev.
        if (QProcess::execute("mknod", {null, "c", "1", "3"}) != 0
            || QProcess::execute("mknod", {full, "c", "1", "7"}) != 0)
            QSKIP("making device nodes needs root");
        writeFileAtomically(null, "bytes");
        // Renaming a temporary file over the node would have left a regular file here.
        QVERIFY(!QFileInfo(null).isFile());
        const QString error = writeError(full, "bytes");
        QVERIFY2(error.contains("No space left on device"), qPrintable(error));
        QVERIFY(!QFileInfo(full).isFile());
        QFile::remove(null);
        QFile::remove(full);
    }

    // A folder without the right to write: the old file stays (when root can write anyway, the
    // write simply succeeds).
    void readOnlyFolder()
    {
#ifdef Q_OS_UNIX
        // Root writes into any folder whatever its permissions: as root, the check runs in a child
        // process of an unprivileged user, whom they bind.
        if (geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QFAIL("as root this check needs setpriv to run as an unprivileged user");
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Runs this same program again for this one case. The child is no longer root, so it
            // skips this branch and performs the real check below.
            child.start(setpriv,
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                    QCoreApplication::applicationFilePath(), QStringLiteral("readOnlyFolder")});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            // A skipped case also ends with exit code 0, so the PASS line is what shows that the
            // child ran the check.
            QVERIFY2(output.contains("PASS   : TestAtomicFile::readOnlyFolder()"), output.constData());
            return;
        }
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.json");
        writeFileAtomically(path, "old content");
        // Without the write right the folder's entries can still be looked up and read, but none
        // can be created or renamed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const QString error = writeError(path, "new");
        // Restored before the checks, because a failing one returns at once and the temporary
        // folder could then not be emptied.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(!error.isEmpty(), "a write into a read-only folder was reported as done");
        QVERIFY(error.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(bytesOf(path), QByteArray("old content"));
    }

    // A copy holds the original's bytes (more than one read's worth) and is dated like it,
    // replacing what stood under its name.
    void copiesKeepBytesAndTime()
    {
        const QString from = m_dir.filePath("from.bin"), to = withOldContent("to.bin");
        QByteArray bytes(3 << 20, 'a');
        // Marks the start of every 4096-byte block: block 1 gets 'b', block 25 'z', block 26 'a'
        // again. Neighbouring blocks differ, so swapping them would show.
        for (qsizetype i = 0; i < bytes.size(); i += 4096)
            bytes[i] = char('a' + (i / 4096) % 26);
        writeFileAtomically(from, bytes);
        const QDateTime saved(QDate(2025, 3, 14), QTime(9, 5, 33));
        {
            // Setting the time needs an open file, and ReadWrite keeps the existing bytes. The
            // block closes it before the copy starts.
            QFile file(from);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(saved, QFileDevice::FileModificationTime));
        }
        copyFileAtomically(from, to);
        QCOMPARE(bytesOf(to), bytes);
        QCOMPARE(QFileInfo(to).lastModified(), saved);
        QCOMPARE(bytesOf(from), bytes);
        verifyNoTemporaryFiles();
    }

    // A copy that cannot be read whole or written whole leaves its target as it was.
    void failedCopiesLeaveTheTarget_data()
    {
        QTest::addColumn<bool>("sourceMissing");
        QTest::addColumn<qint64>("sizeLimit"); // 0: none
        QTest::newRow("no source") << true << qint64(0);
        QTest::newRow("disk full half-way") << false << qint64(64 * 1024);
    }
    void failedCopiesLeaveTheTarget()
    {
        QFETCH(bool, sourceMissing);
        QFETCH(qint64, sizeLimit);
        const QString from = m_dir.filePath("source.bin"), to = withOldContent("copy.bin");
        QFile::remove(from);
        if (!sourceMissing)
            writeFileAtomically(from, QByteArray(1 << 20, 'x'));
        QString error;
        try {
            // Set only after the 1 MiB source has been written, which the limit would otherwise
            // stop as well, and gone again before the checks.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit > 0)
                limit.emplace(rlim_t(sizeLimit));
            copyFileAtomically(from, to);
        } catch (const FileError &failure) {
            error = failure.message();
        }
        // The message has to name the file at fault: the source when it cannot be read, the target
        // when it cannot be written.
        QVERIFY2(error.contains(QDir::toNativeSeparators(sourceMissing ? from : to)), qPrintable(error));
        QCOMPARE(bytesOf(to), QByteArray("old content"));
        verifyNoTemporaryFiles();
    }
};

// Provides the QCoreApplication that readOnlyFolder needs to find this program's own path.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
