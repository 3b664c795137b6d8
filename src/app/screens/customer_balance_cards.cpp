/*
 * Orders a customer's balances and draws each as a tinted card under a heading. The two steps are
 * separate: the widget keeps the order it is given, so a caller who wants the default currency
 * first calls the ordering function beforehand. The cards are filled once, in the constructor, so
 * a changed balance or theme needs a new widget.
 */
#include "screens/customer_balance_cards.h"

#include "models/currency_option.h"
#include "models/money.h"
#include "screens/customer_account.h"
#include "ui/theme.h"
#include "widgets/common.h"
#include "widgets/fitted_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace varnelo {

QList<CustomerBalance> defaultCurrencyFirst(QList<CustomerBalance> balances, const QString &defaultCurrency)
{
    // Stable, so the rest keep their order: USD, SAR, EUR with EUR as default becomes EUR, USD,
    // SAR. The list came by value, so the caller's own stays as it was.
    std::stable_partition(
        balances.begin(), balances.end(), [&](const CustomerBalance &b) { return b.currencyCode == defaultCurrency; });
    return balances;
}

CustomerBalanceCards::CustomerBalanceCards(
    const QList<CustomerBalance> &balances, const QString &defaultCurrency, const Theme &theme, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kAccountGap);
    auto *balancesLabel = new SectionLabel(QStringLiteral("أرصدة العميل"), nullptr, this);
    balancesLabel->applyTheme(theme);
    layout->addWidget(balancesLabel);
    // The zero balance stands in only for an empty list. A list that merely lacks the default
    // currency gets no card for it.
    const QList<CustomerBalance> shown
        = balances.isEmpty() ? QList<CustomerBalance>{{defaultCurrency, 0, 0}} : balances;
    for (const auto &balance : shown) {
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("balanceCard"));
        QColor tint = theme.primary;
        tint.setAlphaF(0.10);
        // The selector names the card because a plain QFrame rule would also style the labels
        // inside, as QLabel is a QFrame. HexArgb keeps the tint's alpha, which name() alone drops.
        card->setStyleSheet(QStringLiteral("QFrame#balanceCard { background: %1; border-radius: %2px; }")
                                .arg(tint.name(QColor::HexArgb))
                                .arg(Radius::tile));
        auto *grid = new QVBoxLayout(card);
        auto *name = new QLabel(CurrencyOption::byCode(balance.currencyCode).name, card);
        name->setFont(theme.font(TypeScale::label, true));
        auto *net = new FittedLabel(QStringLiteral("الصافي ") + formatMinor(balance.net(), balance.currencyCode), card);
        net->setFont(theme.font(TypeScale::title, true));
        auto *row = new QHBoxLayout;
        row->addWidget(
            new FittedLabel(QStringLiteral("لنا عليه ") + formatMinor(balance.receivable, balance.currencyCode), card));
        row->addWidget(
            new FittedLabel(QStringLiteral("علينا له ") + formatMinor(balance.payable, balance.currencyCode), card));
        grid->addWidget(name);
        grid->addWidget(net);
        grid->addLayout(row);
        layout->addWidget(card);
    }
}

} // namespace varnelo
