#pragma once

#include <QWidget>

class QScrollArea;

namespace varnelo {

class AccountCard;
class BackupsCard;
class CurrenciesCard;
class LinksPanel;
struct ScreenContext;

// The settings tab: the cards of screens/settings/ stacked in a centred column (colours, the app
// lock, the notebook and writing switches, the font and its size, the currencies, file backups,
// the information pages), then sharing the program and the cloud account's actions; on wide
// windows the panel of the program's links stands beside the column. The page sets the style
// sheet the cards share, hands the wheel over its drop-downs and sliders to the scrolling, and
// keeps the account's actions waiting while a backup runs.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 680;
    static constexpr int kWideWindowWidth = 1500;

    SettingsScreen(const ScreenContext &context, QWidget *parent = nullptr);
    // Whether a backup is being saved or restored.
    bool busy() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSidePanel();

    const ScreenContext &m_context;
    QScrollArea *m_scroll;
    CurrenciesCard *m_currencies = nullptr;
    BackupsCard *m_backups = nullptr;
    AccountCard *m_account = nullptr;
    LinksPanel *m_sidePanel = nullptr;
};

} // namespace varnelo
