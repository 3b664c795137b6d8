#pragma once

#include <QList>
#include <QString>

namespace varnelo {

class UrlLauncher;

// A file handed to the system's share service, with its media type.
struct SharedFile {
    QString path;
    QString mimeType;
};

// The system's share service. On Windows the Share window of the system; elsewhere the files are
// revealed in the file manager and put on the clipboard as a file list, ready to paste into a chat
// or mail program. Each call says in Arabic what happened, for the caller to show.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual QString shareFiles(const QList<SharedFile> &files, const QString &title) = 0;
    virtual QString shareText(const QString &text) = 0;
};

// Clipboard and file manager: what a desktop without a share window offers.
class ClipboardShareService final : public ShareService {
public:
    explicit ClipboardShareService(UrlLauncher &launcher) : m_launcher(launcher) { }
    QString shareFiles(const QList<SharedFile> &files, const QString &title) override;
    QString shareText(const QString &text) override;

private:
    UrlLauncher &m_launcher;
};

} // namespace varnelo
