#pragma once

#include "data/sqlite_connection.h"
#include "support/stepping_clock.h"

#include <QTemporaryDir>

#include <memory>

namespace varnelo::test {

// A fresh database file in a temporary folder, opened the way the program opens its files. Its
// timestamps come from a stepping clock.
class TestDatabase {
public:
    explicit TestDatabase(const QString &fileName = QStringLiteral("test.db"));
    SqliteConnection &db() { return m_connection; }
    QString path() const { return m_path; }
    const QTemporaryDir &folder() const { return m_dir; }
    // Reopens the file as the program would (upgrade, triggers).
    void reopen();

private:
    QTemporaryDir m_dir;
    QString m_path;
    SteppingClock m_clock;
    SqliteConnection m_connection;
};

// Runs a script of SQL statements (fixtures of old files) on a connection.
void runSqlFile(SqliteConnection &db, const QString &path);

// Every row of every table, as text, for "nothing changed" comparisons.
QStringList dumpTables(SqliteConnection &db);

// The rows of a query, one line each, cells in column order joined by '|'.
QString rowsText(SqliteConnection &db, const QString &sql, const SqlParams &params = {});

// A byte copy of a file, for "the file is exactly as it was" comparisons.
QByteArray fileBytes(const QString &path);

} // namespace varnelo::test
