#pragma once

#include "app_state/customer_tile_net.h"
#include "models/records.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>

namespace varnelo {

// The listed customers, one tile each, with the net each tile shows beside the name.
class CustomerListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    enum Role {
        IdRole = Qt::UserRole + 1,
        PhoneRole,
        NetTextRole, // the net's size with its currency ("1,500 ج.س"), masked while hidden; empty without movements
        SideRole, // "لنا" when the customer owes us, "علينا" when we owe him, empty when settled
        ToneRole, // the sign of the net: 1, -1 or 0
        MoreCurrenciesRole, // "+1", "+2"… for balances in further currencies; empty without
    };

    void setCustomers(QList<CustomerRecord> customers);
    // The balance rows of every customer (largest net first) and the currency the tiles show first.
    void setBalances(const QList<CustomerCurrencyBalance> &rows, const QString &defaultCode);
    // The balances are masked, as on the overview card.
    void setHidden(bool hidden);
    // Each customer's net in the default currency, for the order by balance.
    const QHash<qint64, MinorUnits> &netsInDefaultCurrency() const { return m_defaultNets; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void tilesChanged();

    QList<CustomerRecord> m_customers;
    QHash<qint64, QList<CustomerCurrencyBalance>> m_balances;
    QHash<qint64, CustomerTileNet> m_tiles;
    QHash<qint64, MinorUnits> m_defaultNets;
    bool m_hidden = false;
};

} // namespace varnelo
