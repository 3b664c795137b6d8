#pragma once

#include "ui/theme.h"

#include <QCoroTask>
#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace varnelo {

class BusyIndicator;

// A small form that prepares a WhatsApp message to the support number: the sender's name and the
// message, opened in WhatsApp ready to send.
class WhatsAppMessageForm : public QWidget {
    Q_OBJECT
public:
    // Opens the prepared link; its failure reaches the caller of send().
    using OpenLink = std::function<QCoro::Task<>(QUrl link)>;

    static constexpr int kNameLength = 80;
    static constexpr int kMessageLength = 1200;

    WhatsAppMessageForm(QString recipient, QString title, QString supportNumber, OpenLink open, const Theme &theme,
        QWidget *parent = nullptr);
    void applyTheme(const Theme &theme);
    // "أكمل على واتساب": ignored while busy; both fields are required.
    QCoro::Task<> send();
    bool busy() const { return m_busy; }
    QPushButton *sendButton() const { return m_send; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *messageField() const { return m_message; }
    QString nameError() const;
    QString messageError() const;

private:
    // The button's press: the open action's failure has been handled by whoever gave it.
    QCoro::Task<> sendFromButton();
    void setBusy(bool busy);
    bool validate();

    const QString m_recipient, m_supportNumber;
    OpenLink m_open;
    bool m_busy = false;
    QLabel *m_logo, *m_title, *m_text, *m_nameError, *m_messageError, *m_numberLine;
    QLineEdit *m_name;
    QPlainTextEdit *m_message;
    QPushButton *m_send;
    QIcon m_openIcon;
    BusyIndicator *m_progress;
};

} // namespace varnelo
