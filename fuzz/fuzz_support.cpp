/*
 * Flattens a whole database into one string and aborts the process when SQLite's own checks report
 * damage, so a fuzz target can compare the text before and after an operation and then test what
 * was accepted.
 */
#include "fuzz_support.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace varnelo::fuzz {

std::string tablesText(SqliteConnection &db)
{
    std::string text;
    const QList<QVariantMap> tables = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const auto &table : tables) {
        const QString name = table.value(QStringLiteral("name")).toString();
        text += name.toStdString() + ":\n";
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(name));
        while (stmt.step()) {
            for (int c = 0; c < stmt.columnCount(); ++c) {
                text += stmt.value(c).toString().toStdString();
                // A null and an empty string both convert to empty text; the \x01 mark keeps them
                // apart, so a change from one to the other still shows.
                text += stmt.value(c).isNull() ? "\x01|" : "|";
            }
            text += '\n';
        }
    }
    text += "version " + std::to_string(db.userVersion());
    return text;
}

void requireSoundDatabase(SqliteConnection &db)
{
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok")) {
        std::fprintf(stderr, "integrity_check: %s\n", qPrintable(integrity));
        std::abort();
    }
    if (!db.query(QStringLiteral("PRAGMA foreign_key_check")).isEmpty()) {
        std::fprintf(stderr, "foreign_key_check found rows without their parent\n");
        std::abort();
    }
}

} // namespace varnelo::fuzz
