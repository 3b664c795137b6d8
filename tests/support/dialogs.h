#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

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

// A button of a dialog by its text.
inline QPushButton *button(QDialog *dialog, const QString &text)
{
    for (auto *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace varnelo::test
