#pragma once

#include "models/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

// Whom a notebook's total goes to: a customer already kept, or a new one named like the notebook.
struct LinkCustomerChoice {
    std::optional<qint64> customerId; // none: a new customer
};

// Asks which customer a notebook's total is linked to when no customer bears the notebook's name:
// the first entry is "عميل جديد باسم الدفتر", the customers follow, narrowed as the search field is
// typed into (name or phone). Enter or a double click takes the highlighted entry; nothing when
// cancelled or dismissed.
QCoro::Task<std::optional<LinkCustomerChoice>> chooseLinkCustomer(
    QWidget *parent, const Theme &theme, QList<CustomerRecord> customers, QString notebookTitle);

} // namespace varnelo
