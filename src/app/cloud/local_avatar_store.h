#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnelo {

// One account's picture on this computer: the file `avatar` in the folder
// `profile_avatars/<account id>` of the support folder. Writes to one file run one after another
// (across every store object of the process): each goes to "avatar.pending", is flushed, and is
// then moved over the picture, so a reader finds the old picture or the new one, never a part.
class LocalAvatarStore {
public:
    static constexpr qint64 kMaxBytes = qint64(20) * 1024 * 1024;
    static constexpr const char *kFolderName = "profile_avatars";
    static constexpr const char *kFileName = "avatar";

    // Fails with AppError "Invalid account identifier" unless the id is letters, digits, "_" and
    // "-" only (it names a folder). An empty `supportFolder` is the program's own.
    explicit LocalAvatarStore(QString accountId, QString supportFolder = {});
    static bool acceptsAccountId(const QString &accountId);

    // The account's picture folder (what deleting the account removes) and its file.
    static QString folderFor(const QString &supportFolder, const QString &accountId);
    QString folder() const { return m_folder; }
    QString file() const;

    // Stores 1 byte to 20 MiB (AppError "Avatar must be 1 byte to 20 MiB" otherwise) and returns
    // the file. With `onlyIfMissing`, a picture already there (or stored by a write queued before)
    // is kept and returned.
    QCoro::Task<QString> save(QByteArray bytes, bool onlyIfMissing = false);
    // The file, when there is one.
    std::optional<QString> read() const;
    // Removes the account's picture folder, after any write to it in progress.
    QCoro::Task<> remove();

private:
    QString m_folder;
};

} // namespace varnelo
