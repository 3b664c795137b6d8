#pragma once

#include <QByteArray>
#include <QString>

namespace varnelo {

// Reads a whole file (or a device such as a pipe) of at most maxBytes. A larger source is refused
// without being read whole: a regular file by its size, anything else once maxBytes have come.
// Failures are FileErrors naming the path and the reason; a source too large is a FileTooLargeError.
QByteArray readFileBounded(const QString &path, qsizetype maxBytes);

} // namespace varnelo
