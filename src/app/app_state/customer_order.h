#pragma once

#include "models/money.h"
#include "models/records.h"

#include <QHash>
#include <QList>
#include <QString>

namespace varnelo {

// How the customer list is ordered; kept per account in the settings (customer_list_order).
enum class CustomerOrder {
    LastMovement, // the store's order: the latest activity (movements, creation, edits) first
    Name,
    Balance, // the largest net in the default currency first, whichever side it falls on
};

QString customerOrderSetting(CustomerOrder order);
// Unknown or missing text reads as the store's order.
CustomerOrder customerOrderFromSetting(const QString &text);

// The customers, given in the store's order, in `order`. `netByCustomer` holds each customer's net
// in the default currency (none counts as 0). Names compare as Arabic sorts them; ties keep the
// store's order.
QList<CustomerRecord> orderedCustomers(
    QList<CustomerRecord> customers, CustomerOrder order, const QHash<qint64, MinorUnits> &netByCustomer);

} // namespace varnelo
