#pragma once

#include <QByteArrayView>
#include <QString>

namespace varnelo {

// Writes a whole file so that a reader finds either the old content or the new one, never a part
// of it: the bytes go to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target. On any failure (full disk, no right to write, a
// folder that does not exist) the old file stays as it was, the temporary file is removed, and a
// FileError names the path and the system's reason.
void writeFileAtomically(const QString &path, QByteArrayView bytes);

// Copies the file `from` to `to` the same way (a temporary file beside `to`, flushed and renamed),
// keeping its modification time, so that the copy is dated like the original. A source that
// cannot be read, like a target that cannot be written, is a FileError and leaves `to` as it was.
void copyFileAtomically(const QString &from, const QString &to);

} // namespace varnelo
