/*
 * Gives tests a database opened through the program's own openDatabaseFile, and turns tables,
 * query rows or whole files into plain values that can be compared with ==.
 */
#include "support/test_database.h"

#include "data/schema.h"

#include <QFile>
#include <QTest>

namespace varnelo::test {

TestDatabase::TestDatabase(const QString &fileName) : m_path(m_dir.filePath(fileName))
{
    // Set before the file is opened, so the clock is already in place for whatever opening does.
    // The connection gets the address of a member declared before it, which therefore outlives it.
    m_connection.setClock(&m_clock);
    openDatabaseFile(m_connection, m_path);
}

void TestDatabase::reopen()
{
    m_connection.close();
    openDatabaseFile(m_connection, m_path);
}

void runSqlFile(SqliteConnection &db, const QString &path)
{
    QFile file(path);
    // Ends the test process, so a missing fixture cannot pass for an empty script.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    db.exec(QString::fromUtf8(file.readAll()));
}

QStringList dumpTables(SqliteConnection &db)
{
    QStringList lines;
    // Leaves out SQLite's own tables, such as sqlite_sequence; sorting by name keeps the table
    // order stable between dumps.
    for (const auto &table : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                     "AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.value(QStringLiteral("name")).toString();
        for (const auto &row : db.query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(name))) {
            QStringList cells;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                cells.append(it.key() + QLatin1Char('=') + (it->isNull() ? QStringLiteral("NULL") : it->toString()));
            lines.append(name + QStringLiteral(": ") + cells.join(QStringLiteral(", ")));
        }
    }
    return lines;
}

QString rowsText(SqliteConnection &db, const QString &sql, const SqlParams &params)
{
    SqliteStatement stmt = db.prepare(sql);
    stmt.bindAll(params);
    QStringList lines;
    while (stmt.step()) {
        QStringList cells;
        for (int c = 0; c < stmt.columnCount(); ++c) {
            // Read by index, so columns sharing a name each keep their cell. Rows (1, NULL) and
            // (2, 'x') give "1|NULL", then "2|x"; no rows give an empty string.
            const QVariant value = stmt.value(c);
            cells.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace varnelo::test
