#pragma once

#include "screens/settings/settings_card.h"

namespace varnelo {

// The cloud account's actions ("accountActions"): sign-out (and, with the account deletion, its
// button beside it), shown only while a cloud account is signed in.
class AccountCard final : public SettingsCard {
public:
    AccountCard(const ScreenContext &context, QWidget *page);

protected:
    void refresh() override;
};

} // namespace varnelo
