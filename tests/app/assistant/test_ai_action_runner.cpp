/*
 * Checks how AiActionRunner turns JSON actions into changes, answers, card texts and calls to the
 * app, over the state and database of StateFixture. A case prepares records, parses an action from
 * text and hands it to a runner built for a scope: general, one customer or one notebook. It then
 * compares the returned text or refusal and, for writes, what the database holds afterwards.
 * Records made through the state are in its lists at once, while those written straight to the
 * database need a refresh() before the runner can find them by name. The folding of creations into
 * later writes is checked on plain lists of actions.
 */
#include "assistant/ai_action_runner.h"
#include "assistant/ai_app_actions.h"
#include "assistant/ai_notebook_writes.h"
#include "async/blocking_wait.h"
#include "data/notebook_queries.h"
#include "data/sqlite_connection.h"
#include "support/state_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a case's JSON appears
// as an action without a type.
AiAction action(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The same for a reply of several actions; an element that is not an object becomes an empty
// action and keeps its place.
QList<AiAction> actions(const char *json)
{
    QList<AiAction> list;
    for (const QJsonValue value : QJsonDocument::fromJson(QByteArray(json)).array())
        list.append(value.toObject());
    return list;
}

// QJsonObject keeps its keys sorted, so the text lists them alphabetically whatever order they
// were inserted in. The expected texts in folding_data() are written that way.
QString compact(const QList<AiAction> &list)
{
    QJsonArray array;
    for (const AiAction &each : list)
        array.append(each);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The message of the AiActionException a task ends with; empty when it succeeds.
template <typename T> QString refusal(QCoro::Task<T> task)
{
    // Only a refusal meant for the user is turned into text. A FormatError or DatabaseError passes
    // through and fails the case, so it cannot be mistaken for a refusal.
    try {
        blockingWait(std::move(task));
    } catch (const AiActionException &error) {
        return error.message();
    }
    return {};
}

// The result of a write, or the message of the AiActionException it ends with.
QString outcome(QCoro::Task<QString> task)
{
    // Lets one table column hold either the text of a success or the text of a refusal, as
    // pagesAndRows() and creations() need.
    try {
        return blockingWait(std::move(task));
    } catch (const AiActionException &error) {
        return error.message();
    }
}

// The rows of a notebook as "page:row:name:quantity:price", in page and row order.
QStringList rowsOf(AppDatabase &db, qint64 notebookId)
{
    QStringList rows;
    // The quantity is a double, but a whole number prints without decimals, so 2 appears as "2"
    // and 1.5 would appear as "1.5". The price stays in minor units.
    for (const LedgerEntry &entry : blockingWait(db.allEntries(notebookId)))
        rows.append(QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(entry.pageNumber)
                        .arg(entry.rowIndex)
                        .arg(entry.itemName)
                        .arg(entry.quantity)
                        .arg(entry.unitPriceMinor));
    return rows;
}

// What the shell was asked to do.
struct RecordingAppActions final : AiAppActions {
    // One text for each call in the order they came, so a comparison also catches a call that was
    // not expected or came too early.
    QStringList calls;
    void openActionLink(const QString &link) override { calls.append(QStringLiteral("link ") + link); }
    void openCustomerStatement(qint64 customerId) override
    {
        calls.append(QStringLiteral("statement %1").arg(customerId));
    }
    QCoro::Task<> setPrimaryColor(QColor color) override
    {
        calls.append(QStringLiteral("color ") + color.name(QColor::HexArgb));
        co_return;
    }
    QCoro::Task<> setDarkMode(bool on) override
    {
        // The boolean is formatted as a number, which gives "dark 1" or "dark 0".
        calls.append(QStringLiteral("dark %1").arg(on));
        co_return;
    }
};

} // namespace

class TestAiActionRunner : public QObject {
    Q_OBJECT

    StateFixture m_fixture;

    // State and database are fetched through the fixture on each use, so no case keeps hold of one
    // from before a reset.
    AppState &state() { return *m_fixture.state; }
    AppDatabase &db() { return *m_fixture.db; }
    // An empty scope names no customer or notebook, so the action itself has to say whom or what
    // it is about.
    AiActionRunner general() { return AiActionRunner(state(), AiScope{}); }

    // Created through the state, which updates its lists, so the runner finds the customer by name
    // without a refresh.
    qint64 customer(const QString &name) { return blockingWait(state().createCustomer(name, {})); }
    qint64 notebook(const QString &title) { return blockingWait(state().createNotebook(title, {})); }
    // Written straight to the database. The index counts from 0 while actions count rows from 1,
    // so index 0 here is "row":1 in the JSON.
    void row(qint64 notebookId, int page, int index, const QString &name, double quantity, MinorUnits price)
    {
        blockingWait(db().saveLedgerEntry(notebookId, page, index, name, quantity, price, {}));
    }
    // For actions expected to succeed: a refusal is not caught here and fails the case.
    QString execute(const AiActionRunner &runner, const char *json)
    {
        return blockingWait(runner.execute(action(json)));
    }
    // Compares the context as text, so the order of its keys is checked together with their
    // values.
    std::string context(const AiActionRunner &runner) { return blockingWait(runner.buildContext()).dump(); }
    // The movements of a customer as "kind:amount:currency:description".
    QStringList movementsOf(qint64 customerId)
    {
        QStringList list;
        // As movements_data() shows, kind 1 is a debt owed to us and kind 2 one that we owe. The
        // amount is in minor units, so 2000 stands for 20.
        for (const FinancialMovement &m : blockingWait(db().transactionsForCustomer(customerId)))
            list.append(
                QStringLiteral("%1:%2:%3:%4").arg(m.kind).arg(m.amountMinor).arg(m.currencyCode, m.description));
        return list;
    }

private Q_SLOTS:
    void init() { m_fixture.reset(); }
    // Ends work that is still pending before the next init() resets the fixture under it.
    void cleanup() { m_fixture.drain(); }

    // The normal form is what names are compared by: outer space removed, each run of spaces, tabs
    // or line breaks made a single space, and letters lowered. A blank name becomes empty, which
    // findingNames_data() expects to match nothing.
    void normalForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normal");
        QTest::newRow("trimmed") << QStringLiteral("  سكر  ") << QStringLiteral("سكر");
        QTest::newRow("runs of space") << QStringLiteral("دفتر \t  يعقوب\n2") << QStringLiteral("دفتر يعقوب 2");
        QTest::newRow("lower case") << QStringLiteral("Shop  ONE") << QStringLiteral("shop one");
        QTest::newRow("blank") << QStringLiteral(" \t ") << QString();
    }
    void normalForms()
    {
        QFETCH(QString, name);
        QFETCH(QString, normal);
        QCOMPARE(AiActionRunner::normal(name), normal);
    }

    // An amount in whole units becomes hundredths: 125.5 gives 12550. A missing value counts as 0,
    // and a number sent as text is read like a number.
    void minorUnits_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("integer") << QJsonValue(250000) << qint64(25000000);
        QTest::newRow("real") << QJsonValue(125.5) << qint64(12550);
        // 0.125 has an exact binary form, so this is a true half: 12.5 rounds to 13, and -12.5 to
        // -13, away from zero on both sides.
        QTest::newRow("half away from zero") << QJsonValue(0.125) << qint64(13);
        QTest::newRow("negative half") << QJsonValue(-0.125) << qint64(-13);
        QTest::newRow("text of a number") << QJsonValue(QStringLiteral("85000")) << qint64(8500000);
    }
    void minorUnits()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, minor);
        QCOMPARE(AiActionRunner::minor(value), minor);
    }

    void tooLargeAmountIsRefusedNotCut()
    {
        // A value beyond the range is held at the largest qint64, where a plain conversion would
        // be undefined. That leaves the result recognisable as too large.
        QCOMPARE(AiActionRunner::minor(QJsonValue(1e300)), std::numeric_limits<qint64>::max());
        const qint64 id = customer(QStringLiteral("سليم"));
        // 1e17 whole units are 1e19 hundredths, more than the roughly 9.2e18 a qint64 can hold.
        // The action must be refused with nothing recorded, and not recorded with a smaller
        // amount.
        QCOMPARE(refusal(general().execute(
                     action("{\"type\":\"add_movement\",\"customer\":\"سليم\",\"amount\":1e17,\"currency\":\"SDG\"}"))),
            tooLargeText());
        QVERIFY(movementsOf(id).isEmpty());
        const qint64 book = notebook(QStringLiteral("دفتر"));
        // Three ways to be too large: the quantity alone, the price alone, and two smaller numbers
        // whose product is 1e6 * 1e8 = 1e14.
        for (const char *items : {"[{\"name\":\"أ\",\"quantity\":2e9}]", "[{\"name\":\"أ\",\"unit_price\":2e13}]",
                 "[{\"name\":\"أ\",\"quantity\":1e6,\"unit_price\":1e8}]"}) {
            const QString json = QStringLiteral("{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"items\":%1}")
                                     .arg(QString::fromUtf8(items));
            QCOMPARE(refusal(general().execute(action(json.toUtf8().constData()))), tooLargeText());
        }
        QVERIFY(rowsOf(db(), book).isEmpty());
    }

    void findingNames_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        const QStringList shops{
            QStringLiteral("دفتر يعقوب"), QStringLiteral("دفتر يعقوب الجديد"), QStringLiteral("مخزن السوق")};
        // The name is also part of the second title, yet the exact match decides and the partial
        // one does not make it ambiguous.
        QTest::newRow("exact beats partial") << shops << QStringLiteral("دفتر يعقوب") << QStringLiteral("دفتر يعقوب");
        QTest::newRow("exact after normalising")
            << shops << QStringLiteral("  دفتر   يعقوب ") << QStringLiteral("دفتر يعقوب");
        QTest::newRow("one partial") << shops << QStringLiteral("السوق") << QStringLiteral("مخزن السوق");
        // Partial matching works in both directions: here the given name is longer and contains
        // the title.
        QTest::newRow("name holds the title")
            << shops << QStringLiteral("مخزن السوق الكبير") << QStringLiteral("مخزن السوق");
        // Two titles contain the name and neither equals it, so nothing is found; the runner does
        // not pick the first.
        QTest::newRow("two partial: none") << shops << QStringLiteral("يعقوب") << QString();
        QTest::newRow("no match") << shops << QStringLiteral("إبراهيم") << QString();
        QTest::newRow("blank") << shops << QStringLiteral("  ") << QString();
    }
    void findingNames()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, name);
        QFETCH(QString, found);
        // The same names are used for notebooks and customers, so each row checks that both
        // searches follow the same rule.
        for (const QString &title : titles) {
            notebook(title);
            customer(title);
        }
        const AiActionRunner runner = general();
        // When nothing is found an empty record stands in, whose empty title equals the empty text
        // the row expects.
        QCOMPARE(runner.findNotebook(name).value_or(NotebookRecord{}).title, found);
        QCOMPARE(runner.findCustomer(name).value_or(CustomerRecord{}).name, found);
    }

    void choices_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("choices");
        // The lists' order: the newest record first.
        const QStringList both{QStringLiteral("محمد حسن"), QStringLiteral("محمد علي")};
        QTest::newRow("notebook ambiguous")
            << int(AiMode::General) << "{\"type\":\"add_items\",\"notebook\":\"محمد\"}" << both;
        // The full name equals one notebook, so there is nothing left to choose although the first
        // word fits two.
        QTest::newRow("notebook resolved")
            << int(AiMode::General) << "{\"type\":\"notebook_total\",\"notebook\":\"محمد علي\"}" << QStringList();
        QTest::newRow("customer ambiguous")
            << int(AiMode::General) << "{\"type\":\"add_movement\",\"customer\":\"محمد\"}" << both;
        // In notebook mode only the notebook is settled by the scope; a customer named in the
        // action can still be ambiguous. In customer mode, in the next row, the customer is
        // settled and no choice is offered.
        QTest::newRow("customer in notebook mode")
            << int(AiMode::Notebook) << "{\"type\":\"customer_balance\",\"customer\":\"محمد\"}" << both;
        QTest::newRow("customer mode: none")
            << int(AiMode::Customer) << "{\"type\":\"print_statement\",\"customer\":\"محمد\"}" << QStringList();
        // The name fits two customers, but this type creates one and does not look for an existing
        // target, so it offers no choices.
        QTest::newRow("other type") << int(AiMode::General) << "{\"type\":\"create_customer\",\"name\":\"محمد\"}"
                                    << QStringList();
        QTest::newRow("blank name") << int(AiMode::General) << "{\"type\":\"delete_item\",\"notebook\":\" \"}"
                                    << QStringList();
    }
    void choices()
    {
        QFETCH(int, mode);
        QFETCH(QString, json);
        QFETCH(QStringList, choices);
        // The first name is stored with a space at its end and is expected in the choices without
        // it. The third fits none of the searched names and must stay out.
        for (const QString &name : {QStringLiteral("محمد علي "), QStringLiteral("محمد حسن"), QStringLiteral("سعاد")}) {
            notebook(name);
            customer(name);
        }
        AiScope scope;
        scope.mode = AiMode(mode);
        const AiActionRunner runner(state(), scope);
        QCOMPARE(runner.choicesFor(action(json.toUtf8().constData())), choices);
    }

    void choicesStopAtSix()
    {
        for (int i = 1; i <= 8; ++i)
            customer(QStringLiteral("عميل %1").arg(i));
        // All 8 names contain the searched word, and the list is cut at 6.
        QCOMPARE(general().choicesFor(action("{\"type\":\"add_movement\",\"customer\":\"عميل\"}")).size(), 6);
    }

    // Outside the general mode no name is ambiguous (the card offers no choice): a notebook name
    // that fits two notebooks partly is a new notebook.
    void customerModeItemsMakeANewNotebook()
    {
        notebook(QStringLiteral("محمد علي"));
        notebook(QStringLiteral("محمد حسن"));
        AiScope scope;
        scope.mode = AiMode::Customer;
        scope.customerId = customer(QStringLiteral("سعاد"));
        const AiActionRunner runner(state(), scope);
        // The same action goes to both runners. The general one finds two partial matches and
        // refuses until one is chosen; the customer one offers no choice, so it has to complete
        // the write by itself.
        const AiAction items = action("{\"type\":\"add_items\",\"notebook\":\"محمد\",\"items\":[{\"name\":\"زيت\"}]}");
        QCOMPARE(general().choicesFor(items).size(), 2);
        QCOMPARE(refusal(general().execute(items)), QStringLiteral("يوجد أكثر من دفتر بهذا الاسم، اختر المقصود أولاً."));
        QVERIFY(runner.choicesFor(items).isEmpty());
        QCOMPARE(blockingWait(runner.execute(items)), QStringLiteral("أُضيف 1 صنف إلى الدفتر."));
        // The two notebooks made above plus the one this action created.
        QCOMPARE(state().notebooks().size(), 3);
    }

    void itemsFillRow21ThenANewPage()
    {
        const qint64 id = notebook(QStringLiteral("دفتر السوق"));
        // Fills indexes 0 to 20, which leaves index 21 as the last free place on the page. A page
        // therefore takes 22 rows, and of the three new items one fits here and two go to page 2.
        for (int index = 0; index <= 20; ++index)
            row(id, 1, index, QStringLiteral("صنف %1").arg(index), 1, 100);
        QCOMPARE(execute(general(),
                     "{\"type\":\"add_items\",\"notebook\":\"دفتر السوق\",\"items\":["
                     "{\"name\":\"زيت\",\"quantity\":3,\"unit_price\":85000},"
                     "{\"name\":\" سكر \",\"quantity\":2,\"unit_price\":60000.5},"
                     "{\"name\":\"شاي\"}]}"),
            QStringLiteral("أُضيف 3 أصناف إلى الدفتر."));
        QCOMPARE(blockingWait(db().pageNumbers(id)), QList<int>({1, 2}));
        const QStringList rows = rowsOf(db(), id);
        // 21 rows were there and 3 were added. The first new one closes page 1 at index 21, and
        // the others start page 2 at index 0. An item without a quantity counts as 1, and one
        // without a price costs 0.
        QCOMPARE(rows.size(), 24);
        QCOMPARE(rows.mid(21),
            QStringList({QStringLiteral("1:21:زيت:3:8500000"), QStringLiteral("2:0:سكر:2:6000050"),
                QStringLiteral("2:1:شاي:1:0")}));
    }

    void itemsFillTheGapsOfAPage()
    {
        const qint64 id = notebook(QStringLiteral("دفتر"));
        row(id, 1, 0, QStringLiteral("أ"), 1, 1);
        // Index 1 is left free between two used ones. The new item must take that gap and not the
        // place after the last row.
        row(id, 1, 2, QStringLiteral("ب"), 1, 1);
        AiScope scope;
        // The action below names neither notebook nor page, so both must come from this scope.
        scope.mode = AiMode::Notebook;
        scope.notebookId = id;
        scope.notebookTitle = QStringLiteral("دفتر");
        scope.currentPage = 1;
        QCOMPARE(execute(AiActionRunner(state(), scope),
                     "{\"type\":\"add_items\",\"items\":[{\"name\":\"زيت\",\"quantity\":3,\"unit_price\":85000}]}"),
            QStringLiteral("أُضيف 1 صنف إلى الدفتر."));
        QCOMPARE(rowsOf(db(), id),
            QStringList(
                {QStringLiteral("1:0:أ:1:1"), QStringLiteral("1:1:زيت:3:8500000"), QStringLiteral("1:2:ب:1:1")}));
    }

    void itemsOnANotebookWithoutPages()
    {
        const qint64 id = notebook(QStringLiteral("فارغ"));
        // A new notebook starts with page 1, so the page is deleted directly to get a notebook
        // without any. Adding items must then create page 1 before writing the row.
        blockingWait(db().run([id](SqliteConnection &c) {
            c.execute(QStringLiteral("DELETE FROM notebook_pages WHERE notebook_id = ?"), {id});
        }));
        execute(general(), "{\"type\":\"add_items\",\"notebook\":\"فارغ\",\"items\":[{\"name\":\"زيت\"}]}");
        QCOMPARE(blockingWait(db().pageNumbers(id)), QList<int>({1}));
        QCOMPARE(rowsOf(db(), id), QStringList({QStringLiteral("1:0:زيت:1:0")}));
    }

    void itemsCreateTheNotebookTheyName()
    {
        // No notebook has this name, so the action creates one. Title and phone lose their outer
        // spaces, and new_phone is used for the notebook that is created.
        execute(general(),
            "{\"type\":\"add_items\",\"notebook\":\" دفتر يعقوب \",\"new_phone\":\" 0912 \","
            "\"items\":[{\"name\":\"سكر\",\"quantity\":5,\"unit_price\":60000}]}");
        // The new notebook must be in the state's list without a refresh() by the caller.
        QCOMPARE(state().notebooks().size(), 1);
        const NotebookRecord created = state().notebooks().first();
        QCOMPARE(created.title, QStringLiteral("دفتر يعقوب"));
        QCOMPARE(created.phone, QStringLiteral("0912"));
        QCOMPARE(rowsOf(db(), created.id), QStringList({QStringLiteral("1:0:سكر:5:6000000")}));
    }

    // A failure part-way through an action leaves nothing of it: neither the notebook it created,
    // nor the page it added, nor the rows before the failure.
    void itemsAreWrittenAllOrNothing_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new notebook") << false;
        QTest::newRow("existing notebook, full page") << true;
    }
    void itemsAreWrittenAllOrNothing()
    {
        QFETCH(bool, existing);
        qint64 id = 0;
        if (existing) {
            id = notebook(QStringLiteral("دفتر السوق"));
            // As in itemsFillRow21ThenANewPage(), one place is left on page 1. The first item
            // takes it, the second needs a new page, and the third fails, so the failure comes
            // after a page has been added.
            for (int index = 0; index < 21; ++index)
                row(id, 1, index, QStringLiteral("صنف"), 1, 100);
        }
        // Makes the database itself reject the item named boom. The failure then arises in the
        // middle of the writing, after two items that were fine, and not in a check made
        // beforehand.
        blockingWait(db().run([](SqliteConnection &c) {
            c.execute(QStringLiteral("CREATE TRIGGER planted_failure BEFORE INSERT ON ledger_entries "
                                     "WHEN NEW.item_name = 'boom' BEGIN SELECT RAISE(ABORT, 'planted'); END"));
        }));
        // For the new notebook the id is still 0 and this list is empty; it is compared only when
        // the notebook existed.
        const QStringList before = rowsOf(db(), id);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            execute(general(),
                "{\"type\":\"add_items\",\"notebook\":\"دفتر السوق\",\"items\":["
                "{\"name\":\"زيت\"},{\"name\":\"سكر\"},{\"name\":\"boom\"}]}"));
        // Reads the lists again, so the count below reflects what the database holds and not what
        // the state remembered.
        blockingWait(state().refresh());
        QCOMPARE(state().notebooks().size(), existing ? 1 : 0);
        if (existing) {
            QCOMPARE(rowsOf(db(), id), before);
            QCOMPARE(blockingWait(db().pageNumbers(id)), QList<int>({1}));
        }
        // Counts the rows of all notebooks. In the case of the new notebook there is no id to ask
        // for, and rows left behind without their notebook would otherwise go unnoticed.
        const int allRows = blockingWait(db().run([](SqliteConnection &c) {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ledger_entries")).toInt();
        }));
        QCOMPARE(allRows, existing ? 21 : 0);
    }

    void pagesAndRows_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("result");
        // The page is checked even though there are no items to write, and a page that is missing
        // is refused, not created.
        QTest::newRow("missing page") << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"page\":4,\"items\":[]}"
                                      << QStringLiteral("الصفحة 4 غير موجودة في هذا الدفتر.");
        QTest::newRow("update an empty row")
            << "{\"type\":\"update_item\",\"notebook\":\"دفتر\",\"row\":5,\"name\":\"x\"}"
            << QStringLiteral("لا يوجد صنف في السطر 5.");
        // A missing row number reads as 0. Rows count from 1, so 0 never names an item and the
        // deletion is refused.
        QTest::newRow("delete without a row")
            << "{\"type\":\"delete_item\",\"notebook\":\"دفتر\"}" << QStringLiteral("لا يوجد صنف في السطر 0.");
        // Unlike add_items, changing an item does not create a notebook whose name is unknown.
        QTest::newRow("update without creating") << "{\"type\":\"update_item\",\"notebook\":\"غيره\",\"row\":1}"
                                                 << QStringLiteral("لم أجد دفتراً بهذا الاسم.");
        QTest::newRow("update a row") << "{\"type\":\"update_item\",\"notebook\":\"دفتر\",\"row\":1,\"unit_price\":125}"
                                      << QStringLiteral("عُدّل الصنف.");
        QTest::newRow("delete a row") << "{\"type\":\"delete_item\",\"notebook\":\"دفتر\",\"page\":1,\"row\":1}"
                                      << QStringLiteral("حُذف الصنف.");
        QTest::newRow("unknown type") << "{\"type\":\"dance\"}" << QStringLiteral("عملية غير مدعومة.");
    }
    void pagesAndRows()
    {
        QFETCH(QString, json);
        QFETCH(QString, result);
        const qint64 id = notebook(QStringLiteral("دفتر"));
        row(id, 1, 0, QStringLiteral("سكر"), 2, 100);
        QCOMPARE(outcome(general().execute(action(json.toUtf8().constData()))), result);
        // The result text decides which further check applies: after an update the name and
        // quantity are as before and the price is 125 * 100 = 12500, and after a deletion no row
        // is left.
        if (result == QStringLiteral("عُدّل الصنف."))
            QCOMPARE(rowsOf(db(), id), QStringList({QStringLiteral("1:0:سكر:2:12500")}));
        if (result == QStringLiteral("حُذف الصنف."))
            QVERIFY(rowsOf(db(), id).isEmpty());
    }

    // Fields of the wrong kind are refused naming the action and the field; nothing is written.
    void malformedFields_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("items not a list") << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"items\":5}"
                                          << "the action add_items: \"items\" is not a list";
        // Items count from 1 in the message, so the second element is item 2. The first one is
        // valid, which shows that the whole list is checked before any item is written.
        QTest::newRow("item not an object")
            << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"items\":[{\"name\":\"أ\"},7]}"
            << "the action add_items, item 2: not an object";
        QTest::newRow("quantity in words")
            << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"items\":[{\"name\":\"أ\",\"quantity\":\"ثلاثة\"}]}"
            << "the action add_items, item 1: \"quantity\" is not a number";
        QTest::newRow("price a list")
            << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"items\":[{\"name\":\"أ\",\"unit_price\":[1]}]}"
            << "the action add_items, item 1: \"unit_price\" is not a number";
        QTest::newRow("page in words") << "{\"type\":\"add_items\",\"notebook\":\"دفتر\",\"page\":\"الأولى\"}"
                                       << "the action add_items: \"page\" is not a number";
        QTest::newRow("row an object") << "{\"type\":\"delete_item\",\"notebook\":\"دفتر\",\"row\":{}}"
                                       << "the action delete_item: \"row\" is not a number";
        // The customer named here does not exist. The bad amount must be noticed before the
        // customer is created, which the count of 0 customers at the end of malformedFields()
        // confirms.
        QTest::newRow("amount in words") << "{\"type\":\"add_movement\",\"customer\":\"سعاد\",\"amount\":\"كثير\"}"
                                         << "the action add_movement: \"amount\" is not a number";
    }
    void malformedFields()
    {
        QFETCH(QString, json);
        QFETCH(QString, refusal);
        const qint64 book = notebook(QStringLiteral("دفتر"));
        row(book, 1, 0, QStringLiteral("سكر"), 2, 100);
        // These are FormatErrors and not the AiActionException that refusal() and outcome() catch,
        // so the case catches them itself. QFAIL ends the case if the action is accepted.
        try {
            blockingWait(general().execute(action(json.toUtf8().constData())));
            QFAIL("accepted");
        } catch (const FormatError &error) {
            QCOMPARE(error.message(), refusal);
        }
        QCOMPARE(rowsOf(db(), book), QStringList{QStringLiteral("1:0:سكر:2:100")});
        QCOMPARE(state().customers().size(), 0);
    }

    // A field that is null counts as not given: the name and quantity keep their values, and only
    // the price changes, 7 * 100 = 700.
    void nullFieldsLeaveTheRow()
    {
        const qint64 book = notebook(QStringLiteral("دفتر"));
        row(book, 1, 0, QStringLiteral("سكر"), 2, 100);
        execute(general(),
            "{\"type\":\"update_item\",\"notebook\":\"دفتر\",\"row\":1,\"name\":null,\"quantity\":null,"
            "\"unit_price\":7}");
        QCOMPARE(rowsOf(db(), book), QStringList{QStringLiteral("1:0:سكر:2:700")});
    }

    void movements_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("movement");
        // The currency code is matched without regard to case and recorded in capitals.
        QTest::newRow("usd") << "{\"currency\":\"usd\",\"amount\":20,\"direction\":\"owed_to_us\"}"
                             << QStringLiteral("1:2000:USD:");
        // EUR is not among the currencies of this state, so the movement falls back to the default
        // one and is not refused. A missing direction means owed to us, kind 1.
        QTest::newRow("unknown currency") << "{\"currency\":\"EUR\",\"amount\":20}" << QStringLiteral("1:2000:SDG:");
        QTest::newRow("no currency") << "{\"amount\":20}" << QStringLiteral("1:2000:SDG:");
        QTest::newRow("we owe") << "{\"direction\":\"we_owe\",\"amount\":250000}" << QStringLiteral("2:25000000:SDG:");
        // The sign is dropped and does not turn the debt around: -300 becomes 30000 with kind 1.
        // Only the direction decides who owes.
        QTest::newRow("negative amount") << "{\"amount\":-300}" << QStringLiteral("1:30000:SDG:");
        QTest::newRow("description trimmed")
            << "{\"amount\":1.5,\"description\":\"  سكر \"}" << QStringLiteral("1:150:SDG:سكر");
    }
    void movements()
    {
        QFETCH(QString, json);
        QFETCH(QString, movement);
        const qint64 id = customer(QStringLiteral("سعاد"));
        AiAction asked = action(json.toUtf8().constData());
        // The fields common to all rows are added here, so the table holds only what differs.
        asked.insert(QStringLiteral("type"), QStringLiteral("add_movement"));
        asked.insert(QStringLiteral("customer"), QStringLiteral("سعاد"));
        QCOMPARE(blockingWait(general().execute(asked)), QStringLiteral("سُجّلت الحركة في حساب العميل."));
        QCOMPARE(movementsOf(id), QStringList{movement});
    }

    void movementCurrencyFallsBackToTheDefault()
    {
        // With another default the same unknown currency ends up as USD, so the fallback follows
        // the setting and is not fixed to SDG.
        blockingWait(state().setDefaultCurrency(QStringLiteral("USD")));
        const qint64 id = customer(QStringLiteral("سعاد"));
        execute(general(), "{\"type\":\"add_movement\",\"customer\":\"سعاد\",\"amount\":5,\"currency\":\"EUR\"}");
        QCOMPARE(movementsOf(id), QStringList{QStringLiteral("1:500:USD:")});
    }

    void movementCustomers()
    {
        customer(QStringLiteral("محمد علي"));
        customer(QStringLiteral("محمد حسن"));
        // Two partial matches are refused, and so is a blank name. Neither may create a customer,
        // which the count of 2 checks before the unknown name below does create one.
        QCOMPARE(refusal(general().execute(action("{\"type\":\"add_movement\",\"customer\":\"محمد\",\"amount\":5}"))),
            QStringLiteral("يوجد أكثر من عميل بهذا الاسم، اختر المقصود أولاً."));
        QCOMPARE(refusal(general().execute(action("{\"type\":\"add_movement\",\"customer\":\" \",\"amount\":5}"))),
            QStringLiteral("حدّد اسم العميل."));
        QCOMPARE(state().customers().size(), 2);
        execute(general(),
            "{\"type\":\"add_movement\",\"customer\":\"إبراهيم\",\"new_phone\":\" 0999 \",\"amount\":250000,"
            "\"direction\":\"we_owe\"}");
        // The customer is looked up with a new runner, which must see the one just created, with
        // the phone trimmed and the movement recorded under its id.
        const auto created = general().findCustomer(QStringLiteral("إبراهيم"));
        QVERIFY(created);
        QCOMPARE(created->phone, QStringLiteral("0999"));
        QCOMPARE(movementsOf(created->id), QStringList{QStringLiteral("2:25000000:SDG:")});
    }

    void creations_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("result");
        // The names are compared in normal form, so the case and the three inner spaces do not
        // hide the existing customer. The message still shows the name as it was given, with only
        // its outer spaces removed.
        QTest::newRow("customer exists (case, spacing)") << "{\"type\":\"create_customer\",\"name\":\" shop   ONE \"}"
                                                         << QStringLiteral("يوجد عميل باسم «shop   ONE» مسبقاً.");
        QTest::newRow("customer without name")
            << "{\"type\":\"create_customer\",\"name\":\"  \"}" << QStringLiteral("اكتب اسم العميل.");
        QTest::newRow("new customer") << "{\"type\":\"create_customer\",\"name\":\" Shop two \"}"
                                      << QStringLiteral("أُضيف العميل «Shop two».");
        QTest::newRow("notebook exists") << "{\"type\":\"create_notebook\",\"title\":\"Shop One\"}"
                                         << QStringLiteral("يوجد دفتر باسم «Shop One» مسبقاً.");
        QTest::newRow("notebook without title")
            << "{\"type\":\"create_notebook\"}" << QStringLiteral("اكتب اسم الدفتر.");
        QTest::newRow("new notebook") << "{\"type\":\"create_notebook\",\"title\":\"دفتر 2\",\"phone\":\" 1 \"}"
                                      << QStringLiteral("أُنشئ دفتر «دفتر 2».");
    }
    void creations()
    {
        QFETCH(QString, json);
        QFETCH(QString, result);
        customer(QStringLiteral("Shop one"));
        notebook(QStringLiteral("shop one"));
        const QString got = outcome(general().execute(action(json.toUtf8().constData())));
        QCOMPARE(got, result);
        // Both success texts begin with these letters and none of the refusals does. A success
        // adds one record to the two made above, and a refusal leaves them at 2.
        const bool created = got.startsWith(QStringLiteral("أُ"));
        QCOMPARE(state().customers().size() + state().notebooks().size(), created ? 3 : 2);
    }

    void answers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("answer");
        // Page 2 exists but is empty, so its total is 0 and not an error.
        QTest::newRow("page without rows")
            << int(AiMode::General)
            << "{\"type\":\"notebook_total\",\"notebook\":\"دفتر\",\"scope\":\"page\",\"page\":2}"
            << QStringLiteral("مجموع الصفحة 2: 0");
        QTest::newRow("page") << int(AiMode::General)
                              << "{\"type\":\"notebook_total\",\"notebook\":\"دفتر\",\"scope\":\"page\",\"page\":1}"
                              << QStringLiteral("مجموع الصفحة 1: 3");
        // Both pages with rows are added: 3 * 100 + 1 * 50 = 350 hundredths, shown as 3.50. A
        // total without a fraction, such as the 300 of page 1, is shown as 3.
        QTest::newRow("notebook") << int(AiMode::General) << "{\"type\":\"notebook_total\",\"notebook\":\"دفتر\"}"
                                  << QStringLiteral("المجموع الكلي للدفتر: 3.50");
        QTest::newRow("customer mode, no name") << int(AiMode::Customer) << "{\"type\":\"customer_balance\"}"
                                                << QStringLiteral("1,000 ج.س (علينا)\n20 $ (لنا)");
        QTest::newRow("named customer") << int(AiMode::General)
                                        << "{\"type\":\"customer_balance\",\"customer\":\"سعاد\"}"
                                        << QStringLiteral("1,000 ج.س (علينا)\n20 $ (لنا)");
        QTest::newRow("customer without movements")
            << int(AiMode::General) << "{\"type\":\"customer_balance\",\"customer\":\"هدى\"}"
            << QStringLiteral("الحساب متوازن، لا توجد حركات بعد.");
        QTest::newRow("unknown customer")
            << int(AiMode::General) << "{\"type\":\"customer_balance\",\"customer\":\"زيد\"}"
            << QStringLiteral("لم أجد عميلاً باسم «زيد».");
        // Without a name the general mode adds up all customers for each currency. The two USD
        // movements of 2000 have opposite kinds and cancel out, so USD is reported as balanced,
        // while 1,000 SDG remain that we owe.
        QTest::newRow("all accounts") << int(AiMode::General) << "{\"type\":\"customer_balance\"}"
                                      << QStringLiteral(
                                             "صافي كل الحسابات:\n1,000 ج.س (علينا)\nالدولار الأمريكي: متوازن");
        // An action that is not a question gives an empty answer.
        QTest::newRow("other type") << int(AiMode::General) << "{\"type\":\"open_page\"}" << QString();
    }
    void answers()
    {
        QFETCH(int, mode);
        QFETCH(QString, json);
        QFETCH(QString, answer);
        const qint64 book = notebook(QStringLiteral("دفتر"));
        row(book, 1, 0, QStringLiteral("سكر"), 3, 100);
        // Two pages are added to the first one, and only page 3 gets a row, which leaves page 2
        // for the empty total.
        blockingWait(db().addNotebookPage(book));
        blockingWait(db().addNotebookPage(book));
        row(book, 3, 4, QStringLiteral("شاي"), 1, 50);
        const qint64 suad = customer(QStringLiteral("سعاد"));
        customer(QStringLiteral("هدى"));
        const qint64 other = customer(QStringLiteral("سالم"));
        const QDateTime now = QDateTime::currentDateTime();
        blockingWait(db().createTransaction(suad, now, {}, 2000, QStringLiteral("USD"), 1));
        blockingWait(db().createTransaction(suad, now, {}, 100000, QStringLiteral("SDG"), 2));
        blockingWait(db().createTransaction(other, now, {}, 2000, QStringLiteral("USD"), 2));
        blockingWait(state().refresh());
        AiScope scope;
        scope.mode = AiMode(mode);
        // The scope names a customer in every row. The row for all accounts therefore also shows
        // that the general mode ignores it.
        scope.customerId = suad;
        scope.customerName = QStringLiteral("سعاد");
        QCOMPARE(blockingWait(AiActionRunner(state(), scope).answer(action(json.toUtf8().constData()))), answer);
    }

    void cardTexts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("target");
        // A name that is not found is labelled as a new notebook, so the user sees before
        // confirming that one would be created. The page is shown because the action gives one.
        QTest::newRow("items, new notebook")
            << int(AiMode::General) << "{\"type\":\"add_items\",\"notebook\":\"جديد\",\"page\":2}"
            << QStringLiteral("إضافة أصناف") << QStringLiteral("الدفتر: دفتر جديد: جديد • صفحة 2");
        QTest::newRow("update, found notebook")
            << int(AiMode::General) << "{\"type\":\"update_item\",\"notebook\":\"يعقوب\",\"row\":5}"
            << QStringLiteral("تعديل الصنف في السطر 5") << QStringLiteral("الدفتر: دفتر يعقوب");
        // Title and page both come from the scope, since the action names neither.
        QTest::newRow("delete in notebook mode")
            << int(AiMode::Notebook) << "{\"type\":\"delete_item\",\"row\":2}" << QStringLiteral("حذف الصنف في السطر 2")
            << QStringLiteral("الدفتر: دفتري • صفحة 3");
        QTest::newRow("we owe, new customer")
            << int(AiMode::General) << "{\"type\":\"add_movement\",\"customer\":\"إبراهيم\",\"direction\":\"we_owe\"}"
            << QStringLiteral("دين علينا") << QStringLiteral("عميل جديد: إبراهيم");
        QTest::newRow("owed to us, found")
            << int(AiMode::General) << "{\"type\":\"add_movement\",\"customer\":\"سعاد\"}" << QStringLiteral("دين لنا")
            << QStringLiteral("العميل: سعاد");
        QTest::newRow("customer mode") << int(AiMode::Customer) << "{\"type\":\"print_statement\"}"
                                       << QStringLiteral("طباعة كشف حساب") << QStringLiteral("العميل: هدى");
        QTest::newRow("all accounts") << int(AiMode::General) << "{\"type\":\"customer_balance\"}"
                                      << QStringLiteral("الرصيد") << QStringLiteral("كل حسابات العملاء");
        QTest::newRow("notebook exists") << int(AiMode::General)
                                         << "{\"type\":\"create_notebook\",\"title\":\"دفتر  يعقوب\"}"
                                         << QStringLiteral("إنشاء دفتر «دفتر  يعقوب»")
                                         << QStringLiteral("يوجد دفتر بهذا الاسم مسبقاً");
        // A partial match does not count as existing here: the title may be part of another and
        // still be new. The row before has the same title apart from spacing, and that does count.
        QTest::newRow("notebook partly named")
            << int(AiMode::General) << "{\"type\":\"create_notebook\",\"title\":\"يعقوب\"}"
            << QStringLiteral("إنشاء دفتر «يعقوب»") << QStringLiteral("دفتر جديد: يعقوب");
        QTest::newRow("customer exists") << int(AiMode::General) << "{\"type\":\"create_customer\",\"name\":\"سعاد\"}"
                                         << QStringLiteral("إضافة عميل «سعاد»")
                                         << QStringLiteral("يوجد عميل بهذا الاسم مسبقاً");
        QTest::newRow("page total") << int(AiMode::General)
                                    << "{\"type\":\"notebook_total\",\"notebook\":\"دفتر يعقوب\",\"scope\":\"page\"}"
                                    << QStringLiteral("مجموع الصفحة") << QStringLiteral("الدفتر: دفتر يعقوب");
        QTest::newRow("notebook total") << int(AiMode::General) << "{\"type\":\"notebook_total\"}"
                                        << QStringLiteral("مجموع الدفتر") << QStringLiteral("الدفتر: دفتر جديد: ");
        QTest::newRow("open page") << int(AiMode::General) << "{\"type\":\"open_page\",\"page\":\"settings\"}"
                                   << QStringLiteral("فتح صفحة") << QStringLiteral("التطبيق");
        QTest::newRow("theme") << int(AiMode::General) << "{\"type\":\"change_theme\"}"
                               << QStringLiteral("تغيير المظهر") << QStringLiteral("التطبيق");
        // An unknown type gets a general summary, and its target is read as a notebook; with no
        // name given, nothing follows the label.
        QTest::newRow("unknown") << int(AiMode::General) << "{\"type\":\"dance\"}" << QStringLiteral("عملية")
                                 << QStringLiteral("الدفتر: دفتر جديد: ");
    }
    void cardTexts()
    {
        QFETCH(int, mode);
        QFETCH(QString, json);
        QFETCH(QString, summary);
        QFETCH(QString, target);
        notebook(QStringLiteral("دفتر يعقوب"));
        notebook(QStringLiteral("دفتري"));
        customer(QStringLiteral("سعاد"));
        // The scope is filled in completely for every row, so the general rows also show that its
        // title, page and customer are left unused there.
        AiScope scope;
        scope.mode = AiMode(mode);
        scope.notebookTitle = QStringLiteral("دفتري");
        scope.currentPage = 3;
        scope.customerName = QStringLiteral("هدى");
        const AiActionRunner runner(state(), scope);
        const AiAction asked = action(json.toUtf8().constData());
        QCOMPARE(runner.summary(asked), summary);
        QCOMPARE(runner.targetLabel(asked), target);
    }

    void classes()
    {
        const QStringList writes{
            "add_items", "update_item", "delete_item", "add_movement", "create_notebook", "create_customer"};
        // No type may be both a write and a question: a write goes through execute(), a question
        // through answer().
        for (const QString &type : writes)
            QVERIFY2(AiActionRunner::isWrite(type) && !AiActionRunner::isQuery(type), qPrintable(type));
        for (const QString &type : {QStringLiteral("notebook_total"), QStringLiteral("customer_balance")})
            QVERIFY(AiActionRunner::isQuery(type) && !AiActionRunner::isWrite(type));
        // Of the writes only three can be edited; deletions and creations are not among them.
        // Collecting them in the order of the list above makes the comparison independent of the
        // runner's own order.
        QStringList editable;
        for (const QString &type : writes) {
            if (AiActionRunner::isEditable(type))
                editable.append(type);
        }
        QCOMPARE(editable, QStringList({"add_items", "update_item", "add_movement"}));
        QCOMPARE(AiActionRunner::pageLabel(QStringLiteral("cloud")), QStringLiteral("المزامنة السحابية"));
        // A page without a label comes back under its own name.
        QCOMPARE(AiActionRunner::pageLabel(QStringLiteral("elsewhere")), QStringLiteral("elsewhere"));
    }

    void folding_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("folded");
        // The creation disappears because the later write creates the notebook by itself. Its
        // phone would be lost with it, so it moves to the write as new_phone, trimmed. The titles
        // are matched in normal form, and the write keeps its own spelling.
        QTest::newRow("notebook named with other spacing and case")
            << "[{\"type\":\"create_notebook\",\"title\":\"Shop  One\",\"phone\":\" 0912 \"},"
               "{\"type\":\"add_items\",\"notebook\":\" shop one\",\"items\":[]}]"
            << "[{\"items\":[],\"new_phone\":\"0912\",\"notebook\":\" shop one\",\"type\":\"add_items\"}]";
        QTest::newRow("creation alone stays") << "[{\"type\":\"create_notebook\",\"title\":\"Shop\",\"phone\":\"1\"}]"
                                              << "[{\"phone\":\"1\",\"title\":\"Shop\",\"type\":\"create_notebook\"}]";
        // The order does not matter: the creation is folded even when it comes after the write.
        // Without a phone no new_phone is added.
        QTest::newRow("customer folded, no phone")
            << "[{\"type\":\"add_movement\",\"customer\":\"سعاد\"},{\"type\":\"create_customer\",\"name\":\"سعاد\"}]"
            << "[{\"customer\":\"سعاد\",\"type\":\"add_movement\"}]";
        // Only the first write can create the customer, so it alone receives the phone.
        QTest::newRow("phone goes to the first write")
            << "[{\"type\":\"create_customer\",\"name\":\"سعاد\",\"phone\":\"5\"},"
               "{\"type\":\"add_movement\",\"customer\":\"سعاد\"},{\"type\":\"add_movement\",\"customer\":\"سعاد\"}]"
            << "[{\"customer\":\"سعاد\",\"new_phone\":\"5\",\"type\":\"add_movement\"},"
               "{\"customer\":\"سعاد\",\"type\":\"add_movement\"}]";
        // A customer and a notebook may share a name. The write to the notebook would not create
        // the customer, so the creation has to stay.
        QTest::newRow("kinds do not cross") << "[{\"type\":\"create_customer\",\"name\":\"سعاد\"},"
                                               "{\"type\":\"add_items\",\"notebook\":\"سعاد\"}]"
                                            << "[{\"name\":\"سعاد\",\"type\":\"create_customer\"},"
                                               "{\"notebook\":\"سعاد\",\"type\":\"add_items\"}]";
        // Two blank names are equal in normal form but name nothing, so they are not folded
        // together.
        QTest::newRow("blank title stays") << "[{\"type\":\"create_notebook\",\"title\":\" \"},"
                                              "{\"type\":\"add_items\",\"notebook\":\"\"}]"
                                           << "[{\"title\":\" \",\"type\":\"create_notebook\"},"
                                              "{\"notebook\":\"\",\"type\":\"add_items\"}]";
        // Each creation finds its own write, even with another creation standing between them.
        QTest::newRow("two creations in a row") << "[{\"type\":\"create_notebook\",\"title\":\"أ\"},"
                                                   "{\"type\":\"create_notebook\",\"title\":\"ب\"},"
                                                   "{\"type\":\"add_items\",\"notebook\":\"أ\"},"
                                                   "{\"type\":\"add_items\",\"notebook\":\"ب\"}]"
                                                << "[{\"notebook\":\"أ\",\"type\":\"add_items\"},"
                                                   "{\"notebook\":\"ب\",\"type\":\"add_items\"}]";
    }
    void folding()
    {
        QFETCH(QString, reply);
        QFETCH(QString, folded);
        const QList<AiAction> given = actions(reply.toUtf8().constData());
        QCOMPARE(compact(foldCreateIntoWrites(given)), folded);
        QCOMPARE(compact(given), compact(actions(reply.toUtf8().constData()))); // the input stays as it was
    }

    void generalContext()
    {
        // The records are written directly to the database with spaces around their names, and a
        // single refresh() afterwards brings them into the lists.
        for (int i = 1; i <= 400; ++i)
            blockingWait(db().createCustomer(QStringLiteral(" عميل %1 ").arg(i), {}, {}));
        blockingWait(db().createNotebook(QStringLiteral(" دفتر "), {}, {}));
        blockingWait(state().refresh());
        const AiContext context = blockingWait(general().buildContext());
        // Of the 400 customers 300 are passed on, from the start of the state's list and with
        // their names trimmed.
        QCOMPARE(context["customers"].size(), size_t(300));
        QCOMPARE(QString::fromStdString(context["customers"][0].get<std::string>()),
            state().customers().first().name.trimmed());
        QCOMPARE(context["notebooks"].dump(), std::string("[\"دفتر\"]"));
        std::vector<std::string> keys;
        // The keys are collected as the context yields them, so the comparison fixes their order
        // as well as their number.
        for (const auto &[key, value] : context.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"notebooks", "customers", "currencies", "default_currency"}));
        QCOMPARE(context["currencies"].dump(), std::string("[\"SDG\",\"USD\"]"));
        QCOMPARE(context["default_currency"].dump(), std::string("\"SDG\""));
    }

    void customerContext()
    {
        // With a customer in scope the context holds that name and the currencies, and no list of
        // other customers or notebooks.
        AiScope scope;
        scope.mode = AiMode::Customer;
        scope.customerId = customer(QStringLiteral("سعاد"));
        scope.customerName = QStringLiteral("سعاد");
        QCOMPARE(context(AiActionRunner(state(), scope)),
            std::string("{\"customer\":\"سعاد\",\"currencies\":[\"SDG\",\"USD\"],\"default_currency\":\"SDG\"}"));
    }

    void notebookContext_data()
    {
        QTest::addColumn<int>("scopePage");
        QTest::addColumn<QString>("expected");
        // Rows count from 1 here, so index 3 becomes row 4, and the unused index 2 is left out.
        // The second row has no name but a price of 1 hundredth, so it still counts as a row, at
        // 0.01.
        QTest::newRow("scope page")
            << 1
            << "{\"notebook\":\"دفتري\",\"current_page\":1,\"pages\":[1,2],\"rows_on_current_page\":["
               "{\"row\":1,\"name\":\"سكر\",\"quantity\":2.0,\"unit_price\":125.5},"
               "{\"row\":2,\"name\":\"\",\"quantity\":0.0,\"unit_price\":0.01},"
               "{\"row\":4,\"name\":\" زيت\",\"quantity\":1.5,\"unit_price\":0.0}]}";
        // With no page in the scope the last page is described, which has no rows.
        QTest::newRow("last page without a scope page")
            << 0 << "{\"notebook\":\"دفتري\",\"current_page\":2,\"pages\":[1,2],\"rows_on_current_page\":[]}";
    }
    void notebookContext()
    {
        QFETCH(int, scopePage);
        QFETCH(QString, expected);
        const qint64 id = notebook(QStringLiteral("دفتري"));
        row(id, 1, 0, QStringLiteral("سكر"), 2, 12550);
        row(id, 1, 1, QString(), 0, 1);
        row(id, 1, 3, QStringLiteral(" زيت"), 1.5, 0);
        blockingWait(db().addNotebookPage(id));
        AiScope scope;
        scope.mode = AiMode::Notebook;
        scope.notebookId = id;
        scope.notebookTitle = QStringLiteral("دفتري");
        // 0 in the table means that the scope's page stays as it was created, without a value set.
        if (scopePage)
            scope.currentPage = scopePage;
        QCOMPARE(QString::fromStdString(context(AiActionRunner(state(), scope))), expected);
    }

    void appActions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::newRow("open page") << int(AiMode::General) << "{\"type\":\"open_page\",\"page\":\"settings\"}"
                                   << QStringList{"link app://settings"} << true << QString() << QString();
        QTest::newRow("statement of a found customer")
            << int(AiMode::General) << "{\"type\":\"print_statement\",\"customer\":\" سعاد\"}"
            << QStringList{"statement 1"} << true << QString() << QString();
        // The id comes from the scope and is passed on as it is; the customer made for this case
        // has id 1, so 77 can have no other source.
        QTest::newRow("statement in customer mode") << int(AiMode::Customer) << "{\"type\":\"print_statement\"}"
                                                    << QStringList{"statement 77"} << true << QString() << QString();
        // A name that is not found makes no call, gives an error text and leaves the assistant
        // open, so the user can read it.
        QTest::newRow("statement of nobody")
            << int(AiMode::General) << "{\"type\":\"print_statement\",\"customer\":\"زيد\"}" << QStringList() << false
            << QString() << QStringLiteral("لم أجد هذا العميل.");
        // The colour is applied before the dark mode, and the assistant stays open with a result
        // text, unlike when a page or a statement is opened.
        QTest::newRow("colour and dark") << int(AiMode::General)
                                         << "{\"type\":\"change_theme\",\"color\":\"purple\",\"dark_mode\":true}"
                                         << QStringList{"color #ff6f40df", "dark 1"} << false
                                         << QStringLiteral("طُبّق المظهر الجديد.") << QString();
        // Blue is not a colour the runner offers, so no colour call is made, but the dark mode is
        // still applied. An explicit false is a request for light and not the same as a missing
        // field.
        QTest::newRow("other colour, light")
            << int(AiMode::General) << "{\"type\":\"change_theme\",\"color\":\"blue\",\"dark_mode\":false}"
            << QStringList{"dark 0"} << false << QStringLiteral("طُبّق المظهر الجديد.") << QString();
        // Only a JSON boolean switches the dark mode; the text "true" is passed over and the
        // colour alone is applied.
        QTest::newRow("dark mode as text")
            << int(AiMode::General) << "{\"type\":\"change_theme\",\"color\":\"red\",\"dark_mode\":\"true\"}"
            << QStringList{"color #fff41100"} << false << QStringLiteral("طُبّق المظهر الجديد.") << QString();
        // run() handles actions on the app. A write given to it makes no call and returns an empty
        // outcome.
        QTest::newRow("a write is not run")
            << int(AiMode::General) << "{\"type\":\"add_items\"}" << QStringList() << false << QString() << QString();
    }
    void appActions()
    {
        QFETCH(int, mode);
        QFETCH(QString, json);
        QFETCH(QStringList, calls);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        QFETCH(QString, error);
        // The row for a found customer expects "statement 1", so the id is confirmed before
        // anything depends on it.
        QCOMPARE(customer(QStringLiteral("سعاد")), qint64(1));
        AiScope scope;
        scope.mode = AiMode(mode);
        scope.customerId = 77;
        RecordingAppActions app;
        const AiAppActionOutcome outcome
            = blockingWait(AiActionRunner(state(), scope).run(action(json.toUtf8().constData()), app));
        QCOMPARE(app.calls, calls);
        QCOMPARE(outcome.closesAssistant, closes);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error, error);
    }
};

// QTest runs the private slots as cases and feeds each one from the slot with the same name ending
// in _data. The moc file is included below because the class with Q_OBJECT is declared in this
// source and not in a header.
QTEST_MAIN(TestAiActionRunner)
#include "test_ai_action_runner.moc"
