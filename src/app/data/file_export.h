#pragma once

#include "data/backup_document.h"

#include <QString>

#include <functional>
#include <string_view>

namespace varnelo {

// The backup document of a database file, read without changing the file: it works on a copy kept
// on a read-only medium or in a folder without the right to write. In a folder it may write, the
// write-ahead log's side files appear beside the file as for any reader (that is how a reader
// sees a consistent file while the program writes). A file of an older version is upgraded in a
// copy in memory, never in place.
BackupDocument exportDatabaseFile(const QString &path);
// The same document streamed to `write` in pieces as it is read (writeBackupDocument), so that
// memory does not grow with the file; gives the bytes written.
qint64 exportDatabaseFileTo(const QString &path, const std::function<void(std::string_view)> &write);

} // namespace varnelo
