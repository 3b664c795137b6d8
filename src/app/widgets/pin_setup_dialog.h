#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace varnelo {

struct Theme;

// Makes `field` a PIN field: obscured with "•", digits 0–9 only, at most four, read left to right
// and centred.
void setUpPinField(QLineEdit *field);

// Asks for a new four-digit PIN twice ("إعداد رمز سري"). Gives the PIN when both fields are valid
// and "حفظ" is chosen, nothing when the dialog is cancelled or dismissed. Stores nothing.
QCoro::Task<std::optional<QString>> showPinSetupDialog(QWidget *parent, const Theme &theme);

} // namespace varnelo
