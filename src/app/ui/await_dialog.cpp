/*
 * Turns a dialog's two possible endings, finished or destroyed, into one awaitable result held by
 * a shared promise.
 */
#include "ui/await_dialog.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDialog>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace varnelo {

QCoro::Task<int> awaitDialog(QDialog *dialog)
{
    auto outcome = std::make_shared<QPromise<int>>();
    outcome->start();
    auto settle = [outcome](int result) {
        // Deleting a dialog after it finished fires the second connection too; the first result
        // stands.
        if (outcome->future().isFinished())
            return;
        outcome->addResult(result);
        outcome->finish();
    };
    // The application is the context of both connections, so they outlive the dialog's own.
    QObject::connect(dialog, &QDialog::finished, QCoreApplication::instance(), settle);
    QObject::connect(
        dialog, &QObject::destroyed, QCoreApplication::instance(), [settle] { settle(QDialog::Rejected); });
    // Opened only after both connections exist, so an early end is caught too.
    dialog->open();
    QFuture<int> result = outcome->future();
    co_return co_await result;
}

} // namespace varnelo
