/*
 * Fills an empty database with generated customers, movements and notebooks, all inside one
 * transaction. One seeded generator feeds each random choice, so adding, removing or reordering a
 * draw changes all the data that follows it. Customers are written first, because movements and
 * notebooks refer to the ids collected from them. A notebook is followed by its pages and rows,
 * and only then may its total be linked to the owner's account.
 */
#include "data/demo_data.h"

#include "data/ledger_queries.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "models/money.h"
#include "models/timestamp.h"

#include <QDateTime>

#include <random>

namespace varnelo {

namespace {

// A full name is two picks from here and one family name, so 20 × 20 × 12 = 4,800 combinations
// exist. Names therefore repeat: scale 100 has 5,000 customers and must contain duplicates. Code
// that uses this data has to tell customers apart by id.
const QStringList kFirstNames{
    QStringLiteral("محمد"),
    QStringLiteral("أحمد"),
    QStringLiteral("عثمان"),
    QStringLiteral("الطيب"),
    QStringLiteral("عبدالله"),
    QStringLiteral("إبراهيم"),
    QStringLiteral("مصطفى"),
    QStringLiteral("خالد"),
    QStringLiteral("حسن"),
    QStringLiteral("يوسف"),
    QStringLiteral("عمر"),
    QStringLiteral("آمنة"),
    QStringLiteral("فاطمة"),
    QStringLiteral("مريم"),
    QStringLiteral("سارة"),
    QStringLiteral("هالة"),
    QStringLiteral("النور"),
    QStringLiteral("بكري"),
    QStringLiteral("صديق"),
    QStringLiteral("عوض"),
};
const QStringList kFamilyNames{
    QStringLiteral("الأمين"),
    QStringLiteral("عبدالرحمن"),
    QStringLiteral("الحسن"),
    QStringLiteral("الفكي"),
    QStringLiteral("بابكر"),
    QStringLiteral("حامد"),
    QStringLiteral("المهدي"),
    QStringLiteral("الشيخ"),
    QStringLiteral("علي"),
    QStringLiteral("موسى"),
    QStringLiteral("آدم"),
    QStringLiteral("الزين"),
};
// The name points at a string literal, which lives as long as the program, so the table owns
// nothing and a QString is made only when a row is bound.
struct DemoItem {
    const char16_t *name;
    MinorUnits price; // SDG minor units
};
// Rows pick through std::size, so an added item comes into use by itself, but the changed modulus
// also changes which items the same seed selects.
const DemoItem kItems[] = {
    {u"سكر", 180000},
    {u"أرز بسمتي", 250000},
    {u"زيت طعام", 420000},
    {u"دقيق", 150000},
    {u"شاي", 90000},
    {u"عدس", 160000},
    {u"صابون غسيل", 60000},
    {u"لبن بودرة", 380000},
    {u"بن", 300000},
    {u"معكرونة", 70000},
    {u"فول مصري", 140000},
    {u"ملح", 20000},
    {u"صلصة طماطم", 55000},
    {u"بسكويت", 35000},
    {u"مياه معدنية", 40000},
    {u"بيض (طبق)", 450000},
    {u"جبنة بيضاء", 320000},
    {u"تمر", 260000},
    {u"كبريت", 10000},
    {u"بصل (كيلو)", 80000},
};
// Picked independently of the movement's kind and currency, so the text and the kind of a demo
// movement need not agree.
const QStringList kDescriptions{
    QStringLiteral("بضاعة بالآجل"),
    QStringLiteral("سداد جزئي"),
    QStringLiteral("تحويل بنكك"),
    QStringLiteral("فاتورة الأسبوع"),
    QStringLiteral("دفعة نقدية"),
    QStringLiteral("مشتريات الشهر"),
    QStringLiteral("سلفة"),
    QStringLiteral(""),
};

} // namespace

DemoDataSize demoDataSize(int scale)
{
    // Pages per notebook stay fixed, so rows grow only through the number of notebooks: scale 1
    // gives 5 × 20 = 100 pages. At the highest scale the largest product is 2,000,000, well within
    // an int.
    return {50 * scale, 2000 * scale, 5 * scale, 20};
}

void checkDemoScale(int scale)
{
    // Both ends are allowed: 1 and 1000 pass, 0 and 1001 throw.
    if (scale < 1 || scale > kMaxDemoScale)
        throw StateError(QStringLiteral("حجم البيانات التجريبية يجب أن يكون بين 1 و%1.").arg(kMaxDemoScale));
}

void seedDemoData(SqliteConnection &db, int scale)
{
    // Checked before the sizes are computed and before the database is touched, so a refused scale
    // leaves the file as it was.
    checkDemoScale(scale);
    const DemoDataSize size = demoDataSize(scale);
    // The standard fixes the number sequence of mt19937_64 for a given seed, and the plain modulo
    // in pick keeps the choices independent of the library, which the standard distributions would
    // not. pick(n) gives 0..n-1 and needs n above zero.
    std::mt19937_64 random(20261214);
    auto pick = [&](int n) { return int(random() % std::uint64_t(n)); };
    // Read once, so that all times in a run are counted back from the same moment. The dates
    // therefore move with the day of the run, while the drawn distances stay the same.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 twoYearsSeconds = 2LL * 365 * 24 * 3600;
    auto randomPastTime = [&](qint64 withinSeconds) {
        return timestampText(now.addSecs(-qint64(random() % std::uint64_t(withinSeconds))));
    };

    // The check and the fill are one transaction: two programs seeding one file at once cannot both
    // find it empty.
    db.transaction([&] {
        if (queries::hasBusinessData(db))
            throw StateError(QStringLiteral("الملف فيه بيانات بالفعل؛ اختر ملفًا جديدًا للبيانات التجريبية."));
        SqliteStatement customer = db.prepare(
            QStringLiteral("INSERT INTO customers(name, phone, notes, archived, created_at) VALUES (?, ?, ?, ?, ?)"));
        // The two lists run in parallel: one index gives a customer's id and name, which the
        // notebook loop relies on when it titles a notebook after its owner.
        QList<qint64> customerIds;
        QStringList customerNames;
        for (int i = 0; i < size.customers; ++i) {
            const QString name = kFirstNames[pick(kFirstNames.size())] + QLatin1Char(' ')
                + kFirstNames[pick(kFirstNames.size())] + QLatin1Char(' ') + kFamilyNames[pick(kFamilyNames.size())];
            // The drawn part lies in 10000000..99999999, so it has eight digits without padding
            // and the phone always has ten.
            const QString phone = QStringLiteral("09%1").arg(qulonglong(10000000 + random() % 90000000));
            // SQLite refuses new bindings on a statement that was stepped and not reset, so each
            // pass starts with the reset.
            customer.reset();
            customer.bindText(1, name);
            customer.bindText(2, phone);
            customer.bindText(3, i % 7 == 0 ? QStringLiteral("زبون قديم من السوق الكبير") : QString());
            // Customers 40, 81, 122 and so on are archived; scale 1, with indexes 0..49, gets
            // exactly one.
            customer.bindInt(4, i % 41 == 40 ? 1 : 0);
            customer.bindText(5, randomPastTime(twoYearsSeconds));
            customer.step();
            customerIds.append(db.lastInsertId());
            customerNames.append(name);
        }

        SqliteStatement movement = db.prepare(QStringLiteral(
            "INSERT INTO financial_transactions(customer_id, date, description, amount_minor, currency_code, kind, "
            "notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < size.movements; ++i) {
            const bool usd = pick(5) == 0;
            // The repeats are weights: of seven equally likely places, kind 1 has three, kind 3
            // has two, and kinds 2 and 4 have one each.
            const int kind = std::array{1, 1, 1, 3, 3, 2, 4}[std::size_t(pick(7))];
            // Minor units: 500..30,400 for USD in steps of 100, and 100,000..5,090,000 for SDG in
            // steps of 10,000. The amount is always positive.
            const MinorUnits amount = usd ? MinorUnits(500 + pick(300) * 100) : MinorUnits(100000 + pick(500) * 10000);
            // Also bound as the created and updated times, so a movement looks as if it was
            // entered when it happened and never edited.
            const QString date = randomPastTime(twoYearsSeconds);
            movement.reset();
            movement.bindInt(1, customerIds[pick(int(customerIds.size()))]);
            movement.bindText(2, date);
            movement.bindText(3, kDescriptions[pick(kDescriptions.size())]);
            movement.bindInt(4, amount);
            movement.bindText(5, usd ? QStringLiteral("USD") : QStringLiteral("SDG"));
            movement.bindInt(6, kind);
            movement.bindText(7, QString());
            movement.bindText(8, date);
            movement.bindText(9, date);
            movement.step();
        }

        SqliteStatement notebook = db.prepare(QStringLiteral(
            "INSERT INTO notebooks(title, phone, notes, customer_id, created_at) VALUES (?, ?, '', ?, ?)"));
        SqliteStatement page = db.prepare(
            QStringLiteral("INSERT INTO notebook_pages(notebook_id, page_number, created_at) VALUES (?, ?, ?)"));
        SqliteStatement row = db.prepare(QStringLiteral(
            "INSERT INTO ledger_entries(notebook_id, page_number, row_index, item_name, quantity, unit_price_minor, "
            "notes, updated_at) VALUES (?, ?, ?, ?, ?, ?, '', ?)"));
        for (int n = 0; n < size.notebooks; ++n) {
            const int owner = pick(int(customerIds.size()));
            // Even numbers belong to a customer and odd ones to the shop: scale 1 gives customer
            // notebooks 0, 2 and 4 and shop notebooks 1 and 3.
            const bool forCustomer = n % 2 == 0;
            const QString created = randomPastTime(twoYearsSeconds);
            notebook.reset();
            notebook.bindText(1, forCustomer ? customerNames[owner] : QStringLiteral("دفتر المحل %1").arg(n + 1));
            notebook.bindText(2, forCustomer ? QString() : QStringLiteral("0912345678"));
            // Bound on both paths because SQLite's own reset keeps earlier bindings, and a shop
            // notebook must not inherit the previous owner.
            if (forCustomer)
                notebook.bindInt(3, customerIds[owner]);
            else
                notebook.bindNull(3);
            notebook.bindText(4, created);
            notebook.step();
            const qint64 notebookId = db.lastInsertId();
            for (int p = 1; p <= size.pagesPerNotebook; ++p) {
                page.reset();
                page.bindInt(1, notebookId);
                page.bindInt(2, p);
                page.bindText(3, created);
                page.step();
                const int rows = 18 + pick(5); // 18..22, about 20 on average
                for (int r = 0; r < rows; ++r) {
                    const DemoItem &item = kItems[pick(int(std::size(kItems)))];
                    // One row in four has a quantity in halves, 0.5..4.5; the others have a whole
                    // number, 1..12. Halves are exact in a double.
                    const double quantity = pick(4) == 0 ? 0.5 * (1 + pick(9)) : double(1 + pick(12));
                    row.reset();
                    row.bindInt(1, notebookId);
                    row.bindInt(2, p);
                    row.bindInt(3, r);
                    row.bindText(4, QString::fromUtf16(item.name));
                    row.bindDouble(5, quantity);
                    row.bindInt(6, item.price);
                    row.bindText(7, randomPastTime(twoYearsSeconds));
                    row.step();
                }
            }
            // Every other customer's notebook carries its total into the customer's account.
            if (forCustomer && n % 4 == 0) {
                // Placed after the page loop, so that the rows behind the total exist. Scale 1
                // tries this for notebooks 0 and 4. Catching the error here keeps one refused link
                // from ending the whole fill.
                try {
                    queries::linkMovement(
                        db, notebookId, customerIds[owner], QStringLiteral("SDG"), QStringLiteral("مجموع الدفتر"), 1);
                } catch (const StateError &) {
                    // the owner was archived: the notebook simply stays unlinked
                }
            }
        }
    });
}

} // namespace varnelo
