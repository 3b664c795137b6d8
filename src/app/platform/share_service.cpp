/*
 * Shares by filling the clipboard and returning a message that tells the user to paste; for files
 * it also opens their folder.
 */
#include "platform/share_service.h"

#include "models/bidi_text.h"
#include "platform/url_launcher.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace varnelo {

QString ClipboardShareService::shareFiles(const QList<SharedFile> &files, const QString &)
{
    // With no files the clipboard keeps its content and the message is empty.
    if (files.isEmpty())
        return {};
    QList<QUrl> urls;
    for (const SharedFile &file : files)
        urls.append(QUrl::fromLocalFile(file.path));
    // The clipboard takes ownership of this object, so it is not deleted here.
    auto *data = new QMimeData;
    data->setUrls(urls); // text/uri-list: a file manager, chat or mail program pastes the files
    QGuiApplication::clipboard()->setMimeData(data);
    // Only the first file's folder is opened and named in the message.
    const QString folder = QFileInfo(files.first().path).absolutePath();
    m_launcher.open(QUrl::fromLocalFile(folder));
    return QStringLiteral("نُسخت الملفات، الصقها في برنامج المحادثة أو البريد. مكانها: %1")
        .arg(leftToRight(QDir::toNativeSeparators(folder)));
}

QString ClipboardShareService::shareText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return QStringLiteral("نُسخ النص، الصقه حيث تريد.");
}

} // namespace varnelo
