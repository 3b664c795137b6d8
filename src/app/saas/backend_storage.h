#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace varnelo {

class BackendAuth;

// One entry of a storage listing; a folder has no id.
struct StorageEntry {
    QString name;
    std::optional<QString> id;
    qint64 size = 0;
    QString mimeType;
    std::optional<QDateTime> createdAt; // as the server stamped it
    bool isFolder() const { return !id.has_value(); }
};

// The file storage as the signed-in user. Objects are never overwritten: an upload onto an
// existing name is refused with DuplicateObjectError.
class BackendStorage {
public:
    explicit BackendStorage(BackendAuth *auth) : m_auth(auth) { }

    // Returns the object's full key ("<bucket>/<path>").
    QCoro::Task<QString> upload(QString bucket, QString path, QByteArray bytes, QString contentType);
    // A file longer than `maxBytes` (when not 0) is refused with FileTooLargeError as it arrives.
    QCoro::Task<QByteArray> download(QString bucket, QString path, qint64 maxBytes = 0);
    // One level below `prefix` (a folder path without a trailing slash, empty for the root).
    QCoro::Task<QList<StorageEntry>> list(QString bucket, QString prefix, int limit = 100, int offset = 0);
    // Removes the objects; returns the names actually removed (missing ones are skipped).
    QCoro::Task<QStringList> remove(QString bucket, QStringList paths);
    // An address that reads the object without credentials for `seconds`.
    QCoro::Task<QUrl> signedUrl(QString bucket, QString path, int seconds);

private:
    QPointer<BackendAuth> m_auth;
};

// "<bucket>/<path>" with each segment percent-encoded and empty segments dropped.
QByteArray storageObjectPath(const QString &bucket, const QString &path);

} // namespace varnelo
