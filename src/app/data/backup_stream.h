#pragma once

#include "data/backup_rules.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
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

// Reads a backup document from start to end, handing over each row as soon as it is complete, so
// that only one row is held at a time. Text that is not JSON (or not UTF-8) fails with a
// FormatError naming the byte offset.
Outline streamBackup(const QByteArray &bytes, const StreamCallbacks &callbacks);

} // namespace varnelo::backup
