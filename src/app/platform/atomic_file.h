#pragma once

#include "models/app_error.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace varnelo {

// A file that could not be written, told apart from a failure of what produced its content.
class FileWriteError : public FileError {
public:
    using FileError::FileError;
};

// Writes a whole file so that a reader finds either the old content or the new one, never a part
// of it: the bytes go to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target. On any failure (full disk, no right to write, a
// folder that does not exist) the old file stays as it was, the temporary file is removed, and a
// FileWriteError names the path and the system's reason. A device or a pipe (a terminal,
// /dev/null) is written in place.
void writeFileAtomically(const QString &path, QByteArrayView bytes);

// Writes a whole file the same way from the pieces `produce` hands to its sink, so that a large
// content never has to be held whole. The file is opened with the first piece: a producer that
// fails before it (its exception goes through as it is) leaves no trace; one that fails later
// leaves the old file as it was.
using PieceSink = std::function<void(QByteArrayView)>;
void streamFileAtomically(const QString &path, const std::function<void(const PieceSink &)> &produce);

// Copies the file `from` to `to` the same way (a temporary file beside `to`, flushed and renamed),
// keeping its modification time, so that the copy is dated like the original. A source that
// cannot be read, like a target that cannot be written, is a FileError and leaves `to` as it was.
void copyFileAtomically(const QString &from, const QString &to);

} // namespace varnelo
