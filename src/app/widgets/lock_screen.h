#pragma once

#include "ui/theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;

namespace varnelo {

class BusyIndicator;

// What the app lock shows instead of the ledgers: a card in the primary colour with the lock's
// icon and title, the privacy line, the PIN field (PIN lock only), the unlock button and a status
// line. It decides nothing: the lock gate tells it what to show and hears its requests.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 470;
    static constexpr int kFadeMs = 220;

    explicit LockScreen(QWidget *parent = nullptr);
    void applyTheme(const Theme &theme);
    // The kind of lock, whether a verification runs, and the status line (none: the reassuring hint).
    void showState(bool biometric, bool busy, const std::optional<QString> &message);
    // The PIN field in PIN mode, the button otherwise.
    void focusInput();
    QString pinText() const;
    void clearPin();
    QLineEdit *pinField() const { return m_pin; }
    QPushButton *unlockButton() const { return m_button; }
    QString statusText() const;

Q_SIGNALS:
    void authenticateRequested(); // the button in biometric mode
    void pinSubmitted(); // the button in PIN mode, or Enter in the PIN field

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void fadeInStatus();

    Theme m_theme;
    bool m_biometric = false;
    bool m_busy = false;
    std::optional<QString> m_message;
    QFrame *m_card;
    QLabel *m_cardIcon, *m_title, *m_subtitle;
    QLabel *m_shield, *m_privacy, *m_padlock;
    QLabel *m_pinLabel;
    QLineEdit *m_pin;
    QPushButton *m_button;
    BusyIndicator *m_spinner;
    QLabel *m_buttonIcon, *m_buttonText;
    QLabel *m_status;
    QGraphicsOpacityEffect *m_statusOpacity;
    QPropertyAnimation *m_fade;
};

} // namespace varnelo
