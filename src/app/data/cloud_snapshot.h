#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace varnelo {

class SqliteConnection;

// What a snapshot leaves out. The cloud copy travels to other computers: without the cloud
// markers, this computer's lock switches and the path of a font imported here (whose family
// travels as "sans-serif"). A local copy keeps every row.
enum class SnapshotContent { CloudSafe, Whole };

struct SnapshotCounts {
    qint64 customers = 0;
    qint64 movements = 0;
    qint64 notebooks = 0;
};

// One export of the database: the gzip (level 6) of the backup document's UTF-8 JSON and, for
// the cloud copy, the content hash of that document (SHA-256 of its canonical form, see
// docs/cloud-snapshot-hash.md), both taken from one read snapshot together with the revision
// marker of that moment.
struct SnapshotExport {
    QByteArray gzip;
    QString hash; // 64 lower-case hex digits; empty for a Whole export
    std::optional<QString> revision; // __cloud_revision in the same snapshot
    qint64 jsonBytes = 0;
    SnapshotCounts counts;
};

// Streams every table once into the gzip and, for a CloudSafe export, once more (within the same
// read transaction, in the canonical order of members) into the hash: memory stays bounded by the
// compressed size, never the document's.
SnapshotExport exportSnapshot(SqliteConnection &db, SnapshotContent content);

// Writes the backup document of the whole database (every row, as readBackupDocument(...).toJson()
// gives it) from one read snapshot, handing it to `write` in pieces of about 1 MiB as it is
// made; gives the number of bytes written. An exception of `write` ends the export.
qint64 writeBackupDocument(SqliteConnection &db, const std::function<void(std::string_view)> &write);

// The content hash of a backup document given as JSON text, by the same canonical form, through
// a general JSON reader: the golden vectors and the tests compare the streamed hash with it.
QString canonicalDocumentHash(const QByteArray &documentJson);

// gzip (level 6) and its inverse. The inflated text is bounded by `limit`: a larger one is
// refused with a FormatError without inflating further, as is anything that is not one gzip
// stream.
QByteArray gzipBytes(const QByteArray &bytes);
QByteArray gunzipBytes(const QByteArray &gzip, qsizetype limit);

// The backup document of a snapshot file's gzip, inflated within the restore's size limit.
QByteArray snapshotDocument(const QByteArray &gzip);

// A copy of local data kept in a folder of its own: the gzip of a backup document, named by the
// time it was taken, what it is and what it holds, so that listing needs no reading.
struct LocalSnapshotCopy {
    // Kept before a pass restored the cloud's data; the cloud's data kept when this computer's
    // replaced it (a conflict's end); this computer's data kept when the cloud's replaced it (the
    // other end). Each kind keeps its own newest copies, so passes never push out a conflict's.
    enum class Kind { BeforeRestore, CloudCopy, BeforeChoice };
    QString path;
    QDateTime takenAt; // local time
    Kind kind = Kind::BeforeRestore;
    qint64 bytes = 0;
    SnapshotCounts counts;
};

class LocalSnapshotCopies {
public:
    static constexpr int kKept = 5;
    explicit LocalSnapshotCopies(QString folder) : m_folder(std::move(folder)) { }
    const QString &folder() const { return m_folder; }

    // Writes the copy whole (temporary file, flushed, renamed) and then removes all but the
    // newest kKept of its kind, never the one just written (a clock set back would otherwise make
    // it the oldest). Names carry the time in UTC. A failed write leaves the folder as it was and
    // throws a FileError.
    LocalSnapshotCopy save(const QByteArray &gzip, LocalSnapshotCopy::Kind kind, const SnapshotCounts &counts,
        const QDateTime &takenAt) const;
    // Newest first; files of other names are left alone and not listed.
    QList<LocalSnapshotCopy> list() const;

private:
    QString m_folder;
};

// What a restore over local data found.
enum class SnapshotRestoreOutcome { Restored, LocalDataChanged };

struct SnapshotRestore {
    // The restore goes ahead only while __cloud_revision is still this (checked inside the
    // restore's transaction, so a row typed meanwhile is never overwritten); none: whatever it is.
    std::optional<std::optional<QString>> expectedRevision;
    // __cloud_last_hash after the restore, in the same transaction; none keeps the one before.
    std::optional<QString> lastHash;
    // Where the current content is kept first (a Whole export), as `copyKind`; none keeps no
    // copy, and neither does a file without customers, movements or notebooks.
    const LocalSnapshotCopies *copies = nullptr;
    LocalSnapshotCopy::Kind copyKind = LocalSnapshotCopy::Kind::BeforeRestore;
    QDateTime now;
};

// Replaces the database's content with the snapshot document `gzip`. The document goes through
// the checked restore: a refused one changes nothing.
SnapshotRestoreOutcome restoreSnapshot(SqliteConnection &db, const QByteArray &gzip, const SnapshotRestore &how);

// The customers, movements and notebooks a backup document holds, archived ones included.
SnapshotCounts countDocumentRows(const QByteArray &documentJson);

} // namespace varnelo
