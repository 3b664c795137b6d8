/*
 * Checks how values turn into text and back: amounts in minor units, quantities, colours,
 * currencies, movement kinds, phone numbers, counted nouns and timestamps. Most tests come in
 * pairs, where a slot ending in _data fills a table and the slot of the same name runs once for
 * each row, fetching the columns by name and type. The currency registry is state shared between
 * tests, so it is emptied of custom entries after each run. Where a test's name is also that of
 * the function under test, the call needs the varnelo:: prefix, since the slot hides the function
 * inside the class.
 */
#include "models/color_setting.h"
#include "models/counted_noun.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "models/movement_kind.h"
#include "models/phone.h"
#include "models/timestamp.h"

#include <QTest>

using namespace varnelo;

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. Custom currencies are kept
    // statically, so without it the EUR added in currencyRegistry would stay and turn the "unknown
    // code" row of formatMinor into a known one whenever that runs later.
    void cleanup() { CurrencyOption::setCustom({}); }

    // Amounts are in hundredths. The fraction is written with two digits or left out when it is
    // zero: 2050 gives "20.50", while 150000 gives "1,500".
    void formatMinorNumber_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("text");
        // The sign is two characters, a left-to-right mark and then the minus. The mark keeps the
        // minus in front of the digits inside right-to-left text. Both are invisible or easy to
        // mistake for a hyphen on screen, yet the comparison is exact.
        const QString minus = QString(QChar(0x200E)) + QChar(0x2212);
        QTest::newRow("zero") << 0LL << "0";
        QTest::newRow("cents only") << 49LL << "0.49";
        QTest::newRow("half a unit") << 50LL << "0.50";
        QTest::newRow("fraction shown, not rounded") << 2050LL << "20.50";
        QTest::newRow("one cent") << 101LL << "1.01";
        QTest::newRow("whole units as before") << 150000LL << "1,500";
        QTest::newRow("negative uses U+2212") << -150LL << minus + "1.50";
        QTest::newRow("negative cents") << -49LL << minus + "0.49";
        QTest::newRow("grouping with fraction") << 123456789LL << "1,234,567.89";
        QTest::newRow("exact thousands") << 100000LL << "1,000";
        // The positive of this value does not fit a qint64, so a formatter that simply negated the
        // amount would overflow. The magnitude has to be taken in a wider or unsigned type.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << minus + "92,233,720,368,547,758.08";
    }
    void formatMinorNumber()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, text);
        QCOMPARE(varnelo::formatMinorNumber(minor), text);
    }

    void formatMinor_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("usd") << 150000LL << "USD"
                             << "1,500 $";
        // The sign belongs to the number, and the symbol follows after a space, whatever the
        // direction of the symbol's script.
        QTest::newRow("sdg negative") << -250LL << "SDG" << QString(QChar(0x200E)) + QChar(0x2212) + "2.50 ج.س";
        QTest::newRow("usd with cents") << 2050LL << "USD"
                                        << "20.50 $";
        // Holds only while EUR is not registered as a custom currency. The amount is not
        // converted, only labelled with the default symbol.
        QTest::newRow("unknown code falls back to SDG") << 100LL << "EUR"
                                                        << "1 ج.س";
    }
    void formatMinor()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(varnelo::formatMinor(minor, code), text);
    }

    // Text that cannot be read gives 0, the same as empty text, so a caller cannot tell the two
    // apart from the result. Digits and separators may be Latin, Arabic-Indic or Persian.
    void parseMoneyMinor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("grouped with fraction") << "1,250.5" << 125050LL;
        QTest::newRow("arabic-indic digits") << "٢٥٠٠" << 250000LL;
        QTest::newRow("persian digits") << "۱۲۳" << 12300LL;
        QTest::newRow("arabic-indic with arabic decimal") << "١٢٫٥٠" << 1250LL;
        QTest::newRow("arabic decimal separator") << "12٫5" << 1250LL;
        QTest::newRow("arabic thousands separator") << "1٬000" << 100000LL;
        // 12.345 is 1234.5 hundredths and goes up to 1235. The negative row below mirrors it:
        // -0.005 is -0.5 hundredths and goes to -1, not to 0.
        QTest::newRow("third decimal rounds half away") << "12.345" << 1235LL;
        QTest::newRow("third decimal below half") << "12.344" << 1234LL;
        QTest::newRow("negative") << "-7" << -700LL;
        // The mark and minus that formatMinorNumber writes are accepted here, so a formatted
        // negative amount can be read again.
        QTest::newRow("negative as formatted") << QString(QChar(0x200E)) + QChar(0x2212) + "1,250" << -125000LL;
        QTest::newRow("negative rounds away from zero") << "-0.005" << -1LL;
        QTest::newRow("letters") << "abc" << 0LL;
        QTest::newRow("two points") << "1.2.3" << 0LL;
        // Dropping the letter leaves "13", thus 1300. parseQuantity differs: there "1e2" is read
        // as an exponent and gives 100.
        QTest::newRow("exponent letter is removed") << "1e3" << 1300LL;
        // A minus counts only in front of the digits. Elsewhere it makes the whole text unreadable
        // instead of being dropped as a letter is.
        QTest::newRow("misplaced minus") << "5-" << 0LL;
        QTest::newRow("lone minus") << "-" << 0LL;
        QTest::newRow("empty") << "" << 0LL;
        QTest::newRow("leading point") << ".5" << 50LL;
        QTest::newRow("trailing point") << "5." << 500LL;
        QTest::newRow("currency text around") << "$ 12.50" << 1250LL;
        // An amount out of range gives 0, not the nearest value that fits.
        QTest::newRow("too large") << "999999999999999999999" << 0LL;
        // Within what the digits' arithmetic holds, but past a signed 64-bit amount once in minor units.
        QTest::newRow("largest amount") << "92233720368547758.07" << 9223372036854775807LL;
        QTest::newRow("one minor unit beyond 64 bits") << "92233720368547758.08" << 0LL;
        // As whole units 10^17 fits 64 bits, but times 100 it is 10^19, above the limit of about
        // 9.22 × 10^18. The range check must therefore cover the scaled amount too.
        QTest::newRow("beyond 64 bits in minor units") << "100000000000000000" << 0LL;
        // Digits after the third do not stop its rounding.
        QTest::newRow("four decimals round on the third") << "12.3456" << 1235LL;
        // The third decimal, 9, lifts .99 to 1.00, so the carry has to reach the whole units:
        // 2.00, or 200.
        QTest::newRow("many decimals carry into the whole") << "1.99999" << 200LL;
        // The third decimal is 4, so the amount stays at 1234. Rounding step by step from the last
        // digit would first make 12.345 and then 1235.
        QTest::newRow("four decimals below half") << "12.3449" << 1234LL;
    }
    void parseMoneyMinor()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        QCOMPARE(varnelo::parseMoneyMinor(text), minor);
    }

    // What a number field may hold as it is typed: what would read as 0 under the text is refused.
    void isNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // An empty field is accepted so that the user can clear it, although it reads as 0.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("grouped with a fraction") << "1,250.50" << true;
        QTest::newRow("a point still being typed") << "12." << true;
        QTest::newRow("Arabic-Indic with the Arabic decimal") << "١٫٥" << true;
        QTest::newRow("Persian digits, Arabic grouping") << "۸٬۰۰۰" << true;
        QTest::newRow("a minus") << "-3" << true;
        QTest::newRow("letters") << "abc" << false;
        // Refused as typed, in line with parseQuantity, which reads a number followed by a unit as
        // 0.
        QTest::newRow("a unit after the number") << "3 kg" << false;
        QTest::newRow("Arabic letters") << "ثلاثة" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("a minus inside") << "3-2" << false;
    }
    void isNumberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(varnelo::isNumberText(text), number);
    }

    // Unlike parseMoneyMinor, this takes the text as one whole number: a letter that is not part
    // of an exponent makes it 0 instead of being removed.
    void parseQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("quantity");
        // The comma is dropped, never taken as a decimal mark, so "1,5" is fifteen. Only the point
        // and the Arabic decimal separator start a fraction.
        QTest::newRow("comma is a grouping mark") << "1,5" << 15.0;
        QTest::newRow("arabic decimal") << "2٫5" << 2.5;
        QTest::newRow("spaces trimmed") << " 3 " << 3.0;
        QTest::newRow("letters") << "x" << 0.0;
        QTest::newRow("unit after number") << "2 kg" << 0.0;
        QTest::newRow("exponent") << "1e2" << 100.0;
        QTest::newRow("signed fraction") << "-0.25" << -0.25;
        // The value overflows a double to infinity. Reading it as 0 keeps infinity out of later
        // sums such as lineTotalMinor.
        QTest::newRow("infinity is not a quantity") << "1e999" << 0.0;
        QTest::newRow("arabic-indic digits") << "٨٠٠٠" << 8000.0;
        QTest::newRow("arabic-indic fraction") << "١٫٥" << 1.5;
        QTest::newRow("persian digits") << "۳" << 3.0;
    }
    void parseQuantity()
    {
        QFETCH(QString, text);
        QFETCH(double, quantity);
        // QCOMPARE allows doubles a tiny relative difference, but against 0 that allowance
        // vanishes, so the rows that expect 0 need exactly 0.
        QCOMPARE(varnelo::parseQuantity(text), quantity);
    }

    // 2.5 × 333 is 832.5, which goes to 833, and -2.5 × 333 goes to -833. Halves move away from
    // zero on both sides, so a line and its negative cancel out.
    void lineTotal_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("total");
        QTest::newRow("half rounds away") << 2.5 << 333LL << 833LL;
        QTest::newRow("negative half rounds away") << -2.5 << 333LL << -833LL;
        QTest::newRow("2.5 x 1000.00") << 2.5 << 100000LL << 250000LL;
        QTest::newRow("zero quantity") << 0.0 << 5000LL << 0LL;
    }
    void lineTotal()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(qint64, total);
        QCOMPARE(lineTotalMinor(quantity, price), total);
    }

    void colorSetting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint32>("argb");
        // Must stay equal to the default colour that colorSetting passes, since these rows expect
        // that default back.
        const quint32 fallback = 0xFF123456;
        // Six digits carry no alpha, so FF is put in front. Eight digits are read with alpha
        // first, as in the next row.
        QTest::newRow("rgb with hash is opaque") << QVariant(QStringLiteral("#4F7942")) << 0xFF4F7942u;
        QTest::newRow("argb keeps alpha") << QVariant(QStringLiteral("804F7942")) << 0x804F7942u;
        QTest::newRow("0x prefix") << QVariant(QStringLiteral("0xff4f7942")) << 0xFF4F7942u;
        QTest::newRow("not hex") << QVariant(QStringLiteral("zz")) << fallback;
        // A number is not taken as a colour value; the setting has to be text.
        QTest::newRow("number value") << QVariant(42) << fallback;
        QTest::newRow("none") << QVariant() << fallback;
        QTest::newRow("empty") << QVariant(QStringLiteral("#")) << fallback;
    }
    void colorSetting()
    {
        QFETCH(QVariant, value);
        QFETCH(quint32, argb);
        QCOMPARE(colorFromSetting(value, QColor::fromRgba(0xFF123456)).rgba(), argb);
    }

    // Colours are stored as eight lower-case hex digits, alpha first, without a prefix. The
    // leading zeros matter: cut to six digits, 00000001 would read back as opaque FF000001. Red as
    // the default makes a failed read visible.
    void colorRoundTrip()
    {
        QCOMPARE(colorToSetting(QColor::fromRgba(0xFF4F7942)), QStringLiteral("ff4f7942"));
        QCOMPARE(colorToSetting(QColor::fromRgba(0x00000001)), QStringLiteral("00000001"));
        QCOMPARE(colorFromSetting(QStringLiteral("00000001"), Qt::red).rgba(), 0x00000001u);
    }

    // The steps build on each other: EUR first falls back to SDG, then is registered, then is
    // found. addCustom returns false for a built-in code and for a code already added.
    void currencyRegistry()
    {
        QCOMPARE(CurrencyOption::all().size(), 2);
        QCOMPARE(CurrencyOption::byCode(QStringLiteral("EUR")).code, QStringLiteral("SDG"));
        QVERIFY(!CurrencyOption::addCustom({QStringLiteral("USD"), QStringLiteral("x"), QStringLiteral("x"), 2}));
        const CurrencyOption eur{QStringLiteral("EUR"), QStringLiteral("اليورو"), QStringLiteral("€"), 2};
        QVERIFY(CurrencyOption::addCustom(eur));
        QVERIFY(!CurrencyOption::addCustom(eur));
        QCOMPARE(varnelo::formatMinor(100, QStringLiteral("EUR")), QStringLiteral("1 €"));
        // Codes compare exactly: "eur" is another code.
        QCOMPARE(CurrencyOption::byCode(QStringLiteral("eur")).code, QStringLiteral("SDG"));

        // An entry with a built-in code is left out, so SDG keeps its own name and symbol, and the
        // EUR added above is listed once. That leaves three, with the built-in currencies first.
        CurrencyOption::setCustom({{QStringLiteral("SDG"), QStringLiteral("x"), QStringLiteral("x"), 0}, eur});
        const auto all = CurrencyOption::all();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0], CurrencyOption::sdg());
        QCOMPARE(all[1], CurrencyOption::usd());
        QCOMPARE(all[2], eur);
    }

    // Kinds 1 and 4 share one colour, 2 and 3 the other, while the icon splits them differently: 1
    // and 2 against 3 and 4. An unknown kind gets a general label instead of an error.
    void movementKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("icon");
        QTest::newRow("1") << 1 << "دين لنا" << 0xFF26836Au << "receipt";
        QTest::newRow("2") << 2 << "دين علينا" << 0xFFBD5543u << "receipt";
        QTest::newRow("3") << 3 << "دفعة مستلمة" << 0xFFBD5543u << "payments";
        QTest::newRow("4") << 4 << "دفعة مدفوعة" << 0xFF26836Au << "payments";
        QTest::newRow("unknown") << 9 << "حركة مالية" << 0xFFBD5543u << "payments";
    }
    void movementKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(quint32, color);
        QFETCH(QString, icon);
        QCOMPARE(movementKindLabel(kind), label);
        QCOMPARE(movementKindColor(kind).rgba(), color);
        QCOMPARE(movementKindIconName(kind), icon);
    }

    // Spaces and punctuation are dropped and digits made Latin first. Then a leading 00 becomes
    // "+", while a single leading 0 gives way to +249, so 0912345678 becomes +249912345678.
    // Letters are not dropped; they make the number invalid.
    void customerPhone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("international"); // empty: none
        QTest::newRow("local with spaces") << "0912 345 678"
                                           << "+249912345678";
        QTest::newRow("arabic-indic digits") << "٠٩١٢ ٣٤٥ ٦٧٨"
                                             << "+249912345678";
        QTest::newRow("eastern arabic-indic digits") << "۰۹۱۲۳۴۵۶۷۸"
                                                     << "+249912345678";
        QTest::newRow("00 prefix") << "00966501234567"
                                   << "+966501234567";
        QTest::newRow("plus with punctuation") << "+1 (555) 010-9999"
                                               << "+15550109999";
        QTest::newRow("too short") << "12"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letters") << "0912abc"
                                 << "";
    }
    void customerPhone()
    {
        QFETCH(QString, typed);
        QFETCH(QString, international);
        QCOMPARE(varnelo::customerPhone(typed).value_or(QString()), international);
    }

    // The text put in an edit field carries no currency symbol. Each row is checked both ways, to
    // text and back to the same amount.
    void editableAmounts_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 125000LL << "1,250";
        QTest::newRow("fraction kept") << 1250LL << "12.50";
        QTest::newRow("grouped fraction") << 125050LL << "1,250.50";
        QTest::newRow("cents only") << 5LL << "0.05";
    }
    void editableAmounts()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, text);
        QCOMPARE(editableAmountText(minor), text);
        QCOMPARE(varnelo::parseMoneyMinor(text), minor); // an unchanged edit keeps the stored amount
    }

    // Arabic counting rules: one and two are written as words without a digit, 3 to 10 take the
    // plural, 11 to 99 the accusative singular, and 0 and whole hundreds the plain singular. Above
    // a hundred the last two digits choose the form: 103 goes by 03, 1250 by 50.
    void countedNouns_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("noun");
        QTest::addColumn<QString>("text");
        const int customer = int(Counted::Customer);
        const int movement = int(Counted::Movement);
        QTest::newRow("none") << 0LL << customer << "0 عميل";
        QTest::newRow("one") << 1LL << customer << "عميل واحد";
        QTest::newRow("two") << 2LL << customer << "عميلان";
        QTest::newRow("three to ten") << 3LL << customer << "3 عملاء";
        QTest::newRow("ten") << 10LL << customer << "10 عملاء";
        QTest::newRow("eleven to ninety-nine") << 11LL << customer << "11 عميلاً";
        QTest::newRow("hundred") << 100LL << customer << "100 عميل";
        QTest::newRow("last two digits decide") << 103LL << customer << "103 عملاء";
        // The count is written without a grouping comma, unlike amounts of money.
        QTest::newRow("and past a hundred") << 1250LL << customer << "1250 عميلاً";
        QTest::newRow("feminine one") << 1LL << movement << "حركة واحدة";
        QTest::newRow("feminine two") << 2LL << movement << "حركتان";
        QTest::newRow("feminine plural") << 5LL << movement << "5 حركات";
        QTest::newRow("feminine accusative") << 45LL << movement << "45 حركة";
        QTest::newRow("pages") << 3LL << int(Counted::Page) << "3 صفحات";
        QTest::newRow("notebooks") << 12LL << int(Counted::Notebook) << "12 دفتراً";
        // An adjective has to agree with the noun in each form, so such phrases are counted nouns
        // of their own.
        QTest::newRow("with its adjective") << 4LL << int(Counted::SavedNotebook) << "4 دفاتر محفوظة";
        QTest::newRow("found by a search") << 11LL << int(Counted::MatchingNotebook) << "11 دفتراً مطابقاً";
        QTest::newRow("records") << 9LL << int(Counted::Record) << "9 سجلات";
        QTest::newRow("written rows") << 2LL << int(Counted::WrittenRow) << "سطران مكتوبان";
    }
    void countedNouns()
    {
        QFETCH(qint64, count);
        QFETCH(int, noun);
        QFETCH(QString, text);
        QCOMPARE(countedText(count, Counted(noun)), text);
    }

    void timestampText_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        // Built in local time, like the expected texts, so the rows hold in whatever time zone the
        // test runs.
        const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        const qint64 base = local.toMSecsSinceEpoch() * 1000;
        QTest::newRow("milliseconds only") << base << "2026-03-04T05:06:07.089";
        // The fraction has three digits when the time falls on a whole millisecond, and six
        // otherwise.
        QTest::newRow("with microseconds") << base + 5 << "2026-03-04T05:06:07.089005";
    }
    void timestampText()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        const std::chrono::system_clock::time_point time{std::chrono::microseconds(micros)};
        QCOMPARE(varnelo::timestampText(time), text);
        // QDateTime holds milliseconds, so the 5 extra microseconds are lost on reading back and
        // the expected value is divided down to match.
        QCOMPARE(parseTimestampText(text).toMSecsSinceEpoch(), micros / 1000);
    }
};

// Runs with a QCoreApplication only. QColor is a plain value and needs no GUI application.
QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
