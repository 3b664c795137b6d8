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
class PinField;

// What the lock screen shows; the gate decides it.
struct LockScreenState {
    bool biometric = false; // the button raises Windows Hello and no PIN field shows
    bool busy = false; // a verification runs
    std::optional<QString> message; // the status line; none: the reassuring hint
    bool offerPin = false; // biometric: a link to type the PIN instead
    std::optional<QString> recovery; // the words of the recovery link; none: no link
    bool cancellable = false; // busy with a wait that can be given up (the browser's return)
    bool steady = false; // the status line changes only a figure: shown without fading in again
};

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
    void showState(const LockScreenState &state);
    // The PIN field in PIN mode, the button otherwise.
    void focusInput();
    QString pinText() const;
    void clearPin();
    QLineEdit *pinField() const;
    QPushButton *unlockButton() const { return m_button; }
    QPushButton *usePinLink() const { return m_usePin; }
    QPushButton *recoveryLink() const { return m_recovery; }
    QPushButton *cancelLink() const { return m_cancel; }
    QString statusText() const;

Q_SIGNALS:
    void authenticateRequested(); // the button in biometric mode
    void pinSubmitted(); // the button in PIN mode, or Enter in the PIN field
    void usePinRequested(); // the link to type the PIN instead of Windows Hello
    void recoveryRequested(); // "نسيت الرمز؟" and its kin
    void cancelRequested(); // gives up waiting for the browser

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void fadeInStatus();

    Theme m_theme;
    LockScreenState m_state;
    QFrame *m_card;
    QLabel *m_cardIcon, *m_title, *m_subtitle;
    QLabel *m_shield, *m_privacy, *m_padlock;
    QLabel *m_pinLabel;
    PinField *m_pin;
    QPushButton *m_button;
    QPushButton *m_usePin, *m_recovery, *m_cancel;
    BusyIndicator *m_spinner;
    QLabel *m_buttonIcon, *m_buttonText;
    QLabel *m_status;
    QGraphicsOpacityEffect *m_statusOpacity;
    QPropertyAnimation *m_fade;
};

} // namespace varnelo
