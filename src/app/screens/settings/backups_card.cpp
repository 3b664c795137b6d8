/*
 * Saves the data to a backup file in a chosen folder, or replaces it from such a file, on behalf
 * of a card with two buttons. Two coroutines do the work and tell the user how it ended, while
 * runBackup() brackets whichever was pressed with setBusy(true) and setBusy(false). File reading
 * and writing go to a worker thread; dialogs, database and state calls are started from the
 * coroutines themselves. A widget can be destroyed during a wait, so QPointers to the page and the
 * card are carried across the waits.
 */
#include "screens/settings/backups_card.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "data/app_database.h"
#include "data/backup_folder.h"
#include "models/app_error.h"
#include "platform/file_picker.h"
#include "screens/screen_context.h"
#include "ui/dialogs.h"
#include "ui/theme_controller.h"
#include "widgets/common.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace varnelo {

namespace settings {
namespace {

QCoro::Task<> saveBackup(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    try {
        auto read = context.state.database().exportBackup();
        // The shared pointer lets the worker's lambda below hold the document without copying it.
        // The export comes before the folder question, so a failing export is reported before the
        // user has to choose anything.
        auto document = std::make_shared<BackupDocument>(co_await std::move(read));
        if (!guard)
            co_return;
        const std::optional<QString> folder
            = context.documents.files.chooseFolder(QStringLiteral("اختر مجلداً لحفظ النسخة الاحتياطية"));
        if (!guard)
            co_return;
        if (!folder) {
            tell(context, guard, QStringLiteral("تم إلغاء حفظ النسخة الاحتياطية."));
            co_return;
        }
        auto write = onWorkerThread([folder = *folder, document] { writeBackupFile(folder, *document); });
        co_await std::move(write);
        tell(context, guard, QStringLiteral("حُفظت النسخة الاحتياطية في المكان الذي اخترته."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ النسخة الاحتياطية: ") + error.message());
    }
}

QCoro::Task<> restoreBackup(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("استعادة نسخة احتياطية"),
        QStringLiteral("ستُستبدل البيانات الحالية ببيانات الملف المختار. احفظ نسخة من البيانات الحالية أولاً إذا كنت "
                       "تحتاجها."),
        QStringLiteral("اختيار ملف"), false);
    const bool confirmed = co_await std::move(confirm);
    if (!guard || !confirmed)
        co_return;
    // The chooser lists the files, so the folder holding varnelo_backup.json can be told apart.
    auto choosing = context.documents.files.chooseFolderShowingFiles(QStringLiteral("اختر مجلد النسخة الاحتياطية"));
    const std::optional<QString> folder = co_await std::move(choosing);
    if (!guard || !folder)
        co_return;
    // A folder without the file gets a message of its own here, before a worker is started or any
    // data is touched.
    if (!QFileInfo(backupFilePath(*folder)).isFile()) {
        tell(context, guard, QStringLiteral("لم يُعثر على varnelo_backup.json داخل المجلد المحدد."));
        co_return;
    }
    try {
        auto read = onWorkerThread([folder = *folder] { return readBackupFile(folder); });
        QByteArray bytes = co_await std::move(read);
        // The store checks the whole document before it changes anything: a refused file leaves
        // the data as it was.
        // The app lock is not in the file's settings: it belongs to this computer's secure store,
        // so a restore never switches it on or off.
        auto restore = context.state.database().restoreBackupBytes(std::move(bytes));
        co_await std::move(restore);
        // The state is loaded again only once the restore has finished, because what it held came
        // from the replaced data. If the restore throws, control jumps to the handler and this
        // reload is skipped.
        auto reload = context.state.initialize();
        co_await std::move(reload);
        tell(context, guard, QStringLiteral("تمت استعادة النسخة الاحتياطية."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذرت استعادة النسخة: ") + error.message());
    }
}

} // namespace
} // namespace settings

BackupsCard::BackupsCard(const ScreenContext &context, QWidget *page)
    : SettingsCard(context, page, QStringLiteral("النسخ الاحتياطي"))
{
    QFrame *card = addFrame();
    // The cast relies on addFrame() giving its frame a QVBoxLayout; nothing checks this at run
    // time.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(settings::textLabel(
        QStringLiteral("اختر مجلداً في الكمبيوتر لحفظ ملف النسخة أو استعادة بياناتك منه."), "rowSubtitle", card));
    auto *buttons = new QHBoxLayout;
    m_saveBackup = tonalButton(QStringLiteral("حفظ نسخة"), QStringLiteral("saveBackup"), card);
    m_restoreBackup = tonalButton(QStringLiteral("استعادة"), QStringLiteral("restoreBackup"), card);
    buttons->addWidget(m_saveBackup, 1);
    buttons->addWidget(m_restoreBackup, 1);
    layout->addLayout(buttons);
    connect(m_saveBackup, &QPushButton::clicked, this, [this] { runBackup(false); });
    connect(m_restoreBackup, &QPushButton::clicked, this, [this] { runBackup(true); });
    m_backupProgress = new QProgressBar(card);
    m_backupProgress->setObjectName(QStringLiteral("backupProgress"));
    // Equal limits of 0 make Qt show a moving busy indicator, as no percentage is known.
    m_backupProgress->setRange(0, 0);
    m_backupProgress->setTextVisible(false);
    m_backupProgress->setFixedHeight(4);
    m_backupProgress->hide();
    layout->addWidget(m_backupProgress);
}

void BackupsCard::setBusy(bool busy)
{
    // Set before the signal, so a slot that asks busy() already gets the new value.
    m_busy = busy;
    m_saveBackup->setEnabled(!busy);
    m_restoreBackup->setEnabled(!busy);
    m_backupProgress->setVisible(busy);
    Q_EMIT busyChanged(busy);
}

QCoro::Task<> BackupsCard::runBackup(bool restore)
{
    if (m_busy)
        co_return;
    QPointer<BackupsCard> self(this);
    // Disabling the pressed button while busy moves the focus away (elsewhere on the page); it
    // comes back afterwards.
    QPointer<QWidget> pressed = restore ? m_restoreBackup : m_saveBackup;
    setBusy(true);
    if (restore) {
        auto run = settings::restoreBackup(m_context, page());
        co_await std::move(run);
    } else {
        auto run = settings::saveBackup(m_context, page());
        co_await std::move(run);
    }
    // If the card went away during the wait, none of its members may be touched any more.
    if (!self)
        co_return;
    setBusy(false);
    QWidget *focused = QApplication::focusWidget();
    // The button must be enabled again before it can take the focus. It takes it only when nothing
    // is focused or the focus is inside the page, so a user who has moved to another part of the
    // window keeps their place.
    if (pressed && (!focused || page()->isAncestorOf(focused)))
        pressed->setFocus(Qt::OtherFocusReason);
}

} // namespace varnelo
