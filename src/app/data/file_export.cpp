#include "data/file_export.h"

#include "data/cloud_snapshot.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace varnelo {

namespace {

// A reader of a file in write-ahead-log mode needs its shared-memory file, which it cannot make in
// a folder it may not write. Such a file with no log and no journal beside it cannot change under
// us and holds no unfinished change, so it is read as immutable. A journal left by a program that
// stopped in the middle of a change can only be rolled back by a writer: such a copy is refused.
void openForReading(SqliteConnection &db, const QString &path)
{
    db.open(path, SqliteConnection::Access::ReadOnly);
    try {
        db.userVersion(); // the first read is where a missing shared-memory file shows
    } catch (const DatabaseError &) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (folder.isWritable())
            throw;
        for (const char *side : {"-wal", "-journal"}) {
            if (QFile::exists(path + QLatin1String(side)))
                throw DatabaseError(
                    QStringLiteral("ملف البيانات «%1» فيه تغيير لم يكتمل، والمجلد «%2» للقراءة فقط؛ "
                                   "انسخ الملف مع ملفاته الجانبية إلى مجلد يمكن الكتابة فيه ثم أعد المحاولة.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder.absoluteFilePath())));
        }
        db.open(path, SqliteConnection::Access::Immutable);
    }
}

void copyInto(SqliteConnection &from, SqliteConnection &to)
{
    sqlite3_backup *copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!copy)
        throw DatabaseError(QStringLiteral("خطأ في قاعدة البيانات: ") + QString::fromUtf8(sqlite3_errmsg(to.handle())));
    const int stepped = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE)
        throw DatabaseError(
            QStringLiteral("خطأ في قاعدة البيانات: ") + QString::fromUtf8(sqlite3_errstr(stepped)), stepped);
}

// Runs `read` over the file, or over an upgraded copy in memory when the file is older than the
// document's tables: version 7 differs only by the kept balances, which no export reads.
template <typename Read> auto readDatabaseFile(const QString &path, Read read)
{
    if (!QFileInfo(path).isFile())
        throw FileError(QStringLiteral("لا يوجد ملف بيانات في «%1».").arg(QDir::toNativeSeparators(path)));
    SqliteConnection file;
    openForReading(file, path);
    const int version = file.userVersion();
    if (version == kSchemaVersion || version == 7)
        return read(file);

    SqliteConnection memory;
    memory.open(QStringLiteral(":memory:"));
    copyInto(file, memory);
    file.close();
    prepareDatabase(memory);
    return read(memory);
}

} // namespace

BackupDocument exportDatabaseFile(const QString &path)
{
    return readDatabaseFile(path, [](SqliteConnection &db) { return readBackupDocument(db); });
}

qint64 exportDatabaseFileTo(const QString &path, const std::function<void(std::string_view)> &write)
{
    return readDatabaseFile(path, [&](SqliteConnection &db) { return writeBackupDocument(db, write); });
}

} // namespace varnelo
