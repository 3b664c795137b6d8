#pragma once

#include "models/records.h"

#include <QHash>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class AppState;
class MessageBar;
class Navigator;
class UrlLauncher;
struct Theme;

// One customer's account: contact, balance per currency and the dated list of movements, with the
// forms to add, edit and delete movements.
class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    CustomerDetailScreen(AppState &state, Navigator &navigator, MessageBar &messages, UrlLauncher &launcher,
                         qint64 customerId, bool embedded, QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> newMovement(std::optional<FinancialMovement> existing = std::nullopt);
    QCoro::Task<> manageMovement(qint64 movementId);
    void call();
    void messageOnWhatsApp();
    void setQuery(const QString &query);

    bool loading() const { return m_loading; }
    const QList<CustomerBalance> &balances() const { return m_balances; }
    const QList<FinancialMovement> &movements() const { return m_movements; }
    QString countText() const;

Q_SIGNALS:
    void closeRequested();

private:
    void rebuild();
    void openPhoneLink(bool whatsapp);

    AppState &m_state;
    Navigator &m_navigator;
    MessageBar &m_messages;
    UrlLauncher &m_launcher;
    const qint64 m_customerId;
    const bool m_embedded;
    bool m_loading = true;
    std::optional<CustomerRecord> m_customer;
    QList<CustomerBalance> m_balances;
    QList<FinancialMovement> m_movements;
    QHash<qint64, qint64> m_linkSources;
    QString m_query;

    QLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_back, *m_searchButton, *m_searchClose = nullptr, *m_add;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

// WhatsApp's click-to-chat host; VARNELO_WHATSAPP_HOST overrides it.
QString whatsAppHost();

} // namespace varnelo
