#pragma once

#include "app_state/cloud_snapshot_backend.h"
#include "data/cloud_snapshot.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class BusyIndicator;
class CloudSyncHeaderIcon;
class ToggleSwitch;
struct Theme;

// The cloud copy of the open account, pushed from the home header: what the cloud holds, the
// automatic sync switch with its status, the way out of a conflict, deleting the cloud copy and
// the local copies kept on this computer. It reads the cloud once it opens (a progress indicator
// fills the page until then) and again after every change it makes. Back, Esc and Alt+Left close it.
class CloudSyncScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 680;
    // Narrower than this, a local copy's button goes under its lines.
    static constexpr int kStackedCopyRowsBelow = 560;
    // After switching sync on, the first pass has this long to begin before the cloud is read.
    static constexpr int kAfterSwitchOnMs = 600;

    CloudSyncScreen(const ScreenContext &context, QWidget *parent = nullptr);

    QString title() const;
    bool loading() const { return !m_loaded; }
    bool busy() const { return m_busy; }
    const std::optional<CloudSnapshotRow> &row() const { return m_row; }
    const QList<LocalSnapshotCopy> &copies() const { return m_copies; }
    // Reads the cloud's row and the local copies again (the failure card's button).
    QCoro::Task<> reload();

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QFrame *addCard(const QString &objectName);
    QLabel *textLabel(const QString &text, const char *role, QWidget *parent);
    void buildConflictCard();
    void refresh();
    // CloudSync changed: the texts again, and both reads once a pass has ended.
    void followSync();
    // A local copy was kept outside a pass.
    void followCopies();
    void rebuildCopies();
    void placeCopyRows();
    void applyTheme(const Theme &theme);
    void setBusy(bool busy);
    void focusFirstControl();

    // The first read, then the focus on the page's main control.
    QCoro::Task<> open();
    // Reads the row and the copies; a failure of the row is kept as its friendly text.
    QCoro::Task<> load();
    // What a step of the screen says when it ends: on success, and before its failure (the
    // friendly text, or the error's own sentence); how long to wait before reading again.
    struct StepTexts {
        QString done;
        QString failed;
        bool friendly = true;
        std::chrono::milliseconds settle{0};
    };
    // Awaits `step` (started once the screen went busy), shows its message, reads both again and
    // ends the busy state.
    QCoro::Task<> finishStep(QCoro::Task<> step, StepTexts texts);
    QCoro::Task<> switchSync(bool on);
    QCoro::Task<> deleteCloudCopy();
    QCoro::Task<> keepThisComputer();
    QCoro::Task<> takeCloud();
    // Ends a conflict with this computer's data (keepLocal) or the cloud's.
    QCoro::Task<> endConflict(bool keepLocal);
    QCoro::Task<> restoreCopy(LocalSnapshotCopy copy);

    const ScreenContext m_context;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_focusWhenShown = false;
    int m_generation = 0;
    QString m_lastStatus; // CloudSync's status when it last changed
    QPointer<QWidget> m_focusBeforeBusy;
    std::optional<CloudSnapshotRow> m_row;
    std::optional<QString> m_loadFailure; // the friendly text of the last failed read
    QList<LocalSnapshotCopy> m_copies;
    std::optional<QString> m_copiesFailure;
    std::optional<QString> m_shownCopies; // what the list was built for

    QToolButton *m_back;
    QLabel *m_title;
    QStackedWidget *m_pages; // the progress indicator, then the content
    BusyIndicator *m_progress;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    CloudSyncHeaderIcon *m_summaryIcon;
    QLabel *m_summaryTitle;
    QLabel *m_summaryText;
    QFrame *m_syncCard;
    ToggleSwitch *m_syncSwitch;
    QLabel *m_syncStatus;
    QFrame *m_conflictCard;
    QPushButton *m_keepThisComputer;
    QPushButton *m_takeCloud;
    QFrame *m_failureCard;
    QLabel *m_failureText;
    QPushButton *m_retry;
    QPushButton *m_delete;
    QFrame *m_copiesCard;
    QVBoxLayout *m_copyList;
    QList<QPushButton *> m_restoreButtons;
    QList<QBoxLayout *> m_copyRows; // side by side, or the button under the lines when narrow
    QList<QLabel *> m_icons; // tinted in the primary colour
};

// The page built for the navigator (see ScreenRoutes::cloudSync).
QWidget *createCloudSyncScreen(const ScreenContext &context, QWidget *parent);

} // namespace varnelo
