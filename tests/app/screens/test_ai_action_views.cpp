// The assistant's cards' pieces: the numbers its editors read, the items editor's checks, the
// movement editor's result and the items preview's lines.
#include "screens/ai/ai_action_views.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace varnelo;

namespace {

QVariantMap item(const QString &name, QVariant quantity, QVariant price)
{
    QVariantMap made{{QStringLiteral("name"), name}};
    if (quantity.isValid())
        made.insert(QStringLiteral("quantity"), quantity);
    if (price.isValid())
        made.insert(QStringLiteral("unit_price"), price);
    return made;
}

QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The editor's fields in row order: item, quantity, price of each row.
QList<QLineEdit *> fields(const AiLedgerEditor &editor)
{
    const QList<QLineEdit *> names = editor.findChildren<QLineEdit *>(QStringLiteral("aiItemName"));
    const QList<QLineEdit *> quantities = editor.findChildren<QLineEdit *>(QStringLiteral("aiItemQuantity"));
    const QList<QLineEdit *> prices = editor.findChildren<QLineEdit *>(QStringLiteral("aiItemPrice"));
    QList<QLineEdit *> all;
    for (qsizetype i = 0; i < names.size(); ++i)
        all << names[i] << quantities.value(i) << prices.value(i);
    return all;
}

// Types `text` one key event per character, as an Arabic keyboard sends them.
void type(QWidget *field, const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

} // namespace

class TestAiActionViews : public QObject {
    Q_OBJECT

    Theme m_theme = Theme::startup();

private Q_SLOTS:
    void numbersAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped") << "1,250.5" << true << 1250.5;
        QTest::newRow("Arabic digits and decimal point") << QStringLiteral("٣٫٥") << true << 3.5;
        QTest::newRow("spaces around") << " 12 " << true << 12.0;
        QTest::newRow("blank") << "  " << false << 0.0;
        QTest::newRow("a word") << "abc" << false << 0.0;
    }
    void numbersAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        const std::optional<double> read = parseAiNumber(text);
        QCOMPARE(read.has_value(), reads);
        if (reads)
            QCOMPARE(*read, value);
    }
    void numberFieldsTakeOnlyNumbers()
    {
        QVERIFY(isAiNumberText(QStringLiteral("1,250.5")));
        QVERIFY(isAiNumberText(QStringLiteral("٣٫٥")));
        QVERIFY(!isAiNumberText(QStringLiteral("12a")));
        QVERIFY(!isAiNumberText(QStringLiteral("-3")));
    }

    void theItemsEditorChecksEachRow()
    {
        QWidget window;
        window.resize(800, 600);
        AiLedgerEditor editor(QStringLiteral("تعديل قبل الحفظ"), QStringLiteral("الدفتر: يعقوب"),
            {item(QStringLiteral("سكر"), 2, 1.5)}, false, m_theme, &window);
        editor.show();
        QCOMPARE(editor.rowCount(), 1);
        auto *remove = editor.findChild<QPushButton *>();
        QList<QPushButton *> removes;
        for (QPushButton *button : editor.findChildren<QPushButton *>()) {
            if (button->toolTip() == QStringLiteral("حذف السطر"))
                removes << button;
        }
        QCOMPARE(removes.size(), 1);
        QVERIFY(!removes.first()->isEnabled()); // the last row stays
        Q_UNUSED(remove);
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("aiEditorTotal"))->text(), QStringLiteral("3"));
        // A row with a name only is not complete.
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("aiAddRow")), Qt::LeftButton);
        QCOMPARE(editor.rowCount(), 2);
        QList<QLineEdit *> row = fields(editor);
        QCOMPARE(row.size(), 6);
        QTest::keyClicks(row[3], QStringLiteral("tea"));
        editor.save();
        QCOMPARE(editor.message(), QStringLiteral("أكمل السطر 2: الصنف والعدد والسعر مطلوبة."));
        QVERIFY(editor.isVisible());
        QTest::keyClicks(row[4], QStringLiteral("4"));
        QCOMPARE(editor.message(), QString()); // typing clears it
        QTest::keyClicks(row[5], QStringLiteral("1,000"));
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("aiEditorTotal"))->text(), QStringLiteral("4,003"));
        editor.save();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const QVariantList saved = editor.items();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[0].toMap(), item(QStringLiteral("سكر"), 2.0, 1.5));
        QCOMPARE(saved[1].toMap(), item(QStringLiteral("tea"), 4.0, 1000.0));
    }

    void aNarrowEditorShowsTheWholePrice()
    {
        QWidget window;
        AiLedgerEditor editor(QStringLiteral("تعديل قبل الحفظ"), QString(),
            {item(QStringLiteral("جوال سكر كبير الحجم"), 5, 600000000)}, false, m_theme, &window);
        editor.resize(420, 800);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *price = editor.findChild<QLineEdit *>(QStringLiteral("aiItemPrice"));
        QCOMPARE(price->text(), QStringLiteral("600000000"));
        QVERIFY(price->width() >= price->fontMetrics().horizontalAdvance(price->text()) + 8);
    }

    void anEmptyEditorAsksForARow()
    {
        QWidget window;
        AiLedgerEditor editor(QStringLiteral("تعديل قبل الحفظ"), QString(), {}, false, m_theme, &window);
        QCOMPARE(editor.rowCount(), 1);
        editor.save();
        QCOMPARE(editor.message(), QStringLiteral("أضف سطراً واحداً على الأقل."));
        QVERIFY(editor.items().isEmpty());
    }

    void optionalValuesKeepOnlyWhatWasFilled()
    {
        QWidget window;
        AiLedgerEditor editor(QStringLiteral("تعديل الصنف"), QString(),
            {item(QStringLiteral(" زيت "), QVariant(), QVariant())}, true, m_theme, &window);
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("aiAddRow")));
        for (QLineEdit *field : editor.findChildren<QLineEdit *>())
            QCOMPARE(field->placeholderText(), QStringLiteral("بدون تغيير"));
        QList<QLineEdit *> row = fields(editor);
        QTest::keyClicks(row[2], QStringLiteral("125000"));
        editor.save();
        QCOMPARE(editor.items(),
            (QVariantList{QVariantMap{
                {QStringLiteral("name"), QStringLiteral("زيت")}, {QStringLiteral("unit_price"), 125000.0}}}));
    }

    void theMovementEditorReturnsTheEditedAction()
    {
        QWidget window;
        const QVariantMap action{{QStringLiteral("type"), QStringLiteral("add_movement")},
            {QStringLiteral("customer"), QString()}, {QStringLiteral("amount"), 0},
            {QStringLiteral("currency"), QStringLiteral("usd")},
            {QStringLiteral("direction"), QStringLiteral("we_owe")}};
        const QList<CurrencyOption> currencies = CurrencyOption::all();
        AiMovementEditor editor(
            action, true, currencies, previewCurrency(action, currencies, QStringLiteral("SDG")), m_theme, &window);
        // "usd" is the code in lower case: the write stores USD, and so the preview shows it.
        QCOMPARE(previewCurrency(action, currencies, QStringLiteral("SDG")), QStringLiteral("USD"));
        QCOMPARE(
            previewCurrency({{QStringLiteral("currency"), QStringLiteral("xyz")}}, currencies, QStringLiteral("SDG")),
            QStringLiteral("SDG"));
        QCOMPARE(editor.findChild<QComboBox *>(QStringLiteral("aiCurrency"))->currentData().toString(),
            QStringLiteral("USD"));
        editor.save();
        QCOMPARE(
            editor.findChild<QLabel *>(QStringLiteral("aiCustomerError"))->text(), QStringLiteral("اكتب اسم العميل"));
        QCOMPARE(
            editor.findChild<QLabel *>(QStringLiteral("aiAmountError"))->text(), QStringLiteral("أدخل مبلغًا صحيحًا"));
        QVERIFY(editor.action().isEmpty());
        type(editor.findChild<QLineEdit *>(QStringLiteral("aiCustomer")), QStringLiteral(" سعاد "));
        QTest::keyClicks(editor.findChild<QLineEdit *>(QStringLiteral("aiAmount")), QStringLiteral("1,500.25"));
        type(editor.findChild<QLineEdit *>(QStringLiteral("aiDescription")), QStringLiteral("سكر "));
        for (QPushButton *tile : editor.findChildren<QPushButton *>()) {
            if (tile->text() == QStringLiteral("دين لنا"))
                QTest::mouseClick(tile, Qt::LeftButton);
        }
        editor.save();
        const QVariantMap edited = editor.action();
        QCOMPARE(edited.value(QStringLiteral("customer")).toString(), QStringLiteral("سعاد"));
        QCOMPARE(edited.value(QStringLiteral("direction")).toString(), QStringLiteral("owed_to_us"));
        QCOMPARE(edited.value(QStringLiteral("description")).toString(), QStringLiteral("سكر"));
        QCOMPARE(edited.value(QStringLiteral("amount")).toDouble(), 1500.25);
        QCOMPARE(edited.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
        QCOMPARE(edited.value(QStringLiteral("type")).toString(), QStringLiteral("add_movement"));
    }

    void theItemsPreviewShowsSixAndTheTotal()
    {
        QVariantList items;
        for (int i = 1; i <= 8; ++i)
            items << item(QStringLiteral("صنف %1").arg(i), i, 10.5);
        AiLedgerPreview preview(items, m_theme);
        QStringList texts = labelTexts(preview);
        QVERIFY(texts.contains(QStringLiteral("المجموع • 8 أسطر")));
        QVERIFY(texts.contains(QStringLiteral("صنف 6")));
        QVERIFY(!texts.contains(QStringLiteral("صنف 7")));
        QVERIFY(texts.contains(QStringLiteral("378"))); // 36 × 10.5
        auto *toggle = preview.findChild<QPushButton *>(QStringLiteral("aiItemsToggle"));
        QCOMPARE(toggle->text(), QStringLiteral("عرض كل الأسطر (2 أخرى)"));
        QVERIFY(!texts.contains(QStringLiteral("بعض الأسطر بدون عدد أو سعر. اضغط «تعديل» لإكمالها قبل الحفظ.")));
        toggle->click();
        texts = labelTexts(preview);
        QVERIFY(texts.contains(QStringLiteral("صنف 8")));
        QCOMPARE(preview.findChild<QPushButton *>(QStringLiteral("aiItemsToggle"))->text(), QStringLiteral("عرض أقل"));

        AiLedgerPreview missing({item(QStringLiteral("شاي"), 2, QVariant())}, m_theme);
        texts = labelTexts(missing);
        QVERIFY(texts.contains(QStringLiteral("المجموع")));
        QVERIFY(texts.contains(QStringLiteral("بعض الأسطر بدون عدد أو سعر. اضغط «تعديل» لإكمالها قبل الحفظ.")));
    }
};

QTEST_MAIN(TestAiActionViews)
#include "test_ai_action_views.moc"
