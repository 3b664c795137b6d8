#include "screens/settings_screen.h"

#include "screens/screen_context.h"
#include "screens/settings/account_card.h"
#include "screens/settings/appearance_card.h"
#include "screens/settings/backups_card.h"
#include "screens/settings/currencies_card.h"
#include "screens/settings/font_card.h"
#include "screens/settings/information_card.h"
#include "screens/settings/links_panel.h"
#include "screens/settings/notebook_card.h"
#include "screens/settings/protection_card.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/share_button.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kSidePanelGap = 284; // from the column's start to the panel's left edge
constexpr int kSidePanelTop = 20;

// Hands the wheel over a drop-down or slider without the focus to the page, which scrolls:
// turning the wheel to read the settings must not change the font on the way.
class WheelToPage : public QObject {
public:
    WheelToPage(QWidget *page, QObject *parent) : QObject(parent), m_page(page) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *control = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Wheel || !control || control->hasFocus())
            return false;
        QCoreApplication::sendEvent(m_page, event);
        return true;
    }

private:
    QWidget *m_page;
};

} // namespace

SettingsScreen::SettingsScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::xl);
    auto *columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kColumnWidth);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::s);
    centred->addWidget(columnWidget);
    m_scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // The cards, in the order they are shown; each opens its dialogs over this page.
    QList<SettingsCard *> cards;
    const auto stack = [column, &cards](auto *card) {
        column->addSpacing(Spacing::s);
        column->addWidget(card);
        cards.append(card);
        return card;
    };
    stack(new AppearanceCard(m_context, this));
    stack(new ProtectionCard(m_context, this));
    stack(new NotebookCard(m_context, this));
    stack(new FontCard(m_context, this));
    m_currencies = stack(new CurrenciesCard(m_context, this));
    m_backups = stack(new BackupsCard(m_context, this));
    stack(new InformationCard(m_context, this));

    column->addSpacing(Spacing::m);
    column->addWidget(new ShareButton(m_context, this));
    auto *account = new AccountCard(m_context, this);
    column->addWidget(account);
    cards.append(account);
    // Signing out and deleting the account wait for a backup being saved or restored, and backups
    // wait for an account deletion.
    connect(m_backups, &BackupsCard::busyChanged, account, &AccountCard::setHeldBack);
    connect(account, &AccountCard::busyChanged, m_backups,
        [backups = m_backups](bool busy) { backups->setEnabled(!busy); });
    m_account = account;

    auto *footer = settings::textLabel(QStringLiteral("فارنيلو"), "footer", columnWidget);
    footer->setAlignment(Qt::AlignCenter);
    column->addSpacing(Spacing::m);
    column->addWidget(footer);
    column->addStretch();

    m_sidePanel = new LinksPanel(m_context, this);

    auto *wheel = new WheelToPage(m_scroll->viewport(), this);
    for (QWidget *control : content->findChildren<QWidget *>()) {
        if (!qobject_cast<QComboBox *>(control) && !qobject_cast<QSlider *>(control))
            continue;
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(wheel);
    }

    connect(&m_context.theme, &ThemeController::themeChanged, this,
        [this](const Theme &theme) { setStyleSheet(settings::styleSheet(theme)); });
    setStyleSheet(settings::styleSheet(m_context.theme.theme()));
    // Every widget of the page in place: the cards show the theme and the state from now on.
    for (SettingsCard *card : std::as_const(cards))
        card->start();
}

bool SettingsScreen::busy() const
{
    return m_backups->busy() || m_account->busy();
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_currencies->fitButtonsTo(width());
    placeSidePanel();
}

void SettingsScreen::placeSidePanel()
{
    const bool wide = window()->width() >= kWideWindowWidth;
    // Beside the centred column on its left, where the window leaves room for it.
    const int left = (width() - kColumnWidth) / 2 - kSidePanelGap;
    m_sidePanel->setVisible(wide && left >= 0);
    if (m_sidePanel->isVisible()) {
        m_sidePanel->move(left, kSidePanelTop);
        m_sidePanel->raise();
    }
}

} // namespace varnelo
