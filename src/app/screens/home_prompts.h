#pragma once

#include "screens/screen_context.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace varnelo {

// What the home shell offers the signed-in user on its own: the WhatsApp number at most once a
// day while the profile has none, and the store's set-up once, right after the account was made.
class HomePrompts : public QObject {
    Q_OBJECT
public:
    // An account whose creation and last sign-in lie this close counts as just made.
    static constexpr qint64 kNewAccountSeconds = 900;
    static constexpr const char *kContactDayPrefix = "contact-day-";

    // `inFront`: the shell is on screen, in the active window, with nothing above it.
    HomePrompts(const ScreenContext &context, QWidget *shell, std::function<bool()> inFront);

    bool firstAccountPromptActive() const { return m_firstAccountPromptActive; }
    bool storePromptHandled() const { return m_storePromptHandled; }
    // The daily contact check (after a message check found no popup); silent on any failure.
    QCoro::Task<> runContactCheck();
    // On every rebuild of the shell: schedules the store set-up prompt when it is due.
    void considerFirstAccountPrompt();
    // Today as the check counts days (tests give their own).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    // The store set-up dialog alone, for the screenshots.
    void showStorePromptForShots() { showStorePrompt(); }

private:
    QCoro::Task<> runFirstAccountPrompt(QString userId);
    QCoro::Task<> showStorePrompt();

    const ScreenContext m_context;
    QPointer<QWidget> m_shell;
    std::function<bool()> m_inFront;
    std::function<QDate()> m_today;
    bool m_firstAccountPromptActive = false;
    bool m_storePromptHandled = false;
    std::optional<std::pair<QString, QString>> m_contactChecked; // user id, day
};

} // namespace varnelo
