#pragma once

#include <QCoroTask>

class QDialog;

namespace varnelo {

// Opens `dialog` with open() (window-modal, no nested event loop) and finishes with its result
// once it is finished, or with QDialog::Rejected when it is destroyed first: Qt emits no
// `finished` for an open dialog whose parent is deleted, so awaiting that signal alone could wait
// for ever. The caller keeps a QPointer to the dialog to read its fields afterwards and checks its
// own guard before touching itself.
QCoro::Task<int> awaitDialog(QDialog *dialog);

} // namespace varnelo
