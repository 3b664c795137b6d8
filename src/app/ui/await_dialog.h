#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

namespace varnelo {

// Opens `dialog` with open() (window-modal, no nested event loop) and finishes with its result
// once it is finished, or with QDialog::Rejected when it is destroyed first: Qt emits no
// `finished` for an open dialog whose parent is deleted, so awaiting that signal alone could wait
// for ever. The caller keeps a QPointer to the dialog to read its fields afterwards and checks its
// own guard before touching itself.
QCoro::Task<int> awaitDialog(QDialog *dialog);

// Awaits `opened` like awaitDialog and gives what `read` reads from it when it was accepted,
// nothing when it was rejected or destroyed; the dialog is deleted afterwards. For dialogs whose
// class holds their answer (a colour, a currency).
template <typename Result, typename Dialog, typename Read>
QCoro::Task<std::optional<Result>> awaitDialogValue(Dialog *opened, Read read)
{
    QPointer<Dialog> dialog(opened);
    auto waiting = awaitDialog(opened);
    const int result = co_await std::move(waiting);
    if (!dialog)
        co_return std::nullopt;
    std::optional<Result> value;
    if (result == QDialog::Accepted)
        value = std::invoke(read, *dialog);
    dialog->deleteLater();
    co_return value;
}

} // namespace varnelo
