/*
 * Collects test cases before main runs and turns failed checks into readable messages. TEST
 * defines a function and a static Registration whose constructor adds it to cases(). CHECK and
 * CHECK_EQUAL call check::fail with file, line and the source text of the expression, and
 * CHECK_EQUAL adds both values through the overloads of shown.
 */
#pragma once

// A small test runner for the Windows layer's test program: TEST cases registered at start,
// CHECK and CHECK_EQUAL noting failures with their place, tables as arrays of named rows.

#include <sstream>
#include <string>
#include <vector>

namespace check {

// `name` points at the literal that TEST makes from the test's name, so it needs no owner.
struct Case {
    const char *name;
    void (*run)();
};

// Called by Registration constructors during static initialisation, so the list has to be usable
// before main and whatever the order of the source files.
std::vector<Case> &cases();
void fail(const char *file, int line, const std::string &what);
// The name of the table row being checked, shown with a failure; empty outside a table.
void setRow(std::string row);

struct Registration {
    Registration(const char *name, void (*run)()) { cases().push_back({name, run}); }
};

// Picks the stream output when T has an operator<<, else a placeholder, so CHECK_EQUAL also
// compiles for types that can only be compared.
template <typename T> std::string shown(const T &value)
{
    if constexpr (requires(std::ostream & out) { out << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return "(value)";
    }
}

// Narrows to ASCII: a zero inside the text appears as \0, which reveals a stray terminator, and
// each unit from 0x80 up becomes a question mark.
inline std::string shown(const std::wstring &value)
{
    std::string narrow;
    for (const wchar_t c : value) {
        if (c == 0)
            narrow += "\\0";
        else
            narrow += c < 0x80 ? char(c) : '?';
    }
    return "L\"" + narrow + "\"";
}

// Null is handled first because std::wstring cannot be built from it.
inline std::string shown(const wchar_t *value)
{
    return value ? shown(std::wstring(value)) : "(null)";
}

} // namespace check

// The function is declared ahead so that the registration can take its address; the last line
// opens the definition, whose body follows the macro. TEST(a) yields a and a_registration, so a
// name can be used once per source file.
#define TEST(name)                                                                                                     \
    static void name();                                                                                                \
    static const check::Registration name##_registration(#name, name);                                                 \
    static void name()

// The do-while makes the macro one statement, which keeps it usable in an if without braces.
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            check::fail(__FILE__, __LINE__, #condition);                                                               \
    } while (false)

// Each argument is bound to a reference first, so it is evaluated once for the comparison and the
// message. The operands need a matching ==.
#define CHECK_EQUAL(actual, expected)                                                                                  \
    do {                                                                                                               \
        const auto &check_actual = (actual);                                                                           \
        const auto &check_expected = (expected);                                                                       \
        if (!(check_actual == check_expected))                                                                         \
            check::fail(__FILE__, __LINE__,                                                                            \
                std::string(#actual " == " #expected ": ") + check::shown(check_actual)                                \
                    + " != " + check::shown(check_expected));                                                          \
    } while (false)
