#pragma once

#include "platform/share_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace varnelo {

// A name the user gave (a customer, a notebook) made fit to be part of a file name on Windows and
// elsewhere: the characters no file name may hold and control characters become "_", and the
// trailing dots and spaces Windows drops are removed.
QString fileNamePart(const QString &text);

// The name a customer's statement is shared or saved under: "كشف حساب <name> <yyyy-MM-dd>".
QString statementFileName(const QString &customerName, const QDate &issued);

// Writes a document for sharing into a new folder of its own under `temporaryRoot`: as images,
// one PNG per page at 300 dpi flattened on white, named "0001-<name>.png" onwards; otherwise
// "<name>.pdf". Folders of earlier shares older than a day are removed first (files shared from
// them may still be in use for a while). Throws std::runtime_error (a FileError for files).
QList<SharedFile> writeSharedDocument(const QByteArray &pdf, const QString &name, bool asImages,
    const QString &temporaryRoot, const QDateTime &now = QDateTime::currentDateTime());

// Writes the files away from the interface thread, then hands them to the share service; gives
// what the service says happened.
QCoro::Task<QString> shareDocument(
    QByteArray pdf, QString name, bool asImages, ShareService &service, QString temporaryRoot);

} // namespace varnelo
