/*
 * Turns the database into a gzip-compressed JSON backup document and back, hashes its content and
 * keeps local copies as files. Writers append to a sink's public buffer and call drainIfFull
 * between rows, so one table writer serves compression, hashing and piecewise output alike. An
 * export makes the document pass and, for a cloud copy, a second pass in canonical order inside
 * one read transaction, then finishes the sinks. A restore inflates and checks the document, keeps
 * a copy of the local data if asked, and replaces the content in a write transaction that first
 * compares the revision marker.
 */
#include "data/cloud_snapshot.h"

#include "data/backup_check.h"
#include "data/backup_document.h"
#include "data/backup_restore.h"
#include "data/backup_rules.h"
#include "data/backup_stream.h"
#include "data/ledger_queries.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "platform/atomic_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <deque>
#include <libdeflate.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zlib.h>

namespace varnelo {

namespace {

constexpr int kGzipLevel = 6;
// Room the sinks reserve beyond their threshold, because a row is finished before the buffer is
// tested; a longer row merely makes the string grow. gunzipBytes takes it as its first output
// size.
constexpr std::size_t kChunk = 256 * 1024;
const QString kSettingsTable = QStringLiteral("app_settings");

// Settings of this computer only: they never travel in the cloud copy.
bool staysOnThisComputer(std::string_view key)
{
    // The prefix covers __cloud_revision and __cloud_last_hash. The canonical pass drops them as
    // well, so a new marker alone does not change the content hash.
    return key.starts_with("__cloud_") || key == "biometric_lock_enabled" || key == "pin_lock_enabled"
        || key == "custom_font_path";
}

// A font imported on this computer is not on the others.
constexpr std::string_view kImportedFontPrefix = "TobrekUserFont";
constexpr std::string_view kFallbackFontFamily = "sans-serif";

void appendInteger(std::string &out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator; result.ptr marks the end.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Compresses what is written to it into gzip held in memory: the text is cut into chunks of
// kGzipChunk bytes, each compressed on the thread pool as a gzip member of its own (a gzip file may
// hold several; every reader inflates them as one text), so the compression runs beside the
// reading of the database. At most kChunksInFlight chunks wait, which bounds the memory.
class GzipSink {
public:
    static constexpr std::size_t kGzipChunk = 4 * 1024 * 1024;
    static constexpr int kChunksInFlight = 3;

    GzipSink() { buffer.reserve(kGzipChunk + kChunk); }
    // An exception can end an export while chunks are still queued; waiting here lets no task
    // outlive the sink.
    ~GzipSink()
    {
        for (QFuture<QByteArray> &pending : m_pending)
            pending.waitForFinished();
    }
    GzipSink(const GzipSink &) = delete;
    GzipSink &operator=(const GzipSink &) = delete;

    std::string buffer; // filled by the writer, handed on here

    // writeTable calls this after a whole row, so a chunk may exceed kGzipChunk by the length of
    // its last row.
    void drainIfFull()
    {
        if (buffer.size() >= kGzipChunk)
            submit();
    }
    QByteArray finish()
    {
        // A text that ends exactly on a chunk boundary leaves the buffer empty and gets no extra
        // member: 8 MiB through gzipBytes makes two members, not three.
        if (!buffer.empty() || (m_pending.empty() && m_out.isEmpty()))
            submit(); // an empty text is one empty member
        while (!m_pending.empty())
            collect();
        return std::move(m_out);
    }
    // Uncompressed bytes handed to the pool so far. What still waits in the buffer is not counted,
    // so a caller who wants the total adds buffer.size().
    qint64 written() const { return m_written; }

private:
    // Empty when it failed (a gzip member is never empty): exceptions do not cross the pool.
    static QByteArray compress(const std::string &text)
    {
        // A libdeflate compressor must not be used by two threads at once, so each pool thread has
        // its own and reuses it for later chunks.
        thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
            libdeflate_alloc_compressor(kGzipLevel), libdeflate_free_compressor);
        if (!compressor)
            return {};
        // The bound is the worst case for this text length, so the output fits even when the text
        // does not compress.
        QByteArray out(qsizetype(libdeflate_gzip_compress_bound(compressor.get(), text.size())), Qt::Uninitialized);
        const std::size_t size
            = libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(), std::size_t(out.size()));
        // libdeflate reports failure as size 0, which leaves the array empty; collect takes that
        // as the sign of failure.
        out.truncate(qsizetype(size));
        return out;
    }
    void submit()
    {
        m_written += qint64(buffer.size());
        // The task shares ownership of the text, so copying the lambda does not copy megabytes and
        // the text lives until it is compressed.
        auto text = std::make_shared<std::string>(std::move(buffer));
        // A moved-from string has unspecified content and its storage has gone with the text, so
        // the buffer starts afresh.
        buffer = std::string();
        buffer.reserve(kGzipChunk + kChunk);
        m_pending.push_back(QtConcurrent::run([text] { return compress(*text); }));
        // Slows the writer to the pace of the compression: once a fourth chunk is queued, the
        // writer waits for the oldest.
        while (int(m_pending.size()) > kChunksInFlight)
            collect();
    }
    void collect()
    {
        // Takes the oldest chunk even if a later one is ready, since the members must follow each
        // other in the order of the text.
        QFuture<QByteArray> first = std::move(m_pending.front());
        m_pending.pop_front();
        const QByteArray member = first.result();
        // Thrown on the writer's thread, from drainIfFull or finish, and so it ends the export
        // there.
        if (member.isEmpty())
            throw FormatError(QStringLiteral("تعذر ضغط النسخة."));
        m_out.append(member);
    }

    std::deque<QFuture<QByteArray>> m_pending;
    QByteArray m_out;
    qint64 m_written = 0;
};

// SHA-256 of what is written to it. The hash runs on a thread of its own, chunk after chunk in
// order, beside the writer; at most kChunksInFlight chunks wait.
class HashSink {
public:
    static constexpr std::size_t kHashChunk = 2 * 1024 * 1024;
    static constexpr int kChunksInFlight = 3;

    HashSink()
    {
        m_pool.setMaxThreadCount(1); // one thread: the chunks reach the hash in their order
        buffer.reserve(kHashChunk + kChunk);
    }
    // The tasks reach m_hash through this, so they must be over before the members are destroyed,
    // also when an exception skipped finish.
    ~HashSink() { m_pool.waitForDone(); }
    HashSink(const HashSink &) = delete;
    HashSink &operator=(const HashSink &) = delete;

    std::string buffer;
    void drainIfFull()
    {
        if (buffer.size() >= kHashChunk)
            submit();
    }
    QString finish()
    {
        // Hands over the remainder; an empty one adds nothing to the hash.
        submit();
        // The digest may be read only after the last chunk has been added, and this wait is what
        // lets m_hash do without a lock.
        m_pool.waitForDone();
        return QString::fromLatin1(m_hash.result().toHex());
    }

private:
    void submit()
    {
        auto text = std::make_shared<std::string>(std::move(buffer));
        buffer = std::string();
        buffer.reserve(kHashChunk + kChunk);
        m_pending.push_back(QtConcurrent::run(
            &m_pool, [this, text] { m_hash.addData(QByteArrayView(text->data(), qsizetype(text->size()))); }));
        // The pool works in order, so the front task is the next to end; waiting for it bounds the
        // text held in memory.
        while (int(m_pending.size()) > kChunksInFlight) {
            m_pending.front().waitForFinished();
            m_pending.pop_front();
        }
    }

    // Declared before the pool, and therefore destroyed after it. Between submit and finish only
    // the pool's thread touches it.
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QThreadPool m_pool;
    std::deque<QFuture<void>> m_pending;
};

// The order of members in the canonical form: by UTF-16 code units, as QString compares.
bool canonicalLess(std::string_view a, std::string_view b)
{
    // Comparing the UTF-8 bytes would give another order above U+FFFF: U+1F600 begins with the
    // unit D83D and sorts before U+FF01, while its first byte F0 sorts after EF.
    return QString::fromUtf8(a.data(), qsizetype(a.size())) < QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void appendCell(std::string &out, SqliteStatement &stmt, int column)
{
    // Goes by the type stored in this cell, since SQLite can hold different types in one column.
    // Text and blobs both take the default branch and become strings.
    switch (stmt.columnType(column)) {
    case SQLITE_INTEGER: appendInteger(out, stmt.intValue(column)); break;
    case SQLITE_FLOAT: appendJsonReal(out, stmt.doubleValue(column)); break;
    case SQLITE_NULL: out.append("null"); break;
    default: appendJsonString(out, stmt.utf8Value(column)); break;
    }
}

// One table read row by row. `order` lists the columns in the order they are written.
struct TableReader {
    SqliteStatement stmt;
    // Indexed by column number, as are the entries of every `order`.
    std::vector<std::string> names;
    int keyColumn = -1; // app_settings only
    int valueColumn = -1;

    // A table name cannot be a bound parameter, so it is quoted into the statement. SELECT * takes
    // the columns in the table's own order, and a column added to the schema is exported without a
    // change here.
    TableReader(SqliteConnection &db, const QString &table)
        : stmt(db.prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table)))
    {
        for (int c = 0; c < stmt.columnCount(); ++c)
            names.push_back(stmt.columnName(c).toStdString());
        // Looks up the two columns once instead of for each row. For other tables both stay -1,
        // which settingsRowFate reads as "keep every row".
        if (table == kSettingsTable) {
            for (int c = 0; c < int(names.size()); ++c) {
                if (names[std::size_t(c)] == "key")
                    keyColumn = c;
                else if (names[std::size_t(c)] == "value")
                    valueColumn = c;
            }
        }
    }

    // Quoted member names with their separators ("{\"id\":", ",\"name\":"), in `order`.
    std::vector<std::string> memberPrefixes(const std::vector<int> &order) const
    {
        // Built once per table because they are the same for each row. With the names id and name
        // and the order 1, 0 they are {"name": and ,"id":.
        std::vector<std::string> prefixes;
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::string prefix(i == 0 ? "{" : ",");
            appendJsonString(prefix, names[std::size_t(order[i])]);
            prefix.push_back(':');
            prefixes.push_back(std::move(prefix));
        }
        return prefixes;
    }
};

// FontReplaced keeps the row and its key, and changes only what is written as its value.
enum class RowFate { Kept, Dropped, FontReplaced };

// The statement must stand on a row. The document and the canonical pass both ask here, so the
// hash covers just the rows and values that travel.
RowFate settingsRowFate(const TableReader &reader, SnapshotContent content)
{
    if (content == SnapshotContent::Whole || reader.keyColumn < 0)
        return RowFate::Kept;
    // The names compared below are text, so a key of another type cannot match one.
    if (reader.stmt.columnType(reader.keyColumn) != SQLITE_TEXT)
        return RowFate::Kept;
    const std::string_view key = reader.stmt.utf8Value(reader.keyColumn);
    if (staysOnThisComputer(key))
        return RowFate::Dropped;
    // custom_font_path is dropped from the same copy, so the family name would refer to a font the
    // other computer lacks.
    if (key == "font_family" && reader.valueColumn >= 0 && reader.stmt.columnType(reader.valueColumn) == SQLITE_TEXT
        && reader.stmt.utf8Value(reader.valueColumn).starts_with(kImportedFontPrefix))
        return RowFate::FontReplaced;
    return RowFate::Kept;
}

// Writes the rows of one table as a JSON array, members in `order`; returns the rows written.
template <typename Sink>
qint64 writeTable(Sink &sink, TableReader &reader, const std::vector<int> &order, SnapshotContent content)
{
    const std::vector<std::string> prefixes = reader.memberPrefixes(order);
    // Stays valid across drainIfFull: submit moves the content away and assigns to the same string
    // object.
    std::string &out = sink.buffer;
    out.push_back('[');
    qint64 rows = 0;
    // Rewinds the statement, so that the scan starts at the first row.
    reader.stmt.reset();
    while (reader.stmt.step()) {
        const RowFate fate = settingsRowFate(reader, content);
        // Skipped before the count and the comma: with the second of three rows dropped, the array
        // holds two objects with one comma between them, and 2 is returned.
        if (fate == RowFate::Dropped)
            continue;
        if (rows++ > 0)
            out.push_back(',');
        for (std::size_t i = 0; i < order.size(); ++i) {
            out.append(prefixes[i]);
            const int column = order[i];
            if (fate == RowFate::FontReplaced && column == reader.valueColumn)
                appendJsonString(out, kFallbackFontFamily);
            else
                appendCell(out, reader.stmt, column);
        }
        // The first prefix opens the object, so without columns nothing has opened it and both
        // braces are written here.
        out.append(order.empty() ? "{}" : "}");
        sink.drainIfFull();
    }
    out.push_back(']');
    return rows;
}

std::vector<int> documentOrder(const TableReader &reader)
{
    std::vector<int> order(reader.names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    return order;
}

std::vector<int> canonicalOrder(const TableReader &reader)
{
    // Sorts column numbers, not names, so that each cell can still be fetched by its number. The
    // columns id, name, archived give 2, 0, 1.
    std::vector<int> order = documentOrder(reader);
    std::sort(order.begin(), order.end(),
        [&](int a, int b) { return canonicalLess(reader.names[std::size_t(a)], reader.names[std::size_t(b)]); });
    return order;
}

// The canonical form of a whole document: the table members and "format" and "version" by name,
// createdAt left out.
void writeCanonical(HashSink &hash, SqliteConnection &db, SnapshotContent content)
{
    // Sorted together with the table names: format comes after financial_transactions, and version
    // after notebooks. The bytes must equal those canonicalDocumentHash makes from the finished
    // document, or the two hashes part.
    std::vector<std::string> members{"format", "version"};
    for (const QString &table : businessAndSettingsTables())
        members.push_back(table.toStdString());
    std::sort(members.begin(), members.end(), canonicalLess);
    std::string &out = hash.buffer;
    for (std::size_t i = 0; i < members.size(); ++i) {
        out.push_back(i == 0 ? '{' : ',');
        appendJsonString(out, members[i]);
        out.push_back(':');
        if (members[i] == "format") {
            appendJsonString(out, kBackupFormat);
        } else if (members[i] == "version") {
            // The same number stands in writeDocument; a new version has to be set in both.
            out.push_back('1');
        } else {
            // Reads the table a second time, because the document pass has its columns in another
            // order. The caller's transaction makes both passes see the same rows.
            TableReader reader(db, QString::fromStdString(members[i]));
            writeTable(hash, reader, canonicalOrder(reader), content);
        }
        hash.drainIfFull();
    }
    out.push_back('}');
}

// A JSON value in canonical form, for documents read back from text.
void writeCanonicalValue(std::string &out, const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        // The views point into the keys of `value`, which is not changed while they are in use.
        std::vector<std::string_view> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end(), canonicalLess);
        out.push_back('{');
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            appendJsonString(out, keys[i]);
            out.push_back(':');
            writeCanonicalValue(out, value.at(std::string(keys[i])));
        }
        out.push_back('}');
        break;
    }
    case nlohmann::json::value_t::array:
        out.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            writeCanonicalValue(out, value[i]);
        }
        out.push_back(']');
        break;
    case nlohmann::json::value_t::string: appendJsonString(out, value.get_ref<const std::string &>()); break;
    case nlohmann::json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); break;
    // The parser gives non-negative integers this type. Above 9223372036854775807 they would turn
    // negative in appendInteger, so they are printed as unsigned; the digits of smaller ones are
    // the same either way.
    case nlohmann::json::value_t::number_unsigned: {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
        out.append(buffer, result.ptr);
        break;
    }
    // Uses the same routine as appendCell, so a real number is spelled alike in the streamed and
    // the parsed form.
    case nlohmann::json::value_t::number_float: appendJsonReal(out, value.get<double>()); break;
    case nlohmann::json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); break;
    default: out.append("null"); break;
    }
}

// These words become part of file names. copyNamePattern and copyKindOf must know each of them, or
// list would skip the file or give it another kind.
QString copyKindWord(LocalSnapshotCopy::Kind kind)
{
    switch (kind) {
    case LocalSnapshotCopy::Kind::CloudCopy: return QStringLiteral("cloud");
    case LocalSnapshotCopy::Kind::BeforeChoice: return QStringLiteral("before-choice");
    case LocalSnapshotCopy::Kind::BeforeRestore: break;
    }
    return QStringLiteral("before-restore");
}

LocalSnapshotCopy::Kind copyKindOf(const QString &word)
{
    if (word == QLatin1String("cloud"))
        return LocalSnapshotCopy::Kind::CloudCopy;
    if (word == QLatin1String("before-choice"))
        return LocalSnapshotCopy::Kind::BeforeChoice;
    // The pattern admits three words, so what remains here is before-restore.
    return LocalSnapshotCopy::Kind::BeforeRestore;
}

// Runs from year to millisecond in fixed widths, so names sort by time, and it has no colon, which
// Windows does not allow in file names.
const QString kCopyTimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz");

const QRegularExpression &copyNamePattern()
{
    // Captures the time, the kind and the three counts as groups 1 to 5. The optional number after
    // Z is not captured, so it does not shift them: Z_2-cloud-c12-m340-n3 still gives cloud, 12,
    // 340 and 3.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^varnelo-copy-(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3})Z(?:_\d+)?-(cloud|before-restore|before-choice)-c(\d+)-m(\d+)-n(\d+)\.json\.gz$)"));
    return pattern;
}

// The backup document: format, version, creation time and the seven tables in their order.
template <typename Sink> SnapshotCounts writeDocument(Sink &sink, SqliteConnection &db, SnapshotContent content)
{
    SnapshotCounts counts;
    std::string &out = sink.buffer;
    out.append("{\"format\":");
    appendJsonString(out, kBackupFormat);
    out.append(",\"version\":1,\"createdAt\":");
    // Differs between exports of the same data, which is why the canonical form omits it.
    appendJsonString(out, db.nowText().toStdString());
    for (const QString &table : businessAndSettingsTables()) {
        out.push_back(',');
        appendJsonString(out, table.toStdString());
        out.push_back(':');
        TableReader reader(db, table);
        const qint64 rows = writeTable(sink, reader, documentOrder(reader), content);
        // The counts are those of the rows just written, so they agree with the document without a
        // query of their own.
        if (table == QLatin1String("customers"))
            counts.customers = rows;
        else if (table == QLatin1String("financial_transactions"))
            counts.movements = rows;
        else if (table == QLatin1String("notebooks"))
            counts.notebooks = rows;
    }
    out.push_back('}');
    return counts;
}

// Hands what is written to it on in pieces of about kPiece bytes, so that a document of any size
// passes through a bounded buffer.
class WriterSink {
public:
    static constexpr std::size_t kPiece = 1024 * 1024;

    // Keeps a reference to the callback, which must therefore outlive the sink.
    explicit WriterSink(const std::function<void(std::string_view)> &write) : m_write(write)
    {
        buffer.reserve(kPiece + kChunk);
    }
    std::string buffer;
    void drainIfFull()
    {
        if (buffer.size() >= kPiece)
            hand();
    }
    // Must be called to hand over the last piece; the sink does not do so when destroyed.
    qint64 finish()
    {
        hand();
        return m_written;
    }

private:
    void hand()
    {
        if (buffer.empty())
            return;
        // The callback may use the view only during the call, as the buffer is cleared right
        // after. If it throws, the piece is not counted.
        m_write(buffer);
        m_written += qint64(buffer.size());
        // Keeps the capacity, so the next piece needs no new allocation.
        buffer.clear();
    }
    const std::function<void(std::string_view)> &m_write;
    qint64 m_written = 0;
};

} // namespace

SnapshotExport exportSnapshot(SqliteConnection &db, SnapshotContent content)
{
    SnapshotExport result;
    GzipSink gzip;
    // A Whole export holds rows that belong to this computer alone, so it gets no content hash.
    std::optional<HashSink> hash;
    if (content == SnapshotContent::CloudSafe)
        hash.emplace();
    // One read transaction: the document, its hash and the revision all describe one moment.
    db.transaction(
        [&] {
            const QVariant revision
                = db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = '__cloud_revision'"));
            // A missing or null marker leaves the revision unset, which is distinct from an empty
            // text.
            if (revision.isValid() && !revision.isNull())
                result.revision = revision.toString();
            result.counts = writeDocument(gzip, db, content);
            if (hash)
                writeCanonical(*hash, db, content);
        },
        SqliteConnection::Lock::Read);
    // The last part has not been submitted yet: of a 9 MiB document about 8 MiB are counted by
    // written() and the rest is in the buffer.
    result.jsonBytes = gzip.written() + qint64(gzip.buffer.size());
    // Finishing after the transaction means that the wait for the last chunks does not hold the
    // read lock.
    result.gzip = gzip.finish();
    if (hash)
        result.hash = hash->finish();
    return result;
}

qint64 writeBackupDocument(SqliteConnection &db, const std::function<void(std::string_view)> &write)
{
    WriterSink sink(write);
    // The callback runs inside this read transaction for all pieces but those finish hands over,
    // so a slow one keeps the transaction open longer.
    db.transaction([&] { writeDocument(sink, db, SnapshotContent::Whole); }, SqliteConnection::Lock::Read);
    return sink.finish();
}

QString canonicalDocumentHash(const QByteArray &documentJson)
{
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(documentJson.constBegin(), documentJson.constEnd());
    } catch (const nlohmann::json::exception &error) {
        throw FormatError(QStringLiteral("النسخة ليست JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    // Any other JSON value is hashed as it stands.
    if (document.is_object()) {
        document.erase("createdAt");
        const auto settings = document.find("app_settings");
        if (settings != document.end() && settings->is_array()) {
            nlohmann::json kept = nlohmann::json::array();
            for (auto &row : *settings) {
                // Only the __cloud_ rows are left out here. Lock switches or a font path in the
                // text do count, so the result equals the streamed hash for a CloudSafe document,
                // not for a Whole one with such rows.
                const bool cloudKey = row.is_object() && row.contains("key") && row["key"].is_string()
                    && row["key"].get_ref<const std::string &>().starts_with("__cloud_");
                if (!cloudKey)
                    kept.push_back(std::move(row));
            }
            *settings = std::move(kept);
        }
    }
    // Held in memory in full, unlike the streamed form.
    std::string canonical;
    writeCanonicalValue(canonical, document);
    return QString::fromLatin1(QCryptographicHash::hash(
        QByteArrayView(canonical.data(), qsizetype(canonical.size())), QCryptographicHash::Sha256)
                                   .toHex());
}

QByteArray gzipBytes(const QByteArray &bytes)
{
    GzipSink sink;
    // Each full step reaches the threshold exactly and is submitted at once, so 10 MiB become
    // members of 4, 4 and 2 MiB. Empty input skips the loop and yields one empty member.
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(GzipSink::kGzipChunk)) {
        const qsizetype size = std::min<qsizetype>(qsizetype(GzipSink::kGzipChunk), bytes.size() - at);
        sink.buffer.append(bytes.constData() + at, std::size_t(size));
        sink.drainIfFull();
    }
    return sink.finish();
}

QByteArray gunzipBytes(const QByteArray &gzip, qsizetype limit)
{
    z_stream stream{};
    // 15 is the largest window, and the added 16 makes zlib accept only the gzip wrapper.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw FormatError(QStringLiteral("تعذر تجهيز فك ضغط النسخة."));
    // Frees zlib's state on each way out, the exceptions included.
    struct End {
        z_stream &stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};
    // zlib declares the input pointer without const, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.constData()));
    stream.avail_in = uInt(gzip.size());
    QByteArray out;
    qsizetype used = 0;
    int result = Z_OK;
    for (;;) {
        if (result == Z_STREAM_END) {
            // One member ends; another may follow (snapshots are written in chunks).
            if (stream.avail_in == 0)
                break;
            // Each gzip member begins with the bytes 1f 8b; anything else after a finished member
            // is refused.
            if (stream.avail_in < 2 || stream.next_in[0] != 0x1f || stream.next_in[1] != 0x8b)
                throw FormatError(QStringLiteral("ملف النسخة المضغوط فيه بيانات زائدة بعد نهايته."));
            // Prepares for the next member with the same window settings. The input position is
            // untouched, so reading goes on where the last member ended.
            inflateReset(&stream);
        }
        // Grows once less than 64 KiB is free. The size doubles from 256 KiB to 512 KiB and 1 MiB,
        // which keeps the copying low for large texts.
        if (out.size() - used < qsizetype(kChunk / 4)) {
            if (out.size() >= limit)
                throw FormatError(
                    QStringLiteral("النسخة بعد فك ضغطها أكبر من %1 ميغابايت.").arg(limit / (1024 * 1024)));
            out.resize(std::min<qsizetype>(limit + 1, std::max<qsizetype>(out.size() * 2, qsizetype(kChunk))));
        }
        // Set anew in each round, because resize may have moved the array.
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        stream.avail_out = uInt(out.size() - used);
        const uInt before = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        used += qsizetype(before - stream.avail_out);
        if (used > limit)
            throw FormatError(QStringLiteral("النسخة بعد فك ضغطها أكبر من %1 ميغابايت.").arg(limit / (1024 * 1024)));
        // Z_BUF_ERROR means no progress was possible. With the input used up the stream is cut
        // short, which also refuses an empty input; with input left, the loop goes on.
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            throw FormatError(QStringLiteral("ملف النسخة المضغوط ناقص."));
        // inflate compares the checksum and length in each member's trailer, so damaged content
        // ends here too.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw FormatError(QStringLiteral("ملف النسخة ليس ملف gzip سليمًا."));
    }
    out.resize(used);
    return out;
}

QByteArray snapshotDocument(const QByteArray &gzip)
{
    return gunzipBytes(gzip, backup::kMaxBackupBytes);
}

LocalSnapshotCopy LocalSnapshotCopies::save(
    const QByteArray &gzip, LocalSnapshotCopy::Kind kind, const SnapshotCounts &counts, const QDateTime &takenAt) const
{
    if (!QDir().mkpath(m_folder))
        throw FileError(QStringLiteral("تعذر إنشاء مجلد النسخ المحلية: %1").arg(QDir::toNativeSeparators(m_folder)));
    const QString stamp = takenAt.toUTC().toString(kCopyTimeFormat) + QLatin1Char('Z');
    const QString tail = QStringLiteral("-%1-c%2-m%3-n%4.json.gz")
                             .arg(copyKindWord(kind))
                             .arg(counts.customers)
                             .arg(counts.movements)
                             .arg(counts.notebooks);
    QString name = QStringLiteral("varnelo-copy-") + stamp + tail;
    // Two copies of the same moment, kind and counts would share a name, and the older would be
    // overwritten. The second gets _2 after the Z, a form list accepts.
    for (int n = 2; QFileInfo::exists(QDir(m_folder).filePath(name)); ++n)
        name = QStringLiteral("varnelo-copy-%1_%2").arg(stamp).arg(n) + tail;
    const QString path = QDir(m_folder).filePath(name);
    // Comes before the removal below, so a failed write costs no older copy.
    writeFileAtomically(path, gzip);

    int kept = 1; // the one just written
    for (const LocalSnapshotCopy &copy : list()) {
        // list gives absolute paths while the folder may be relative, so files are compared
        // instead of strings.
        if (copy.kind != kind || QFileInfo(copy.path) == QFileInfo(path))
            continue;
        // list is newest first: with kKept at 5 the next four of this kind stay and the fifth is
        // the first to go.
        if (++kept > kKept)
            QFile::remove(copy.path);
    }
    return {path, takenAt, kind, gzip.size(), counts};
}

QList<LocalSnapshotCopy> LocalSnapshotCopies::list() const
{
    QList<LocalSnapshotCopy> copies;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("varnelo-copy-*.json.gz")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = copyNamePattern().match(file.fileName());
        // The wildcard above is only a coarse filter; a name that does not fit the whole pattern
        // is passed over, and save never removes such a file.
        if (!match.hasMatch())
            continue;
        LocalSnapshotCopy copy;
        copy.path = file.absoluteFilePath();
        QDateTime taken = QDateTime::fromString(match.captured(1), kCopyTimeFormat);
        // The captured text carries no zone and is parsed as local time. This keeps the clock
        // digits and declares them UTC, so the conversion below gives the right moment.
        taken.setTimeSpec(Qt::UTC);
        copy.takenAt = taken.toLocalTime();
        copy.kind = copyKindOf(match.captured(2));
        copy.bytes = file.size();
        copy.counts = {match.captured(3).toLongLong(), match.captured(4).toLongLong(), match.captured(5).toLongLong()};
        copies.append(copy);
    }
    // Newest first; names of the same moment by name, so the order never changes between listings.
    std::sort(copies.begin(), copies.end(), [](const LocalSnapshotCopy &a, const LocalSnapshotCopy &b) {
        return a.takenAt != b.takenAt ? a.takenAt > b.takenAt : a.path > b.path;
    });
    return copies;
}

SnapshotRestoreOutcome restoreSnapshot(SqliteConnection &db, const QByteArray &gzip, const SnapshotRestore &how)
{
    const QByteArray document = snapshotDocument(gzip);
    // The whole document is checked before anything is kept or replaced.
    const backup::CheckedBackup checked = backup::checkBackup(document);
    // Missing and null both give nullopt, the same rule exportSnapshot follows, so the two
    // revisions can be compared.
    const auto setting = [&db](const char *key) -> std::optional<QString> {
        const QVariant value
            = db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {QString::fromLatin1(key)});
        return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    if (how.copies && queries::hasBusinessData(db)) {
        const SnapshotExport local = exportSnapshot(db, SnapshotContent::Whole);
        // Stops before the copy is saved. The outer optional says whether to compare at all; an
        // inner nullopt expects a database without a marker.
        if (how.expectedRevision && local.revision != *how.expectedRevision)
            return SnapshotRestoreOutcome::LocalDataChanged;
        // The copy is on disk before the replacement begins, and if saving throws, the database
        // has not been touched.
        how.copies->save(local.gzip, how.copyKind, local.counts, how.now);
    }
    SnapshotRestoreOutcome outcome = SnapshotRestoreOutcome::Restored;
    // The revision is read again inside the restore's own write transaction: a row written since
    // the copy (by this program or another) keeps the local data in place.
    db.transaction(
        [&] {
            if (how.expectedRevision && setting("__cloud_revision") != *how.expectedRevision) {
                outcome = SnapshotRestoreOutcome::LocalDataChanged;
                return;
            }
            replaceKeepingCloudMarkers(db, document, checked, how.lastHash);
        },
        SqliteConnection::Lock::Immediate);
    return outcome;
}

SnapshotCounts countDocumentRows(const QByteArray &documentJson)
{
    SnapshotCounts counts;
    // Looked up once, so that each row costs only integer comparisons.
    const int customers = backup::tableIndex("customers");
    const int movements = backup::tableIndex("financial_transactions");
    const int notebooks = backup::tableIndex("notebooks");
    backup::StreamCallbacks callbacks;
    callbacks.row = [&](const backup::Row &row) {
        if (row.table == customers)
            ++counts.customers;
        else if (row.table == movements)
            ++counts.movements;
        else if (row.table == notebooks)
            ++counts.notebooks;
    };
    // Rows are counted as they stream past, without building the document in memory.
    backup::streamBackup(documentJson, callbacks);
    return counts;
}

} // namespace varnelo
