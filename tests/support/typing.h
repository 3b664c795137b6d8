#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace varnelo::test {

// Types `text` into `widget` one character at a time as a keyboard would, for the characters
// QTest::keyClicks cannot send (Arabic letters and digits).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace varnelo::test
