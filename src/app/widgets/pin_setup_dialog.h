#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

// Asks for a new four-digit PIN twice ("إعداد رمز سري"). Gives the PIN when both fields are valid
// and "حفظ" is chosen, nothing when the dialog is cancelled or dismissed. Stores nothing.
QCoro::Task<std::optional<QString>> showPinSetupDialog(QWidget *parent, const Theme &theme);

// Asks for the current PIN once (`title`, `text`, the action `actionLabel`). Gives what was typed
// (four digits) when the action is chosen, nothing when cancelled. Checks nothing.
QCoro::Task<std::optional<QString>> showPinEntryDialog(
    QWidget *parent, const Theme &theme, QString title, QString text, QString actionLabel);

} // namespace varnelo
