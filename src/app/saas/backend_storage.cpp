/*
 * Builds requests to the storage service for uploading, downloading, listing, removing and signing
 * objects, and converts the replies into Qt types. Object paths travel in two forms:
 * percent-encoded in the request address for upload, download and signing, and as plain JSON
 * strings in the body for listing and removal. Requests are sent through BackendAuth::sendChecked
 * after a test that the client still exists. JSON replies are read strictly, so one malformed
 * entry fails the whole call rather than being skipped.
 */
#include "saas/backend_storage.h"

#include "models/app_error.h"
#include "saas/backend_auth.h"
#include "saas/json_fields.h"

#include <QJsonDocument>

namespace varnelo {

namespace {

BackendRequest jsonRequest(QByteArray method, QByteArray path, const QJsonObject &body)
{
    return BackendRequest::withJson(
        std::move(method), std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A missing or null id marks a folder, and its size, type and time then keep their defaults. For a
// file, absent metadata reads as an empty object, giving size 0 and no type, while a field of the
// wrong type still throws.
StorageEntry readEntry(const QJsonValue &value, const QString &source)
{
    if (!value.isObject())
        throw FormatError(QStringLiteral("%1: an entry is not a JSON object").arg(source));
    const JsonFields fields(value.toObject(), source);
    StorageEntry entry;
    entry.name = fields.string(QStringLiteral("name"));
    entry.id = fields.optionalString(QStringLiteral("id"));
    if (entry.id) {
        // The prefix makes an error name the field as "metadata.size" rather than just "size".
        const JsonFields metadata(
            fields.optionalObject(QStringLiteral("metadata")), source, QStringLiteral("metadata."));
        entry.size = metadata.optionalInteger(QStringLiteral("size")).value_or(0);
        entry.mimeType = metadata.optionalString(QStringLiteral("mimetype")).value_or(QString());
        if (const std::optional<QString> created = fields.optionalString(QStringLiteral("created_at"))) {
            // A timestamp that is a string but does not parse leaves createdAt unset; it does not
            // fail the listing.
            const QDateTime at = QDateTime::fromString(*created, Qt::ISODateWithMs);
            if (at.isValid())
                entry.createdAt = at;
        }
    }
    return entry;
}

} // namespace

// Splits before encoding, because encoding the whole path would turn its separators into %2F. For
// example, bucket "files" and path "/a b//c.txt" give "files/a%20b/c.txt". A slash inside the
// bucket name is encoded, and an empty path leaves just the bucket.
QByteArray storageObjectPath(const QString &bucket, const QString &path)
{
    QByteArrayList segments{QUrl::toPercentEncoding(bucket)};
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::toPercentEncoding(segment));
    return segments.join('/');
}

QCoro::Task<QString> BackendStorage::upload(QString bucket, QString path, QByteArray bytes, QString contentType)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request;
    request.method = "POST";
    request.path = "/storage/v1/object/" + storageObjectPath(bucket, path);
    request.contentType = contentType.toUtf8();
    request.body = bytes;
    // Tells the server to refuse the upload if the name is taken, which keeps the rule that
    // objects are not overwritten.
    request.headers.emplaceBack("x-upsert", "false");
    // Stored with the object: caches may reuse a downloaded copy for an hour.
    request.headers.emplaceBack("cache-control", "max-age=3600");
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const QString key = JsonFields::parseObject(reply.body, reply.endpoint).string(QStringLiteral("Key"));
    co_return key;
}

QCoro::Task<QByteArray> BackendStorage::download(QString bucket, QString path, qint64 maxBytes)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request;
    request.path = "/storage/v1/object/" + storageObjectPath(bucket, path);
    // The limit is passed with the request so that it can act during the transfer, not after the
    // whole body is in memory.
    request.maxReplyBytes = maxBytes;
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    co_return reply.body;
}

QCoro::Task<QList<StorageEntry>> BackendStorage::list(QString bucket, QString prefix, int limit, int offset)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    // The fixed sort by name gives successive pages a common order; with limit 100, offsets 0, 100
    // and 200 walk through the listing.
    const QJsonObject body{{QStringLiteral("prefix"), prefix}, {QStringLiteral("limit"), limit},
        {QStringLiteral("offset"), offset},
        {QStringLiteral("sortBy"),
            QJsonObject{
                {QStringLiteral("column"), QStringLiteral("name")}, {QStringLiteral("order"), QStringLiteral("asc")}}}};
    const BackendRequest request
        = jsonRequest("POST", "/storage/v1/object/list/" + QUrl::toPercentEncoding(bucket), body);
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    QList<StorageEntry> entries;
    for (const QJsonValue &value : JsonFields::parseArray(reply.body, reply.endpoint))
        entries.append(readEntry(value, reply.endpoint));
    co_return entries;
}

QCoro::Task<QStringList> BackendStorage::remove(QString bucket, QStringList paths)
{
    // Nothing to remove means no request, and this succeeds even when the client is already
    // closed.
    if (paths.isEmpty())
        co_return QStringList();
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    // The paths are sent unencoded because they are JSON data here, not part of the address.
    const BackendRequest request = jsonRequest("DELETE", "/storage/v1/object/" + QUrl::toPercentEncoding(bucket),
        {{QStringLiteral("prefixes"), QJsonArray::fromStringList(paths)}});
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    QStringList removed;
    for (const QJsonValue &value : JsonFields::parseArray(reply.body, reply.endpoint)) {
        if (!value.isObject())
            throw FormatError(QStringLiteral("%1: an entry is not a JSON object").arg(reply.endpoint));
        removed.append(JsonFields(value.toObject(), reply.endpoint).string(QStringLiteral("name")));
    }
    co_return removed;
}

QCoro::Task<QUrl> BackendStorage::signedUrl(QString bucket, QString path, int seconds)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    // Read before the co_await, since m_auth may have become null by the time the reply arrives.
    const QByteArray base = m_auth->baseUrl().toEncoded();
    const BackendRequest request = jsonRequest(
        "POST", "/storage/v1/object/sign/" + storageObjectPath(bucket, path), {{QStringLiteral("expiresIn"), seconds}});
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const QString relative
        = JsonFields::parseObject(reply.body, reply.endpoint).nonEmptyString(QStringLiteral("signedURL"));
    // The value is appended directly to "/storage/v1", so without a leading slash the two would
    // run together, as in "/storage/v1object".
    if (!relative.startsWith(QLatin1Char('/')))
        throw FormatError(QStringLiteral("%1: the field \"signedURL\" is not a path").arg(reply.endpoint));
    // The signed path is already percent-encoded, so it is parsed as encoded text; encoding it
    // again would change the escapes and the token in it.
    const QUrl address = QUrl::fromEncoded(base + "/storage/v1" + relative.toUtf8(), QUrl::StrictMode);
    co_return address;
}

} // namespace varnelo
