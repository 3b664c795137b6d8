#pragma once

#include "data/backup_rules.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnelo::backup {

// One member value of a row as the document holds it.
struct Value {
    enum class Kind : std::uint8_t { Absent, Null, Boolean, Integer, HugeInteger, Real, Text, Nested };
    Kind kind = Kind::Absent;
    qint64 integer = 0;
    double real = 0;
    std::string_view text;
};

// One object element of a table member, its values by column position. A member named twice
// keeps its last value, as a JSON decoder would.
struct Row {
    int table = 0; // index into tableRules()
    std::size_t element = 0; // 1-based position among the member's array elements
    std::array<Value, kMaxColumns> values;
    std::string_view unknownColumn; // the first member name the table has no column for
};

// What the document holds besides its rows.
struct Outline {
    enum class Member : std::uint8_t { Missing, Array, NotArray };
    bool topIsObject = false;
    std::optional<std::string> format;
    std::array<Member, 7> tables{}; // as the last occurrence of each member left it
    std::array<int, 7> occurrences{}; // how many times each table member appears
};

struct StreamCallbacks {
    // A table member's array begins (occurrence counts from 1).
    std::function<void(int table, int occurrence)> tableStarted;
    std::function<void(const Row &row)> row;
};

// Where a document is read from: bytes already in memory, or a file read again in pieces of
// 1 MiB at every pass, so that a restore holds one piece and one row whatever the document's size.
class BackupSource {
public:
    BackupSource(QByteArray bytes); // NOLINT: a document in memory is a source as it is
    // A regular file stays open and is read at each pass; a pipe or a device, which cannot be
    // read twice, is read whole. A file that cannot be read, or is larger than kMaxBackupBytes,
    // fails with readFileBounded's FileError.
    static BackupSource file(const QString &path);

    qint64 size() const;
    // One pass over the document. A file whose bytes differ from those of the first pass (changed
    // while it was read) fails with a FileError: a pass never reads what the check did not see.
    Outline stream(const StreamCallbacks &callbacks) const;

private:
    struct File;
    BackupSource() = default;
    QByteArray m_bytes;
    std::shared_ptr<File> m_file;
};

// Reads a backup document from start to end, handing over each row as soon as it is complete, so
// that only one row is held at a time. Text that is not JSON (or not UTF-8) fails with a
// FormatError naming the byte offset.
Outline streamBackup(const BackupSource &source, const StreamCallbacks &callbacks);

} // namespace varnelo::backup
