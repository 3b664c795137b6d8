#pragma once

#include "screens/settings/settings_card.h"

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace varnelo {

// "العملات", a frame without a section title: adding a currency, choosing the default one, and the
// list of currencies, each row offering in its context menu (or with Delete) what can be done
// with it; the built-in currencies carry a padlock instead of a delete button.
class CurrenciesCard final : public SettingsCard {
public:
    // Below this width of the page the two buttons stand one under the other.
    static constexpr int kStackedButtonsBelow = 480;

    CurrenciesCard(const ScreenContext &context, QWidget *page);
    // Lays the buttons out for a page `width` wide: the default currency's name can be long, and
    // on a narrow page its button goes under the other one rather than pushing the page sideways.
    void fitButtonsTo(int width);

protected:
    void refresh() override;
    void applyTheme(const Theme &theme) override;

private:
    void rebuildList();

    QPushButton *m_defaultCurrency;
    QBoxLayout *m_buttons; // side by side, or one under the other when narrow
    QVBoxLayout *m_list;
    QString m_shownCurrencies; // what the list was built for
};

} // namespace varnelo
