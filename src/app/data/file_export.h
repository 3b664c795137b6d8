#pragma once

#include "data/backup_document.h"

#include <QString>

namespace varnelo {

// The backup document of a database file, read without writing anything to the file or its
// folder: it works on a copy kept on a read-only medium or in a folder without the right to
// write. A file of an older version is upgraded in a copy in memory, never in place.
BackupDocument exportDatabaseFile(const QString &path);

} // namespace varnelo
