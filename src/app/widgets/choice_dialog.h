#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

struct Choice {
    enum class Style { Plain, Filled, Destructive };
    QString label;
    Style style = Style::Plain;
};

// A small dialog with an icon, a title, a text and a row of buttons. Gives the index of the
// pressed button, or −1 when the dialog is dismissed.
QCoro::Task<int> askChoice(QWidget *parent, const Theme &theme, QString iconResource, QColor iconColor, QString title,
    QString text, QList<Choice> choices);

// What to do with the customer movements linked to a notebook or page being deleted: true deletes
// them, false keeps them with their current amounts, nothing backs out.
QCoro::Task<std::optional<bool>> linkedDeleteChoice(QWidget *parent, const Theme &theme);

} // namespace varnelo
