#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace varnelo::test {

// The dialog on screen, waiting up to a second for it.
inline QDialog *openDialog()
{
    for (int i = 0; i < 100; ++i) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                return dialog;
        QTest::qWait(10);
    }
    return nullptr;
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

// The first button of the dialog on screen whose text starts with `label`, waiting up to a second.
inline QPushButton *buttonStartingWith(const QString &label)
{
    for (int i = 0; i < 100; ++i) {
        if (QDialog *dialog = openDialog())
            for (auto *b : dialog->findChildren<QPushButton *>())
                if (buttonLabel(b).startsWith(label))
                    return b;
        QTest::qWait(10);
    }
    return nullptr;
}

// Presses the buttons of the dialogs that open next, one dialog after another. Each press returns
// to the event loop first: a dialog run with exec() ends only once its caller's loop regains control.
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
