#pragma once

#include "screens/settings/settings_card.h"

class QPushButton;

namespace varnelo {

// The cloud account's actions ("accountActions"): sign-out and, in the error colours, the
// account's deletion, shown only while a cloud account is signed in. While a deletion runs the
// card is busy: both buttons are disabled and busyChanged() lets the page hold back what must wait.
class AccountCard final : public SettingsCard {
    Q_OBJECT
public:
    AccountCard(const ScreenContext &context, QWidget *page);
    bool busy() const { return m_busy; }
    // A backup being saved or restored holds the account's actions back too.
    void setHeldBack(bool heldBack);

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void refresh() override;

private:
    void setBusy(bool busy);
    void updateButtons();

    QPushButton *m_signOut;
    QPushButton *m_delete;
    bool m_busy = false;
    bool m_heldBack = false;
};

} // namespace varnelo
