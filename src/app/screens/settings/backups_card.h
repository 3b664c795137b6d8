#pragma once

#include "screens/settings/settings_card.h"

#include <QCoroTask>

class QProgressBar;
class QPushButton;

namespace varnelo {

// "النسخ الاحتياطي": the backup file saved in a folder the user picks, and the data restored from
// one. While either runs the card is busy: its buttons are disabled, a progress bar runs, and
// busyChanged() lets the page disable what must wait too.
class BackupsCard final : public SettingsCard {
    Q_OBJECT
public:
    BackupsCard(const ScreenContext &context, QWidget *page);
    bool busy() const { return m_busy; }

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);
    QCoro::Task<> runBackup(bool restore);

    bool m_busy = false;
    QPushButton *m_saveBackup;
    QPushButton *m_restoreBackup;
    QProgressBar *m_backupProgress;
};

} // namespace varnelo
