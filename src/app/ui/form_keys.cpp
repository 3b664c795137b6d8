/*
 * Turns Enter into form navigation and button presses by means of two event filters. setUpFormKeys
 * settles which button is the default, keeps the usable fields in order and hands them to a filter
 * that sees keys before the dialog's widgets do. pressFocusedButtonOnEnter puts the other filter
 * on a window, where it sees what the focused widget and its parents let pass. Returning true ends
 * a key there; false lets it go on.
 */
#include "ui/form_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace varnelo {

namespace {

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

class FormKeys : public QObject {
public:
    // The children are collected once, here; a widget added to the dialog later is not heard, so
    // the form must be complete first.
    FormKeys(QDialog *dialog, std::vector<QPointer<QWidget>> fields, QAbstractButton *submit)
        : QObject(dialog), m_fields(std::move(fields)), m_submit(submit)
    {
        // Every part of the form hears Ctrl+Enter, also a multi-line field that would take Enter.
        for (QWidget *child : dialog->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isEnter(key))
            return false;
        if (key->modifiers() & Qt::ControlModifier) {
            submit();
            return true;
        }
        const auto at = std::find(m_fields.begin(), m_fields.end(), watched);
        if (at == m_fields.end())
            return false; // any other one-line field: Enter goes on to the default button
        if (std::next(at) != m_fields.end()) {
            // A next field that has been destroyed leaves a null pointer: the focus stays, and
            // Enter is still used up.
            if (QWidget *next = std::next(at)->data())
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
        if ((key->modifiers() & Qt::ShiftModifier) && qobject_cast<QPlainTextEdit *>(watched))
            return false; // a new line in the notes
        submit();
        return true;
    }

private:
    void submit()
    {
        if (m_submit && m_submit->isEnabled())
            m_submit->click();
    }

    std::vector<QPointer<QWidget>> m_fields;
    QPointer<QAbstractButton> m_submit;
};

} // namespace

void setUpFormKeys(QDialog *dialog, std::initializer_list<QWidget *> fields, QAbstractButton *submit)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(button == submit);
    }
    std::vector<QPointer<QWidget>> kept;
    for (QWidget *field : fields) {
        // isVisibleTo also answers for a dialog not yet shown, when isVisible would be false for
        // its fields. A field hidden at this moment is left out for good, even if it appears
        // later.
        if (field && field->isVisibleTo(dialog))
            kept.emplace_back(field);
    }
    new FormKeys(dialog, std::move(kept), submit);
}

namespace {

class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries KeypadModifier, so that one is masked out; any other
        // modifier lets the key through.
        if (!isEnter(key) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void pressFocusedButtonOnEnter(QWidget *window)
{
    window->installEventFilter(new EnterPressesButtons(window));
}

} // namespace varnelo
