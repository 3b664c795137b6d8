/*
 * Wraps the SQLite C API in two owning types: a connection holding the handle, and statements that
 * bind, step and read columns. Calls such as query, scalar and execute go through a cache of
 * prepared statements keyed by SQL text, so a call binds, steps to its result and resets the
 * shared statement for the next one. Result codes that signal failure become DatabaseError, with
 * errors of the file itself worded to name its path. A connection must be opened before use, and
 * transaction groups calls so that they succeed or fail together, also when nested.
 */
#include "data/sqlite_connection.h"

#include "data/search_function.h"
#include "models/app_error.h"
#include "models/timestamp.h"
#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace varnelo {

namespace {

[[noreturn]] void throwSqlite(sqlite3 *db, int code, const QString &context = {})
{
    // Copied at once, because the message belongs to the handle and a later call on it may replace
    // it. Without a handle only the general text for the code is available.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    QString message = QStringLiteral("خطأ في قاعدة البيانات: ") + detail;
    // Failures of the file rather than of the data say where, so that the user knows which disk or
    // folder to look at.
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // An in-memory or temporary database has an empty file name and keeps the general message.
    if (file && *file) {
        const QString path = QDir::toNativeSeparators(QString::fromUtf8(file));
        const QString folder = QDir::toNativeSeparators(QFileInfo(QString::fromUtf8(file)).absolutePath());
        // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
        // 266 & 0xff gives 10, SQLITE_IOERR.
        switch (code & 0xff) {
        case SQLITE_READONLY:
            message
                = QStringLiteral("لا يمكن الكتابة في ملف البيانات «%1» أو في مجلده «%2»: %3").arg(path, folder, detail);
            break;
        case SQLITE_FULL:
            message = QStringLiteral("لا توجد مساحة كافية على القرص لملف البيانات «%1»: %2").arg(path, detail);
            break;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            message = QStringLiteral("تعذرت قراءة ملف البيانات «%1» أو الكتابة فيه: %2").arg(path, detail);
            break;
        default: break;
        }
    }
    if (!context.isEmpty())
        message += QStringLiteral(" (") + context + QLatin1Char(')');
    throw DatabaseError(message, code);
}

} // namespace

// Takes ownership of stmt, which the destructor finalizes; db is only borrowed, for error
// messages.
SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt)
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

// The source is left with null handles, so its destructor finalizes nothing and the statement has
// one owner.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_columnNames(std::move(other.m_columnNames))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this check a self-assignment would finalize the very statement it is meant to keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_columnNames = std::move(other.m_columnNames);
    }
    return *this;
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: bindInt(index, value.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: bindInt(index, value.toLongLong()); break;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        // SQLite integers are signed 64-bit. Values up to 9223372036854775807 are stored exactly;
        // from 9223372036854775808 on they become doubles, which may round them.
        const qulonglong v = value.toULongLong();
        if (v <= qulonglong(std::numeric_limits<qint64>::max()))
            bindInt(index, qint64(v));
        else
            bindDouble(index, double(v));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: bindDouble(index, value.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is gone when this
        // case ends.
        const int rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            throwSqlite(m_db, rc);
        break;
    }
    // Types not listed above are stored as whatever text QVariant converts them to.
    default: bindText(index, value.toString());
    }
}

void SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
}

void SqliteStatement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
}

void SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    bindUtf8(index, utf8.constData(), int(utf8.size()));
}

void SqliteStatement::bindUtf8(int index, const char *data, int size)
{
    const int rc = sqlite3_bind_text(m_stmt, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
}

// List position 0 goes to parameter 1. A list longer than the statement's parameters throws;
// parameters beyond a shorter list keep their binding, which is NULL after reset().
void SqliteStatement::bindAll(const SqlParams &params)
{
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset so that the statement gives the precise error and can run again.
    sqlite3_reset(m_stmt);
    throwSqlite(m_db, rc);
}

// Clearing matters as well as resetting: sqlite3_reset alone keeps the old bindings, and a value
// from the previous run could slip into the next.
void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

// Chooses by the storage class of this row's value, not by the column's declared type, so one
// column can give different QVariant types from row to row. NULL gives an invalid QVariant.
QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: return QVariant(textValue(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default: return {};
    }
}

qint64 SqliteStatement::intValue(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::doubleValue(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::textValue(int column) const
{
    // The text is fetched before its size, since fetching may convert the value and so change its
    // byte count.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

std::string_view SqliteStatement::utf8Value(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // NULL gives an empty view rather than one over a null pointer, so callers can't tell it from
    // an empty text.
    return {text ? text : "", size_t(sqlite3_column_bytes(m_stmt, column))};
}

QVariantMap SqliteStatement::row() const
{
    const int count = columnCount();
    if (m_columnNames.size() != count) {
        m_columnNames.clear();
        for (int i = 0; i < count; ++i)
            m_columnNames.append(columnName(i));
    }
    QVariantMap map;
    // The map is keyed by name, so when two columns of a join share a name the later one wins;
    // give them aliases to keep both.
    for (int i = 0; i < count; ++i)
        map.insert(m_columnNames.at(i), value(i));
    return map;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &path, Access access)
{
    // Counting every allocation takes a global lock per allocation, and nothing here reads the
    // counts. Only possible before SQLite's first use in the process; later it is refused, harmlessly.
    [[maybe_unused]] static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Reopening drops the old connection first, so a failed open leaves the object closed rather
    // than on the previous file.
    close();
    sqlite3 *db = nullptr;
    // SQLite then does no locking of its own on this connection, which is why it must not be used
    // from two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name = path.toUtf8();
    switch (access) {
    case Access::ReadWrite: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Access::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Access::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // The option is only understood in a file: URI. Encoding the path keeps characters such as
        // ? or # in a folder name from being read as the start of the query or fragment.
        name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        break;
    }
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails; it must be closed, and only
        // after its message was read.
        sqlite3_close_v2(db);
        throw DatabaseError(QStringLiteral("تعذر فتح قاعدة البيانات: ") + detail, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program holding the file briefly should not fail a save at once.
    sqlite3_busy_timeout(db, 5000);
    // m_db is not set yet, so close() would not find this handle if registration throws.
    try {
        registerSearchFunction(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    m_db = db;
    m_path = path;
}

void SqliteConnection::close()
{
    // The statements are finalized before their connection is closed. One obtained from prepare()
    // and still alive keeps the SQLite handle open behind the scenes until it is destroyed.
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::fail(const QString &context) const
{
    throwSqlite(m_db, m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE, context);
}

void SqliteConnection::exec(const QString &sql)
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("خطأ في قاعدة البيانات: الاتصال مغلق."));
    char *error = nullptr;
    // The text may hold several statements. When one fails, those before it stay done unless a
    // surrounding transaction undoes them.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(QStringLiteral("خطأ في قاعدة البيانات: ") + detail, rc);
    }
}

SqliteStatement SqliteConnection::prepare(const QString &sql)
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("خطأ في قاعدة البيانات: الاتصال مغلق."));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Compiles only the first statement in the text; the null last argument discards where the
    // rest begins.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
    return {m_db, stmt};
}

// The key is the exact text, so even a different space makes a second entry. The same text shares
// one statement: running it again from inside an each() callback would reset the loop that is
// still reading it.
SqliteStatement &SqliteConnection::cached(const QString &sql)
{
    const std::string key = sql.toStdString();
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.emplace(key, std::make_unique<SqliteStatement>(prepare(sql))).first;
    it->second->reset();
    return *it->second;
}

QList<QVariantMap> SqliteConnection::query(const QString &sql, const SqlParams &params)
{
    SqliteStatement &stmt = cached(sql);
    stmt.bindAll(params);
    QList<QVariantMap> rows;
    while (stmt.step())
        rows.append(stmt.row());
    // A statement left in mid-read would hold its read transaction open, so it is reset as soon as
    // its rows are copied.
    stmt.reset();
    return rows;
}

std::optional<QVariantMap> SqliteConnection::queryOne(const QString &sql, const SqlParams &params)
{
    SqliteStatement &stmt = cached(sql);
    stmt.bindAll(params);
    std::optional<QVariantMap> row;
    if (stmt.step())
        row = stmt.row();
    stmt.reset();
    return row;
}

// Reads the first column of the first row. No row and a NULL value both give an invalid QVariant;
// use queryOne where the difference matters.
QVariant SqliteConnection::scalar(const QString &sql, const SqlParams &params)
{
    SqliteStatement &stmt = cached(sql);
    stmt.bindAll(params);
    QVariant value;
    if (stmt.step())
        value = stmt.value(0);
    stmt.reset();
    return value;
}

int SqliteConnection::execute(const QString &sql, const SqlParams &params)
{
    SqliteStatement &stmt = cached(sql);
    stmt.bindAll(params);
    // Stepping to the end lets a statement that also returns rows finish its work.
    while (stmt.step()) { }
    stmt.reset();
    // Counts only rows changed directly by the latest INSERT, UPDATE or DELETE, not those changed
    // by triggers. After a statement of another kind, such as CREATE TABLE, the earlier count is
    // still there.
    return sqlite3_changes(m_db);
}

qint64 SqliteConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

int SqliteConnection::userVersion()
{
    return int(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is our own integer.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool SqliteConnection::tableExists(const QString &name)
{
    return queryOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"), {name})
        .has_value();
}

QStringList SqliteConnection::columnNames(const QString &table)
{
    QStringList names;
    for (const auto &row : query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

void SqliteConnection::transaction(const std::function<void()> &body, Lock lock)
{
    // Inside an open transaction the body becomes a savepoint, so that operations that are one
    // transaction on their own can also be parts of a larger one.
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        // The depth keeps names distinct: a transaction within a nested one uses nested_2 while
        // nested_1 is open. The lock argument has no effect here, as the outer transaction has
        // already set it.
        const QString name = QStringLiteral("nested_%1").arg(++m_savepointDepth);
        exec(QStringLiteral("SAVEPOINT ") + name);
        try {
            body();
            exec(QStringLiteral("RELEASE ") + name);
            --m_savepointDepth;
        } catch (...) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE.
            // Calling SQLite directly ignores a failure here, so the body's own exception is the
            // one passed on.
            sqlite3_exec(
                m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).toUtf8().constData(), nullptr, nullptr, nullptr);
            --m_savepointDepth;
            throw;
        }
        return;
    }
    // IMMEDIATE claims the write lock before the body runs, so a busy file is reported before any
    // work is done.
    exec(lock == Lock::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
            : lock == Lock::Read ? QStringLiteral("BEGIN DEFERRED")
                                 : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite may already have rolled back by itself, for example on a full disk. A COMMIT that
        // failed because the file was busy leaves the transaction open, and it is ended here.
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QString SqliteConnection::nowText() const
{
    return m_clock ? timestampText(m_clock->now()) : nowTimestampText();
}

QString quoteIdentifier(const QString &name)
{
    // Inner quotes are doubled before the outer pair is added, otherwise that pair would be
    // doubled too.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace varnelo
