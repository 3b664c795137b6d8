#pragma once

#include "models/records.h"

#include <QWidget>

namespace varnelo {

struct Theme;

// The default currency's balance first, the others in the order given.
QList<CustomerBalance> defaultCurrencyFirst(QList<CustomerBalance> balances, const QString &defaultCurrency);

// «أرصدة العميل» and a card per currency: its name, the net, what is owed each way. A customer
// without movements shows the default currency at zero.
class CustomerBalanceCards : public QWidget {
    Q_OBJECT
public:
    CustomerBalanceCards(const QList<CustomerBalance> &balances, const QString &defaultCurrency, const Theme &theme,
        QWidget *parent = nullptr);
};

} // namespace varnelo
