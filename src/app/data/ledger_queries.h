#pragma once

#include "data/customer_queries.h"
#include "data/link_queries.h"
#include "data/notebook_queries.h"
#include "data/report_queries.h"

#include <QMap>

namespace varnelo {

class SqliteConnection;

// The synchronous queries behind AppDatabase; each runs on the database worker's thread with its
// connection. Multi-statement changes are one transaction each. Those of one kind of record have
// a file each (the headers above); the ones of the whole file are here.
namespace queries {

QMap<QString, QString> settings(SqliteConnection &db);
void setSetting(SqliteConnection &db, const QString &key, const QString &value);
bool hasBusinessData(SqliteConnection &db);

} // namespace queries
} // namespace varnelo
