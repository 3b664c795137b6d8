#pragma once

#include "data/backup_stream.h"

#include <QByteArray>

#include <array>

namespace varnelo::backup {

// What a restore needs to know of a document that passed the check.
struct CheckedBackup {
    // Which occurrence of each table member holds its rows (a member named twice keeps the last).
    std::array<int, 7> occurrence{};
};

// Reads the whole document without touching any database and refuses, with a FormatError that
// names the table, the row and the column (or the byte offset), anything the program could not
// store or read back: a wrong type, a value out of its range, a missing required value, a member
// the table has no column for, a row that refers to a customer, notebook or movement the document
// lacks, amounts whose sums would leave the 64-bit range, a document above kMaxBackupBytes.
CheckedBackup checkBackup(const BackupSource &source);

} // namespace varnelo::backup
