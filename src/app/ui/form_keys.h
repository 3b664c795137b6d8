#pragma once

#include <initializer_list>

class QAbstractButton;
class QDialog;
class QWidget;

namespace varnelo {

// Keyboard behaviour of a form dialog, the same in every form:
// - Enter in a one-line field that has a next field moves to it (the field's "next" action);
// - Enter in the last field submits; in a multi-line last field Shift+Enter starts a new line;
// - Enter in a one-line field not in the list submits too (the default button);
// - Ctrl+Enter submits from anywhere, also from a multi-line field not in the list;
// - no other button of the dialog acts on Enter.
// The submit button becomes the dialog's default button.
void setUpFormKeys(QDialog *dialog, std::initializer_list<QWidget *> fields, QAbstractButton *submit);

// Enter presses the focused button anywhere in `window` (a tool button, a push button outside a
// dialog, a row's action): Qt's buttons outside dialogs take only Space, and hand Enter on to
// their parents, up to the window, where it is caught. A widget that uses Enter itself keeps it.
void pressFocusedButtonOnEnter(QWidget *window);

} // namespace varnelo
