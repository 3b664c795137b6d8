#include "async/blocking_wait.h"
#include "platform/qt/dialog_file_picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;

namespace {

QFileDialog *openDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The names the dialog's list shows for the folder it is in.
QStringList listedNames(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return {};
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
    names.sort();
    return names;
}

} // namespace

class TestDialogFilePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The chooser of a folder to restore from lists the files of the folder it shows, so the one
    // holding the backup can be told apart, and gives the folder chosen (none when cancelled).
    void folderChooserShowsTheFiles_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void folderChooserShowsTheFiles()
    {
        QFETCH(bool, accept);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("backups/older")));
        const QString folder = root.filePath(QStringLiteral("backups"));
        for (const char *name : {"varnelo_backup.json", "varnelo_backup-2025-03-14_09-05-33.json"}) {
            QFile file(QDir(folder).filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QWidget window;
        window.show();
        DialogFilePicker picker(&window);
        auto choosing = picker.chooseFolderShowingFiles(QStringLiteral("اختر مجلد النسخة الاحتياطية"));
        QTRY_VERIFY(openDialog());
        QFileDialog &dialog = *openDialog();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("اختر مجلد النسخة الاحتياطية"));
        dialog.setDirectory(folder);
        QTRY_COMPARE(listedNames(dialog),
            (QStringList{QStringLiteral("older"), QStringLiteral("varnelo_backup-2025-03-14_09-05-33.json"),
                QStringLiteral("varnelo_backup.json")}));
        // Inside the folder, seeing its files, the user presses the dialog's button.
        if (accept) {
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        } else {
            dialog.reject();
        }
        const std::optional<QString> chosen = blockingWait(std::move(choosing));
        QCOMPARE(chosen.has_value(), accept);
        if (accept)
            QCOMPARE(QDir(*chosen).canonicalPath(), QDir(folder).canonicalPath());
    }
};

QTEST_MAIN(TestDialogFilePicker)
#include "test_dialog_file_picker.moc"
