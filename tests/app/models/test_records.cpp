/*
 * Checks how database-style rows, given as QVariantMap, become typed records through each type's
 * fromMap. A required key that is missing, null or of the wrong type throws FormatError, while
 * optional ones fall back to an empty string, a default or no value. The tests share no state, and
 * each builds its own rows.
 */
#include "models/app_error.h"
#include "models/records.h"

#include <QTest>

using namespace varnelo;

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void customerFromMap()
    {
        const auto record = CustomerRecord::fromMap(
            {{"id", 7LL}, {"name", "آمنة"}, {"phone", QVariant()}, {"created_at", "2026-01-01T00:00:00.000"}});
        QCOMPARE(record.id, 7);
        QCOMPARE(record.name, QStringLiteral("آمنة"));
        QCOMPARE(record.phone, QString()); // null text reads as ""
        QCOMPARE(record.notes, QString());
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QVariantMap>("row");
        // The smallest row with all required keys. Each case below changes one key in a copy of
        // it, so the exception can be traced to that key.
        const QVariantMap ok{{"id", 1LL}, {"name", "x"}, {"created_at", "t"}};
        auto without = [&](const QString &key) {
            QVariantMap row = ok;
            row.remove(key);
            return row;
        };
        auto with = [&](const QString &key, const QVariant &value) {
            QVariantMap row = ok;
            row.insert(key, value);
            return row;
        };
        QTest::newRow("no id") << without("id");
        // QVariant could convert "1" to a number, but the reader wants an integer and does not
        // convert text.
        QTest::newRow("text id") << with("id", "1");
        QTest::newRow("no name") << without("name");
        QTest::newRow("no created_at") << without("created_at");
        // Null counts as missing for a required text, while for an optional one such as phone it
        // reads as "".
        QTest::newRow("null created_at") << with("created_at", QVariant());
    }
    void requiredKeys()
    {
        QFETCH(QVariantMap, row);
        QVERIFY_THROWS_EXCEPTION(FormatError, CustomerRecord::fromMap(row));
    }

    void notebookFromMap()
    {
        // A null customer_id is accepted: a notebook may have no customer. Without page_count the
        // record gets one page, and customerName stays unset instead of becoming "".
        QVariantMap row{{"id", 3LL}, {"title", "دفتر"}, {"created_at", "t"}, {"customer_id", QVariant()}};
        auto record = NotebookRecord::fromMap(row);
        QCOMPARE(record.pageCount, 1);
        QVERIFY(!record.customerName);
        row.insert("page_count", 4LL);
        row.insert("customer_name", "خالد");
        record = NotebookRecord::fromMap(row);
        QCOMPARE(record.pageCount, 4);
        QCOMPARE(*record.customerName, QStringLiteral("خالد"));
        // The row is otherwise complete, so this shows that an optional key may be null but not of
        // the wrong type.
        row.insert("customer_id", "not a number");
        QVERIFY_THROWS_EXCEPTION(FormatError, NotebookRecord::fromMap(row));
    }

    void ledgerEntry()
    {
        // No id is given, as for an entry not stored yet, and the total is worked out from the
        // other fields: 2 × 333 = 666.
        auto entry = LedgerEntry::fromMap({{"notebook_id", 1LL}, {"page_number", 2LL}, {"row_index", 3LL},
            {"quantity", 2LL}, {"unit_price_minor", 333LL}});
        QVERIFY(!entry.id);
        QCOMPARE(entry.quantity, 2.0); // an integer value is widened
        QCOMPARE(entry.totalMinor(), 666);
        QVERIFY(!entry.isEmpty());

        // A name of spaces alone counts as blank, and there is no quantity or price here, so the
        // entry is empty despite its note.
        entry = LedgerEntry::fromMap({{"notebook_id", 1LL}, {"page_number", 1LL}, {"row_index", 0LL},
            {"item_name", "   "}, {"notes", "ملاحظة"}});
        QVERIFY(entry.isEmpty()); // notes do not count
        QVERIFY_THROWS_EXCEPTION(FormatError, LedgerEntry::fromMap({{"page_number", 1LL}, {"row_index", 0LL}}));
    }

    void movementFromMap()
    {
        const QVariantMap row{{"id", 5LL}, {"customer_id", 2LL}, {"date", "2026-01-02T03:04:05.000"},
            {"amount_minor", 1250LL}, {"currency_code", "USD"}, {"kind", 3LL}};
        const auto movement = FinancialMovement::fromMap(row);
        QCOMPARE(movement.amountMinor, 1250);
        QCOMPARE(movement.kind, 3);
        QCOMPARE(movement.description, QString());
        // Copied because row is const; only customer_id is taken out, so the exception comes from
        // that key.
        QVariantMap noCustomer = row;
        noCustomer.remove("customer_id");
        QVERIFY_THROWS_EXCEPTION(FormatError, FinancialMovement::fromMap(noCustomer));
    }
};

// The records need no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
