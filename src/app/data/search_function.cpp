#include "data/search_function.h"

#include "models/app_error.h"
#include "models/search_text.h"

#include <QStringDecoder>

#include <sqlite3.h>

namespace varnelo {

namespace {

// Buffers kept between rows: a scan of 200,000 rows then allocates nothing per row.
struct ScanBuffers {
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString decoded;
    QString folded;
};

QStringView decodedText(sqlite3_value *value, ScanBuffers &buffers)
{
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const qsizetype size = sqlite3_value_bytes(value);
    if (!utf8)
        return {};
    buffers.decoded.resize(buffers.decoder.requiredSpace(size));
    QChar *end = buffers.decoder.appendToBuffer(buffers.decoded.data(), QByteArrayView(utf8, size));
    return QStringView(buffers.decoded.constData(), end - buffers.decoded.constData());
}

// What a statement keeps between its rows: the folded needle, and the last text with its answer,
// since rows read in text order repeat a text as often as movements share a description.
struct StatementSearch {
    QString needle;
    QByteArray lastText;
    int lastAnswer = -1;
};

void deleteSearch(void *search)
{
    delete static_cast<StatementSearch *>(search);
}

void searchMatch(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    static thread_local ScanBuffers buffers;
    auto *search = static_cast<StatementSearch *>(sqlite3_get_auxdata(context, 1));
    if (!search) {
        search = new StatementSearch{foldedForSearch(decodedText(arguments[1], buffers))};
        sqlite3_set_auxdata(context, 1, search, deleteSearch);
        search = static_cast<StatementSearch *>(sqlite3_get_auxdata(context, 1)); // SQLite may have dropped it
        if (!search) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const QByteArrayView text(utf8, utf8 ? sqlite3_value_bytes(arguments[0]) : 0);
    if (search->lastAnswer < 0 || text != QByteArrayView(search->lastText)) {
        foldForSearchInto(decodedText(arguments[0], buffers), buffers.folded);
        search->lastText = text.toByteArray();
        search->lastAnswer = search->needle.isEmpty() || buffers.folded.contains(search->needle) ? 1 : 0;
    }
    sqlite3_result_int(context, search->lastAnswer);
}

} // namespace

void registerSearchFunction(sqlite3 *db)
{
    const int rc = sqlite3_create_function_v2(db, "varnelo_search_match", 2,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, searchMatch, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(QStringLiteral("تعذر تجهيز البحث في قاعدة البيانات."), rc);
}

} // namespace varnelo
