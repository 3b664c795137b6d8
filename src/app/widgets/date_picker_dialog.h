#pragma once

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

// A calendar on a card, with "إلغاء" and "اختيار": gives the chosen day, or nothing when the
// dialog is cancelled or closed. Enter chooses the day in focus; months and days are named in
// Arabic.
QCoro::Task<std::optional<QDate>> pickDate(
    QWidget *parent, const Theme &theme, QDate initial, QDate minimum, QDate maximum);

} // namespace varnelo
