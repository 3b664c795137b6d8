// The notebook editor's print, save and share actions, with a recording printer, share service
// and file picker; the documents they make are read back with poppler.
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_print_flow.h"
#include "support/pdf_read_back.h"
#include "support/window_fixture.h"
#include "ui/message_bar.h"
#include "widgets/ledger_cell.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

// Documents are drawn on a worker thread; on a loaded machine a page takes a while.
constexpr int kDocumentMs = 30000;

class TestNotebookPrinting : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder; // where PDFs are saved
    WindowFixture m_fixture;

    // A notebook of `pages` pages; page p holds one row of p × 10 at quantity 1.
    qint64 notebook(const QString &title, int pages)
    {
        const qint64 id = blockingWait(m_fixture.state().createNotebook(title, QString()));
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                blockingWait(m_fixture.db().addNotebookPage(id));
            blockingWait(m_fixture.db().saveLedgerEntry(id, p, 0, QStringLiteral("صنف"), 1, p * 1000, QString()));
        }
        return id;
    }

    NotebookEditorPage *open(qint64 id)
    {
        return m_fixture.openLoaded<NotebookEditorPage>({.size = {600, 900}, .activate = true}, id, false);
    }

    QString message() const { return m_fixture.messages().text(); }

    static void trigger(QToolButton *button, const char *entry)
    {
        for (QAction *action : button->menu()->actions())
            if (action->objectName() == QLatin1String(entry)) {
                action->trigger();
                return;
            }
        QFAIL(entry);
    }
    static QStringList entries(QToolButton *button)
    {
        QStringList texts;
        for (QAction *action : button->menu()->actions())
            texts.append(action->text());
        return texts;
    }
    void pressBarAction()
    {
        for (auto *button : m_fixture.messages().findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("حفظ PDF"))
                return button->click();
        QFAIL("no «حفظ PDF» in the bar");
    }

private Q_SLOTS:
    void initTestCase() { m_fixture.keepAccountFilesApart(); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.cleanup(); }

    // The row typed just before Ctrl+P is in the printed document; the job is named by the file.
    void ctrlPPrintsWhatWasJustTyped()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر حسن"), 1));
        QVERIFY(editor);
        LedgerCell *price = editor->cell({1, 5}, LedgerField::Price);
        QVERIFY(price);
        price->setFocus();
        for (const QChar c : QStringLiteral("4321"))
            price->insert(QString(c));
        LedgerCell *quantity = editor->cell({1, 5}, LedgerField::Quantity);
        quantity->setFocus();
        quantity->insert(QStringLiteral("2"));
        QTest::keyClick(quantity, Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.printer().printed.size(), 1, kDocumentMs);
        QCOMPARE(m_fixture.printer().printed.first().first, QStringLiteral("دفتر حسن-دفتر.pdf"));
        const ReadBack pdf(m_fixture.printer().printed.first().second);
        QVERIFY2(pdf.page(1).contains(QStringLiteral("4,321")), qPrintable(pdf.page(1)));
        QVERIFY(pdf.page(1).contains(QStringLiteral("8,642")));
        QTRY_COMPARE(message(), QStringLiteral("أُرسلت المهمة إلى الطباعة."));
        QVERIFY(!editor->printFlow().printing());
        QVERIFY(editor->printFlow().printButton()->isEnabled());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("page"); // 0: the whole notebook
        QTest::addColumn<QString>("name");
        QTest::newRow("forbidden characters") << "a/b:c" << 0 << "a_b_c-دفتر.pdf";
        QTest::newRow("every forbidden one") << "<>:\"/\\|?*x" << 0 << "_________x-دفتر.pdf";
        QTest::newRow("one page") << "دفتر" << 2 << "دفتر-صفحة-2.pdf";
    }
    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(int, page);
        QFETCH(QString, name);
        QCOMPARE(notebookPdfFileName(title, page ? std::optional<int>(page) : std::nullopt), name);
    }

    // Saving asks for a folder: cancelled, nothing is written and nothing said; chosen, the file is
    // there under the notebook's name.
    void savingAsksForAFolder()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("a/b:c"), 1));
        QVERIFY(editor);
        trigger(editor->printFlow().printButton(), "save_all");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);
        QCOMPARE(m_fixture.files().titles, QStringList{QStringLiteral("اختر مجلداً لحفظ ملف PDF")});
        QVERIFY(QDir(m_folder.path()).isEmpty());
        QVERIFY(message().isEmpty());

        m_fixture.files().answers = {m_folder.path()};
        trigger(editor->printFlow().printButton(), "save_all");
        const QString path = QDir(m_folder.path()).filePath(QStringLiteral("a_b_c-دفتر.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kDocumentMs);
        QCOMPARE(message(), QStringLiteral("تم حفظ ملف PDF: \u202A%1\u202C").arg(QDir::toNativeSeparators(path)));
        QVERIFY(m_fixture.printer().printed.isEmpty());
    }

    // Printing that cannot go ahead keeps a bar that offers the PDF instead.
    void printingFallbacks_data()
    {
        QTest::addColumn<bool>("noPrinters");
        QTest::addColumn<bool>("dialogFails");
        QTest::addColumn<QString>("text");
        QTest::newRow("no printer installed")
            << true << false << QStringLiteral("لا توجد طابعة مثبتة في ويندوز. يمكنك حفظ الدفتر PDF.");
        QTest::newRow("the dialog fails")
            << false << true << QStringLiteral("تعذر فتح نافذة الطباعة. يمكنك حفظ الدفتر PDF.");
    }
    void printingFallbacks()
    {
        QFETCH(bool, noPrinters);
        QFETCH(bool, dialogFails);
        QFETCH(QString, text);
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر"), 2));
        QVERIFY(editor);
        if (noPrinters)
            m_fixture.printer().names = QStringList();
        m_fixture.printer().fail = dialogFails;
        trigger(editor->printFlow().printButton(), "print_all");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);
        QCOMPARE(message(), text);
        QVERIFY(m_fixture.printer().printed.isEmpty());
        // The bar stays, and its action saves the same document.
        QTest::qWait(50);
        QCOMPARE(message(), text);
        m_fixture.files().answers = {m_folder.path()};
        pressBarAction();
        const QString path = QDir(m_folder.path()).filePath(QStringLiteral("دفتر-دفتر.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kDocumentMs);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(ReadBack(saved.readAll()).pages(), 2);
    }

    // What the print dialog decided is what is said: a cancel says nothing and leaves no bar; a
    // file named in the dialog is named back, its path left to right.
    void whatTheDialogDecidedIsSaid_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("toFile");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancelled") << false << QString() << QString();
        QTest::newRow("sent") << true << QString() << QStringLiteral("أُرسلت المهمة إلى الطباعة.");
        QTest::newRow("printed to a file")
            << true << QStringLiteral("/home/متجر/دفتر.pdf")
            << QStringLiteral("تم حفظ ملف PDF: \u202A%1\u202C").arg(QDir::toNativeSeparators("/home/متجر/دفتر.pdf"));
    }
    void whatTheDialogDecidedIsSaid()
    {
        QFETCH(bool, accept);
        QFETCH(QString, toFile);
        QFETCH(QString, text);
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر"), 1));
        QVERIFY(editor);
        m_fixture.printer().accept = accept;
        m_fixture.printer().toFile = toFile;
        trigger(editor->printFlow().printButton(), "print_all");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);
        QCOMPARE(message(), text);
        QCOMPARE(m_fixture.printer().printed.size(), accept ? 1 : 0);
    }

    // A page added in the open editor is the last page: it carries the notebook's total.
    void aPageAddedWhileOpenIsTheLastPage()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر"), 1));
        QVERIFY(editor);
        blockingWait(editor->addPage());
        QCOMPARE(editor->pages().pages(), (QList<int>{1, 2}));
        trigger(editor->printFlow().printButton(), "print_all");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.printer().printed.size(), 1, kDocumentMs);
        const ReadBack pdf(m_fixture.printer().printed.first().second);
        QCOMPARE(pdf.pages(), 2);
        QVERIFY(pdf.page(1).contains(ReadBack::plain(QStringLiteral("مجموع الصفحة:"))));
        QVERIFY(pdf.page(2).contains(ReadBack::plain(QStringLiteral("المجموع الكلي:"))));
    }

    // A question about the printers that takes too long says nothing: the print dialog opens.
    void aSlowPrinterQuestionStillPrints()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر"), 1));
        QVERIFY(editor);
        m_fixture.printer().names.reset();
        trigger(editor->printFlow().printButton(), "print_all");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.printer().printed.size(), 1, kDocumentMs);
    }

    // Which pages each action prints, and the total each page carries.
    void pagesAndTotals()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("دفتر"), 3));
        QVERIFY(editor);
        QToolButton *print = editor->printFlow().printButton();
        QCOMPARE(entries(print),
            (QStringList{QStringLiteral("طباعة الصفحة الحالية"), QStringLiteral("طباعة الدفتر كاملاً"),
                QStringLiteral("حفظ الصفحة الحالية PDF"), QStringLiteral("حفظ الدفتر PDF")}));
        editor->selectPage(1); // page 2 of 3
        trigger(print, "print_current");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.printer().printed.size(), 1, kDocumentMs);
        QCOMPARE(m_fixture.printer().printed.last().first, QStringLiteral("دفتر-صفحة-2.pdf"));
        ReadBack current(m_fixture.printer().printed.last().second);
        QCOMPARE(current.pages(), 1);
        QVERIFY(current.page(1).contains(ReadBack::plain(QStringLiteral("مجموع الصفحة:"))));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);

        editor->selectPage(2); // the last page alone carries the notebook's total
        trigger(print, "print_current");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.printer().printed.size(), 2, kDocumentMs);
        QVERIFY(ReadBack(m_fixture.printer().printed.last().second)
                    .page(1)
                    .contains(ReadBack::plain(QStringLiteral("المجموع الكلي:"))));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);

        // Shared as images, every page keeps its own total.
        trigger(editor->printFlow().shareButton(), "all");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.shares().files.size(), 1, 60000); // three pages drawn at 300 dpi
        QCOMPARE(m_fixture.shares().files.first().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->printFlow().printing(), kDocumentMs);

        // Continuous mode: two print entries, and the shared PDF carries the notebook's total.
        blockingWait(m_fixture.state().setContinuousNotebook(true));
        QTRY_COMPARE(entries(print), (QStringList{QStringLiteral("طباعة الدفتر"), QStringLiteral("حفظ الدفتر PDF")}));
        QCOMPARE(entries(editor->printFlow().shareButton()).size(), 2);
        trigger(editor->printFlow().shareButton(), "pdf");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.shares().files.size(), 2, 30000);
        QFile shared(m_fixture.shares().files.last().first().path);
        QVERIFY(shared.open(QIODevice::ReadOnly));
        const ReadBack whole(shared.readAll());
        QCOMPARE(whole.pages(), 1);
        QVERIFY(whole.page(1).contains(ReadBack::plain(QStringLiteral("المجموع الكلي:"))));
        QVERIFY(whole.page(1).contains(QStringLiteral("60")));
    }
};

QTEST_MAIN(TestNotebookPrinting)
#include "test_notebook_printing.moc"
