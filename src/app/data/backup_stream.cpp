/*
 * Reads a backup document in one forward pass, from memory or from a file, and hands over each row
 * when its object closes. For a file, FilePieces loads the bytes and PieceIterator feeds them to
 * the JSON parser, which calls SaxReader; its stack of contexts decides what each event means.
 * What is not a row ends up in the returned Outline. A file's length and checksum are compared
 * only at the end of a pass, after its rows were handed over, so a caller that acts on rows must
 * be able to undo them, as the restore's transaction does.
 */
#include "data/backup_stream.h"

#include "models/app_error.h"
#include "platform/bounded_read.h"

#include <QDir>
#include <QFile>

#include <libdeflate.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace varnelo::backup {

namespace {

// Records what the document holds without judging it: wrong types and unknown names are noted and
// parsing goes on, since the handlers return true. Only text that is not JSON ends the pass, by
// the exception from parse_error.
class SaxReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit SaxReader(const StreamCallbacks &callbacks) : m_callbacks(callbacks) { }

    Outline outline;

    // Null is not Absent: the restore binds a null, but leaves an absent column out of the INSERT.
    bool null() override { return scalar({Value::Kind::Null}); }
    bool boolean(bool value) override
    {
        Value v{Value::Kind::Boolean};
        v.integer = value ? 1 : 0;
        return scalar(v);
    }
    bool number_integer(number_integer_t value) override
    {
        Value v{Value::Kind::Integer};
        v.integer = value;
        return scalar(v);
    }
    // The parser reports non-negative integers here. One above 2^63-1 does not fit qint64, so
    // 9223372036854775808 becomes a HugeInteger whose usable value is the double in `real`.
    bool number_unsigned(number_unsigned_t value) override
    {
        Value v{value <= number_unsigned_t(std::numeric_limits<qint64>::max()) ? Value::Kind::Integer
                                                                               : Value::Kind::HugeInteger};
        v.integer = qint64(value);
        v.real = double(value);
        return scalar(v);
    }
    // Integers too large for 64 bits also arrive here, already turned into doubles by the parser.
    bool number_float(number_float_t value, const string_t &) override
    {
        Value v{Value::Kind::Real};
        v.real = value;
        return scalar(v);
    }
    bool string(string_t &value) override
    {
        // At depth 1 m_key is the member being read, so a "format" inside a row or a skipped value
        // does not count.
        if (m_stack.size() == 1 && m_key == "format") {
            outline.format = value;
            return true;
        }
        if (!m_stack.empty() && m_stack.back() == Context::Row) {
            if (m_column >= 0) {
                // Offsets, not pointers, because a later append may move the buffer. Texts "ab"
                // and then "123" give the spans {0, 2} and {2, 3}; a member named twice leaves its
                // first text unused in the buffer.
                m_textSpans[std::size_t(m_column)] = {m_text.size(), value.size()};
                m_text.append(value);
                m_row.values[std::size_t(m_column)] = {Value::Kind::Text};
            }
            return true;
        }
        return scalar({Value::Kind::Text});
    }
    // JSON text has no binary values; the interface demands the handler.
    bool binary(binary_t &) override { return scalar({Value::Kind::Nested}); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &value) override
    {
        // Keys inside skipped values match neither branch, so they disturb neither m_key nor
        // m_column.
        if (m_stack.size() == 1) {
            m_key = value;
        } else if (m_stack.back() == Context::Row) {
            m_column = tableRules()[std::size_t(m_table)].column(value);
            // An empty unknownColumn means that no name was unknown, so a member whose name is
            // empty is recorded as a space.
            if (m_column < 0 && m_unknown.empty())
                m_unknown = value.empty() ? std::string(" ") : value;
        }
        return true;
    }

    // Rows completed before the fault have already been handed over.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        throw FormatError(QStringLiteral("تعذرت قراءة ملف النسخة الاحتياطية: النص ليس JSON صالحًا (عند البايت %1).")
                              .arg(qulonglong(position)));
    }

private:
    // One entry per open object or array: the document's object, a known table's array, a row in
    // it, or anything else. Whatever opens inside Skip is Skip as well.
    enum class Context : std::uint8_t { Top, Table, Row, Skip };

    int tableForKey() const { return tableIndex(m_key); }

    // A scalar in any position: a member of a row, or a value that is not what a document holds.
    bool scalar(const Value &value)
    {
        if (m_stack.empty())
            return true; // a top-level scalar: not an object
        switch (m_stack.back()) {
        case Context::Row:
            // -1 is a name without a column: its value is dropped.
            if (m_column >= 0) {
                m_row.values[std::size_t(m_column)] = value;
                m_row.values[std::size_t(m_column)].text = {};
            }
            break;
        case Context::Top:
            // The last "format" wins, so one that is not a string clears an earlier text.
            if (m_key == "format")
                outline.format.reset();
            else if (const int t = tableForKey(); t >= 0)
                outline.tables[std::size_t(t)] = Outline::Member::NotArray;
            break;
        // Counting them keeps Row::element equal to the position in the array: in [5, {...}] the
        // object is element 2.
        case Context::Table: ++m_element; break; // elements that are not objects are skipped
        case Context::Skip: break;
        }
        return true;
    }

    // Pushes exactly one context on every path, which close() relies on when it pops one.
    bool open(bool object)
    {
        if (m_stack.empty()) {
            outline.topIsObject = object;
            m_stack.push_back(object ? Context::Top : Context::Skip);
            return true;
        }
        switch (m_stack.back()) {
        case Context::Top:
            if (m_key == "format")
                outline.format.reset();
            if (const int t = tableForKey(); t >= 0) {
                outline.tables[std::size_t(t)] = object ? Outline::Member::NotArray : Outline::Member::Array;
                if (!object) {
                    m_table = t;
                    m_element = 0;
                    // Only arrays are counted. With two "customers" arrays the callback gets 1 and
                    // then 2, which lets the restore take rows from just the one the check chose.
                    const int occurrence = ++outline.occurrences[std::size_t(t)];
                    if (m_callbacks.tableStarted)
                        m_callbacks.tableStarted(t, occurrence);
                    m_stack.push_back(Context::Table);
                    return true;
                }
            }
            break;
        case Context::Table:
            ++m_element;
            if (object) {
                // Sets all values back to Absent. m_textSpans may keep old offsets, as they are
                // read only for columns this row marks as Text.
                m_row = Row{};
                m_row.table = m_table;
                m_row.element = m_element;
                m_text.clear();
                m_unknown.clear();
                m_column = -1;
                m_stack.push_back(Context::Row);
                return true;
            }
            break;
        case Context::Row:
            // Only the fact that something was nested is kept; its contents go by under Skip.
            if (m_column >= 0)
                m_row.values[std::size_t(m_column)] = {Value::Kind::Nested};
            break;
        case Context::Skip: break;
        }
        m_stack.push_back(Context::Skip);
        return true;
    }

    bool close()
    {
        // Must come before the pop, while the context still tells that a row is ending.
        if (m_stack.back() == Context::Row)
            finishRow();
        m_stack.pop_back();
        return true;
    }

    // The views given to the callback point into m_text and m_unknown, which the next row clears:
    // a callback that keeps text must copy it.
    void finishRow()
    {
        // Views into the row's text are made only now: appending may have moved it.
        for (std::size_t c = 0; c < m_row.values.size(); ++c) {
            if (m_row.values[c].kind == Value::Kind::Text)
                m_row.values[c].text = std::string_view(m_text).substr(m_textSpans[c].first, m_textSpans[c].second);
        }
        m_row.unknownColumn = m_unknown;
        if (m_callbacks.row)
            m_callbacks.row(m_row);
    }

    // Held by reference, so the callbacks must outlive the reader.
    const StreamCallbacks &m_callbacks;
    std::vector<Context> m_stack;
    std::string m_key;
    int m_table = 0;
    std::size_t m_element = 0;
    int m_column = -1;
    Row m_row;
    std::string m_text;
    std::array<std::pair<std::size_t, std::size_t>, kMaxColumns> m_textSpans{};
    std::string m_unknown;
};

} // namespace

// Copies of a BackupSource share this state, including the file position, so two passes over the
// same file must not overlap.
struct BackupSource::File {
    QString path;
    QFile file;
    qint64 size = 0;
    std::optional<std::uint32_t> firstPass; // crc32 of the bytes of the first pass
};

namespace {

constexpr qint64 kPiece = 1024 * 1024;

// The bytes of a file in pieces, as one input sequence for the JSON reader.
class FilePieces {
public:
    // Loads the first piece at once, so that current() and atEnd() hold from the start.
    explicit FilePieces(QFile &file, const QString &path) : m_file(file), m_path(path), m_piece(kPiece, '\0')
    {
        refill();
    }
    // True only after a read returned no bytes, since advance() refills as soon as a piece is used
    // up.
    bool atEnd() const { return m_at == m_end; }
    char current() const { return *m_at; }
    void advance()
    {
        if (++m_at == m_end)
            refill();
    }
    std::uint32_t crc() const { return m_crc; }
    qint64 read() const { return m_read; }

private:
    void refill()
    {
        const qint64 n = m_file.read(m_piece.data(), kPiece);
        if (n < 0)
            throw FileError(QStringLiteral("تعذرت قراءة الملف «%1»: %2")
                                .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
        // Each piece continues from the previous checksum, so the result is that of the whole file
        // wherever the pieces are cut.
        m_crc = std::uint32_t(libdeflate_crc32(m_crc, m_piece.data(), std::size_t(n)));
        m_read += n;
        m_at = m_piece.data();
        m_end = m_at + n;
    }

    QFile &m_file;
    const QString &m_path;
    std::string m_piece;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    std::uint32_t m_crc = 0;
    qint64 m_read = 0;
};

// An input iterator over FilePieces; the default one is the end.
class PieceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    PieceIterator() = default;
    explicit PieceIterator(FilePieces *pieces) : m_pieces(pieces) { }
    char operator*() const { return m_pieces->current(); }
    // Copies share one FilePieces, so advancing one moves them all: good for a single pass only.
    PieceIterator &operator++()
    {
        m_pieces->advance();
        return *this;
    }
    // Tells only whether both sides are at the end, which is all a loop against the end iterator
    // asks.
    bool operator==(const PieceIterator &other) const { return atEnd() == other.atEnd(); }
    bool operator!=(const PieceIterator &other) const { return !(*this == other); }

private:
    bool atEnd() const { return !m_pieces || m_pieces->atEnd(); }
    FilePieces *m_pieces = nullptr;
};

} // namespace

BackupSource::BackupSource(QByteArray bytes) : m_bytes(std::move(bytes))
{
}

BackupSource BackupSource::file(const QString &path)
{
    BackupSource source;
    auto file = std::make_shared<File>();
    file->path = path;
    file->file.setFileName(path);
    // What cannot be opened, is too large or is read only once goes through the whole read, which
    // says why in its own words.
    if (!file->file.open(QIODevice::ReadOnly) || file->file.isSequential() || file->file.size() > kMaxBackupBytes) {
        source.m_bytes = readFileBounded(path, kMaxBackupBytes);
        return source;
    }
    // Taken once: every pass must read exactly this many bytes, so a file that grows or shrinks
    // later is refused.
    file->size = file->file.size();
    source.m_file = std::move(file);
    return source;
}

qint64 BackupSource::size() const
{
    return m_file ? m_file->size : m_bytes.size();
}

Outline BackupSource::stream(const StreamCallbacks &callbacks) const
{
    SaxReader reader(callbacks);
    if (!m_file) {
        // Parsing is strict by default: anything but whitespace after the top-level value is a
        // parse error.
        nlohmann::json::sax_parse(m_bytes.constBegin(), m_bytes.constEnd(), &reader);
        return reader.outline;
    }
    File &file = *m_file;
    // The previous pass left the position at the end.
    if (!file.file.seek(0))
        throw FileError(QStringLiteral("تعذرت قراءة الملف «%1»: %2")
                            .arg(QDir::toNativeSeparators(file.path), file.file.errorString()));
    FilePieces pieces(file.file, file.path);
    nlohmann::json::sax_parse(PieceIterator(&pieces), PieceIterator(), &reader);
    // The reader stops at the first fault; the rest of the file still counts.
    while (!pieces.atEnd())
        pieces.advance();
    // The first pass has only the size to compare with. Later ones also compare the checksum,
    // which catches an edit that keeps the length.
    const bool changed = pieces.read() != file.size || (file.firstPass && *file.firstPass != pieces.crc());
    if (changed)
        throw FileError(
            QStringLiteral("تغيّر الملف «%1» أثناء قراءته؛ أعد المحاولة.").arg(QDir::toNativeSeparators(file.path)));
    // Reached only by a pass that ran to its end unchanged; a later pass stores the same value
    // again.
    file.firstPass = pieces.crc();
    return reader.outline;
}

Outline streamBackup(const BackupSource &source, const StreamCallbacks &callbacks)
{
    return source.stream(callbacks);
}

} // namespace varnelo::backup
