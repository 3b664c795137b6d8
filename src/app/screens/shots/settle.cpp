#include "screens/shots/settle.h"

#include "screens/customer_detail_screen.h"
#include "screens/notebook_editor_page.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/reports_screen.h"
#include "widgets/ledger_glyph_metrics.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

namespace varnelo {

namespace {

constexpr int kSettleLimitMs = 5000;

// True when no animation that ends is running in any window (looping ones, like the overview
// card's sheen or the link button's pulse, never end and do not count).
bool animationsSettled()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (const QAbstractAnimation *animation : top->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return false;
    return true;
}

// True when no screen in a window is still reading its data.
bool screensLoaded()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (const auto *account : top->findChildren<CustomerDetailScreen *>())
            if (account->loading())
                return false;
        for (const auto *editor : top->findChildren<NotebookEditorPage *>())
            if (editor->loading())
                return false;
        for (const auto *reports : top->findChildren<ReportsScreen *>())
            if (reports->loading())
                return false;
        for (const auto *notifications : top->findChildren<NotificationsScreen *>())
            if (notifications->loading())
                return false;
    }
    return LedgerGlyphMetrics::shared().pendingCount() == 0;
}

} // namespace

void settle(const std::function<bool()> &ready)
{
    const auto still = [&] { return screensLoaded() && animationsSettled() && (!ready || ready()); };
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (still())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(kSettleLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::processEvents(); // the last frame is painted
}

QDialog *visibleDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace varnelo
