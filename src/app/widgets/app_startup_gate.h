#pragma once

#include "startup/app_startup_tasks.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace varnelo {

class AppState;
class BusyIndicator;

// The first screen: what is being prepared while the start-up runs, or the failure with a retry.
class AppStartupGate : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<AppState *>(std::function<void(const QString &)>)>;

    AppStartupGate(Load load, QString temporaryFolder, QWidget *parent = nullptr);
    // Starts a load pass unless one is running.
    void startPass();
    bool loading() const { return m_loading; }
    const std::optional<AppStartupFailure> &failure() const { return m_failure; }
    QString progressText() const { return m_progressText; }

Q_SIGNALS:
    void loaded(AppState *state);

private:
    QCoro::Task<> runPass();
    void showState();

    Load m_load;
    QString m_temporaryFolder;
    QString m_progressText = QStringLiteral("نجهّز دفاترك…");
    std::optional<AppStartupFailure> m_failure;
    bool m_loading = false;

    QLabel *m_icon, *m_title, *m_text;
    BusyIndicator *m_busy;
    QPushButton *m_retry;
};

} // namespace varnelo
