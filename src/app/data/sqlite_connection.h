#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace varnelo {

class Clock;

using SqlParams = QVariantList;

// One prepared statement. Values are only ever bound, never spliced into the text.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds by position, from 1. Null QVariant → NULL; integers, doubles, text, bool (0/1), bytes.
    void bind(int index, const QVariant &value);
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    void bindUtf8(int index, const char *data, int size);
    void bindAll(const SqlParams &params);

    // Advances; true while a row is available. Throws DatabaseError on failure.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    QVariant value(int column) const;
    qint64 intValue(int column) const;
    double doubleValue(int column) const;
    QString textValue(int column) const;
    // Raw UTF-8 of a text column, valid until the next step.
    std::string_view utf8Value(int column) const;
    QVariantMap row() const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    mutable QStringList m_columnNames; // converted once, shared by every row's map
};

// One SQLite connection. It is used from one thread only (the database worker's).
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    enum class Access { ReadWrite, ReadOnly, Immutable };
    // Opens a file; ReadWrite creates it when missing. Immutable reads a file that nothing can
    // change (in a read-only folder), without the side files a shared reader needs.
    void open(const QString &path, Access access = Access::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Runs statements that take no parameters (schema, pragmas, transaction control).
    void exec(const QString &sql);
    SqliteStatement prepare(const QString &sql);
    // A statement kept prepared for the life of the connection; reset before it is handed out.
    SqliteStatement &cached(const QString &sql);

    QList<QVariantMap> query(const QString &sql, const SqlParams &params = {});
    // Calls row(statement) for every row; for long lists that read columns by position.
    template <typename RowFunction> void each(const QString &sql, const SqlParams &params, RowFunction row)
    {
        SqliteStatement &stmt = cached(sql);
        stmt.bindAll(params);
        while (stmt.step())
            row(stmt);
        stmt.reset();
    }
    std::optional<QVariantMap> queryOne(const QString &sql, const SqlParams &params = {});
    QVariant scalar(const QString &sql, const SqlParams &params = {});
    // Runs a statement and gives the number of rows it changed.
    int execute(const QString &sql, const SqlParams &params = {});
    qint64 lastInsertId() const;
    int changes() const;

    int userVersion();
    void setUserVersion(int version);
    bool tableExists(const QString &name);
    QStringList columnNames(const QString &table);

    // Runs body inside BEGIN IMMEDIATE … COMMIT (or EXCLUSIVE); any exception rolls back and is
    // passed on, so a failed change leaves the file as it was. Read takes no lock up front: the
    // first statement fixes the snapshot that every later one in the body sees, while writers of
    // other connections go on (write-ahead log).
    enum class Lock { Immediate, Exclusive, Read };
    void transaction(const std::function<void()> &body, Lock lock = Lock::Immediate);

    sqlite3 *handle() const { return m_db; }

    // The time written into created_at/updated_at stamps: the system's unless a clock is set
    // (tests step it so that consecutive changes never share a stamp). Not owned.
    void setClock(const Clock *clock) { m_clock = clock; }
    QString nowText() const;

private:
    [[noreturn]] void fail(const QString &context) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_savepointDepth = 0;
    const Clock *m_clock = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_cache;
};

// Quotes an identifier for SQL text ("a""b"); only for names already checked against the schema.
QString quoteIdentifier(const QString &name);

} // namespace varnelo
