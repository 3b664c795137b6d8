#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace varnelo::test {

// The dialog on screen now, or null.
inline QDialog *visibleDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The dialog on screen, processing events until one shows (at most a second).
inline QDialog *openDialog()
{
    QDialog *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = visibleDialog()) != nullptr; }, 1000))
        return nullptr;
    return found;
}

// What a button says: its text, or the accessible name of a button that lays out labels of its own.
inline QString buttonLabel(const QPushButton *b)
{
    return b->text().isEmpty() ? b->accessibleName() : b->text();
}

// A button of a dialog by its text.
inline QPushButton *button(QDialog *dialog, const QString &text)
{
    for (auto *b : dialog->findChildren<QPushButton *>())
        if (buttonLabel(b) == text)
            return b;
    return nullptr;
}

// The first button of the dialog on screen whose text starts with `label`, processing events
// until there is one (at most a second).
inline QPushButton *buttonStartingWith(const QString &label)
{
    QPushButton *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (QDialog *dialog = visibleDialog())
                for (auto *b : dialog->findChildren<QPushButton *>())
                    if (buttonLabel(b).startsWith(label))
                        return (found = b) != nullptr;
            return false;
        },
        1000);
    return shown ? found : nullptr;
}

// Presses the buttons of the dialogs that open next, one dialog after another; each press waits
// for its dialog from the event loop, so the code that opens the dialogs runs meanwhile.
inline void answerDialogs(QObject *context, QStringList buttons)
{
    if (buttons.isEmpty())
        return;
    QTimer::singleShot(0, context, [context, buttons]() mutable {
        const QString label = buttons.takeFirst();
        QPushButton *target = buttonStartingWith(label);
        QVERIFY2(target, qPrintable(label));
        target->click();
        answerDialogs(context, buttons);
    });
}

} // namespace varnelo::test
