/*
 * Feeds a list view with customers and the net balance shown beside a name. Customers and balances
 * arrive through separate setters, in either order, and data() joins them by customer id when a
 * row is asked for. setBalances() works out the tile nets ahead, so painting a tile costs a hash
 * lookup. A new customer list resets the model, while new balances or masking keep the rows, and
 * with them the view's selection.
 */
#include "screens/customer_list_model.h"

#include "models/money.h"
#include "widgets/balance_overview_card.h"
#include "widgets/common.h"

namespace varnelo {

void CustomerListModel::setCustomers(QList<CustomerRecord> customers)
{
    beginResetModel();
    m_customers = std::move(customers);
    endResetModel();
}

void CustomerListModel::setBalances(const QList<CustomerCurrencyBalance> &rows, const QString &defaultCode)
{
    m_balances.clear();
    for (const CustomerCurrencyBalance &row : rows)
        m_balances[row.customerId].append(row);
    m_tiles.clear();
    m_defaultNets.clear();
    for (auto it = m_balances.cbegin(); it != m_balances.cend(); ++it) {
        // Where no net comes back the customer gets no entry, and data() then answers the net
        // roles with empty text and tone 0.
        if (const auto tile = customerTileNet(it.value(), defaultCode))
            m_tiles.insert(it.key(), *tile);
        for (const CustomerCurrencyBalance &row : it.value())
            if (row.currencyCode == defaultCode)
                m_defaultNets.insert(it.key(), row.net());
    }
    tilesChanged();
}

void CustomerListModel::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    tilesChanged();
}

void CustomerListModel::tilesChanged()
{
    // Without customers there is no row 0 to name. With three, the range runs from row 0 to row 2,
    // so views ask for those tiles again.
    if (!m_customers.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_customers.size()) - 1));
}

int CustomerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_customers.size());
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CustomerRecord &c = m_customers.at(index.row());
    const auto tile = m_tiles.constFind(c.id);
    const bool hasTile = tile != m_tiles.cend();
    switch (role) {
    case Qt::DisplayRole: return c.name;
    case PhoneRole: return c.phone;
    case IdRole: return c.id;
    case NetTextRole:
        if (!hasTile)
            return QString();
        return m_hidden ? BalanceOverviewCard::kMask : formatMinor(qAbs(tile->net), tile->currencyCode);
    case SideRole:
        if (!hasTile || m_hidden || tile->net == 0)
            return QString();
        return tile->net > 0 ? QStringLiteral("لنا") : QStringLiteral("علينا");
    // The difference of two comparisons: a net of -500 gives 0 - 1 = -1, and 500 gives 1 - 0 = 1.
    case ToneRole: return !hasTile || m_hidden ? 0 : (tile->net > 0) - (tile->net < 0);
    case MoreCurrenciesRole:
        return hasTile && tile->moreCurrencies > 0 ? QStringLiteral("+%1").arg(tile->moreCurrencies) : QString();
    // A screen reader reads the whole tile, every currency's net with it unless the balances are hidden.
    case Qt::AccessibleTextRole: {
        QStringList parts{c.name, phoneLineText(c.phone)};
        if (!m_hidden) {
            for (const CustomerCurrencyBalance &b : m_balances.value(c.id))
                parts.append(QStringLiteral("الصافي ") + formatMinor(b.net(), b.currencyCode));
        }
        return parts.join(QStringLiteral("، "));
    }
    default: return {};
    }
}

} // namespace varnelo
