/*
 * Converts the customer list's order to and from its settings text, and sorts customers by it. The
 * store's order is the fallback throughout: unmatched text reads as it, and sorting by it returns
 * the list untouched. The other two orders sort stably from that incoming order, so callers must
 * pass the list as the store gave it.
 */
#include "app_state/customer_order.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace varnelo {

QString customerOrderSetting(CustomerOrder order)
{
    switch (order) {
    case CustomerOrder::Name: return QStringLiteral("name");
    case CustomerOrder::Balance: return QStringLiteral("balance");
    case CustomerOrder::LastMovement: break;
    }
    return QStringLiteral("last_movement");
}

CustomerOrder customerOrderFromSetting(const QString &text)
{
    // The match is exact, including case, so "Name" would read as the store's order.
    if (text == QLatin1String("name"))
        return CustomerOrder::Name;
    if (text == QLatin1String("balance"))
        return CustomerOrder::Balance;
    return CustomerOrder::LastMovement;
}

QList<CustomerRecord> orderedCustomers(
    QList<CustomerRecord> customers, CustomerOrder order, const QHash<qint64, MinorUnits> &netByCustomer)
{
    switch (order) {
    case CustomerOrder::LastMovement: break;
    case CustomerOrder::Name: {
        QCollator collator{QLocale(QLocale::Arabic)};
        collator.setNumericMode(true); // "محل 2" before "محل 10"
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // One key per name, compared cheaply: thousands of customers sort on every keystroke of a
        // search.
        std::vector<std::pair<QCollatorSortKey, CustomerRecord>> keyed;
        keyed.reserve(customers.size());
        // Moving the records out leaves husks in the list, which is why it is cleared before the
        // sorted records are moved back in.
        for (CustomerRecord &c : customers)
            keyed.emplace_back(collator.sortKey(c.name), std::move(c));
        std::stable_sort(
            keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        customers.clear();
        for (auto &entry : keyed)
            customers.append(std::move(entry.second));
        break;
    }
    case CustomerOrder::Balance: {
        // Compares by distance from zero: nets of -500, 300 and 0 come out in that order.
        const auto size = [&](const CustomerRecord &c) {
            const MinorUnits net = netByCustomer.value(c.id);
            return net < 0 ? -net : net;
        };
        std::stable_sort(customers.begin(), customers.end(),
            [&](const CustomerRecord &a, const CustomerRecord &b) { return size(a) > size(b); });
        break;
    }
    }
    return customers;
}

} // namespace varnelo
