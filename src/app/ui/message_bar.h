#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QToolButton;
class QPushButton;

#include <functional>

namespace varnelo {

struct Theme;

// The floating bar at the bottom of the window: one message at a time (a new one replaces the one
// on screen), 4 seconds unless stated otherwise, or kept with an action until closed.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    explicit MessageBar(QWidget *window);
    void showMessage(const QString &text, int milliseconds = kDefaultMs);
    // Stays until closed or until its action is pressed.
    void showPersistent(const QString &text, const QString &actionLabel, std::function<void()> action);
    void applyTheme(const Theme &theme);
    // Takes the message away at once, with its action (the window is being locked).
    void dismiss();
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *m_label;
    QPushButton *m_action;
    std::function<void()> m_onAction;
    QToolButton *m_close;
    QTimer m_timer;
};

} // namespace varnelo
