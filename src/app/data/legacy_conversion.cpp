/*
 * Converts a file with the old tables into the current schema. The old tables are renamed out of
 * the way, read whole into memory, and written again as customers, notebooks, pages, ledger rows
 * and movements. The steps share maps from old ids and names to new ones, so their order matters:
 * clients give notebooks their customers, pages give entries their place, and names learnt on the
 * way settle the account transactions. Clients also go in first because they bring their own ids,
 * before other customers are given new ones.
 */
#include "data/legacy_conversion.h"

#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/money.h"
#include "models/timestamp.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace varnelo {

namespace {

// Old files were written by hand-rolled code over the years; every value is read leniently.
struct Lenient {
    // Real numbers are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole
    // decimal number: "12" gives 12, while "12.5" takes the fallback, as do null, infinity and
    // other types.
    static qint64 integer(const QVariant &v, qint64 fallback = 0)
    {
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int: return v.toLongLong();
        case QMetaType::Double: {
            const double d = v.toDouble();
            return std::isfinite(d) ? qint64(std::trunc(d)) : fallback;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 parsed = v.toString().toLongLong(&ok, 10);
            return ok ? parsed : fallback;
        }
        default: return fallback;
        }
    }
    static bool flag(const QVariant &v) { return integer(v) != 0; }
    static QString text(const QVariant &v, const QString &fallback = {})
    {
        // Only null takes the fallback; an empty text is a value and stays empty.
        return v.isNull() ? fallback : v.toString();
    }
    static QString time(const QVariant &v, const QString &now) { return v.isNull() ? now : v.toString(); }
    static QString trimmedName(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
};

using Row = QVariantMap;

QVariant col(const Row &row, const char *name)
{
    // A column the old table lacks gives an invalid QVariant, which the Lenient readers treat like
    // null. One conversion can thus read tables with differing sets of columns.
    return row.value(QLatin1String(name));
}

// Made for one run: the lists are filled once and then left alone, since the lookups hand out
// pointers into them, while the customer maps grow from step to step.
class LegacyConverter {
public:
    // The time is taken once, so each missing date in the file is filled with the same text.
    explicit LegacyConverter(SqliteConnection &db) : m_db(db), m_now(db.nowText()) { }

    void run()
    {
        // Must come before createSchema, because notebooks and app_settings are table names in
        // both the old and the new schema.
        renameOldTables();
        createSchema(m_db);
        readOldRows();
        convertClients();
        convertNotebooks();
        convertPages();
        addMissingFirstPages();
        convertPeopleWithMoney();
        convertEntries();
        convertAccountTransactions();
        convertSettings();
    }

private:
    void renameOldTables()
    {
        static const char *tables[]
            = {"account_transactions", "entries", "pages", "notebooks", "people", "clients", "app_settings"};
        for (const char *table : tables) {
            const QString name = QLatin1String(table);
            // Old files need not have all the tables; a missing one is passed over here and later
            // read as an empty list.
            if (m_db.tableExists(name))
                m_db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO legacy_%1").arg(name));
        }
    }

    QList<Row> rowsOf(const QString &table)
    {
        if (!m_db.tableExists(table))
            return {};
        // The name is one of our own constants, never data.
        return m_db.query(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table)));
    }

    void readOldRows()
    {
        m_people = rowsOf(QStringLiteral("legacy_people"));
        m_clients = rowsOf(QStringLiteral("legacy_clients"));
        m_notebooks = rowsOf(QStringLiteral("legacy_notebooks"));
        m_pages = rowsOf(QStringLiteral("legacy_pages"));
        m_entries = rowsOf(QStringLiteral("legacy_entries"));
        m_transactions = rowsOf(QStringLiteral("legacy_account_transactions"));
        // The indexes hold positions in the lists, not rows. When an id occurs twice the later row
        // wins, because insert replaces the earlier value.
        for (int i = 0; i < m_people.size(); ++i)
            m_personIndex.insert(Lenient::integer(col(m_people[i], "id")), i);
        for (int i = 0; i < m_notebooks.size(); ++i)
            m_notebookIndex.insert(Lenient::integer(col(m_notebooks[i], "id")), i);
        for (int i = 0; i < m_pages.size(); ++i)
            m_pageIndex.insert(Lenient::integer(col(m_pages[i], "id")), i);
    }

    // The pointer leads into m_people and holds only while that list is unchanged. Null means that
    // no person has the id, which callers must expect, since old references can lead nowhere.
    const Row *person(qint64 id) const
    {
        const auto it = m_personIndex.constFind(id);
        return it == m_personIndex.cend() ? nullptr : &m_people[*it];
    }
    const Row *notebook(qint64 id) const
    {
        const auto it = m_notebookIndex.constFind(id);
        return it == m_notebookIndex.cend() ? nullptr : &m_notebooks[*it];
    }

    // A client passes its old id and keeps it; a person passes null and gets an id from SQLite.
    // Either way the id is read back from the connection, and callers put that one in their maps.
    // Columns the source row lacks become empty text, the current time or zero.
    qint64 insertCustomer(const QVariant &id, const QString &name, const Row &source)
    {
        m_db.execute(QStringLiteral("INSERT INTO customers(id, name, phone, notes, created_at, archived) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
            {id, name, Lenient::text(col(source, "phone")), Lenient::text(col(source, "notes")),
                Lenient::time(col(source, "created_at"), m_now), Lenient::integer(col(source, "archived"))});
        return m_db.lastInsertId();
    }

    void rememberName(const QString &trimmed, qint64 customer)
    {
        // The first customer with a name keeps it, so later lookups by that name do not depend on
        // how many share it. Matching is exact after trimming, including letter case.
        if (!trimmed.isEmpty() && !m_nameToCustomer.contains(trimmed))
            m_nameToCustomer.insert(trimmed, customer);
    }

    // Needed for a customer made after convertNotebooks has run: the person's notebooks were then
    // written without a customer and are joined to it here.
    void assignPersonNotebooks(qint64 personId, qint64 customer)
    {
        for (const auto &nb : std::as_const(m_notebooks)) {
            if (Lenient::integer(col(nb, "person_id")) == personId)
                m_db.execute(
                    QStringLiteral("UPDATE notebooks SET customer_id = ? WHERE id = ?"), {customer, col(nb, "id")});
        }
    }

    void convertClients()
    {
        for (const auto &client : std::as_const(m_clients)) {
            // The stored name keeps its spaces and may be the placeholder, while the name
            // remembered below is the trimmed original. A client without a name is thus not found
            // by name later.
            const QString name = Lenient::text(col(client, "name"), QStringLiteral("عميل سابق"));
            const qint64 customer = insertCustomer(col(client, "id"), name, client);
            m_clientToCustomer.insert(Lenient::integer(col(client, "id")), customer);
            const QVariant personId = col(client, "legacy_person_id");
            // Links the person behind the client to the same customer, so that the person's
            // notebooks and money entries join this account instead of opening a second one.
            if (!personId.isNull())
                m_personToCustomer.insert(Lenient::integer(personId), customer);
            rememberName(Lenient::trimmedName(col(client, "name")), customer);
        }
    }

    void convertNotebooks()
    {
        for (const auto &nb : std::as_const(m_notebooks)) {
            const qint64 personId = Lenient::integer(col(nb, "person_id"));
            const Row *owner = person(personId);
            QString title = Lenient::text(col(nb, "title"));
            // Only a null title is replaced, first by the owner's name and then by the
            // placeholder; a title that is empty text is kept.
            if (col(nb, "title").isNull())
                title = owner && !col(*owner, "name").isNull() ? Lenient::text(col(*owner, "name"))
                                                               : QStringLiteral("دفتر سابق");
            // At this point the map knows only persons who have a client. The others get a null
            // customer, which assignPersonNotebooks fills in if they become customers later.
            const auto customer = m_personToCustomer.constFind(personId);
            m_db.execute(QStringLiteral("INSERT INTO notebooks(id, title, phone, notes, customer_id, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                {col(nb, "id"), title, owner ? Lenient::text(col(*owner, "phone")) : QString(),
                    owner ? Lenient::text(col(*owner, "notes")) : QString(),
                    customer != m_personToCustomer.cend() ? QVariant(*customer) : QVariant(),
                    Lenient::time(col(nb, "created_at"), m_now)});
        }
    }

    void convertPages()
    {
        for (const auto &page : std::as_const(m_pages)) {
            const qint64 notebookId = Lenient::integer(col(page, "notebook_id"));
            const qint64 pageNumber = Lenient::integer(col(page, "page_number"), 1);
            // A page of an unknown notebook gets no place in m_pagePlace, and convertEntries then
            // leaves out its entries as well.
            if (!notebook(notebookId))
                continue;
            m_db.execute(QStringLiteral("INSERT OR IGNORE INTO notebook_pages(notebook_id, page_number, created_at) "
                                        "VALUES (?, ?, ?)"),
                {notebookId, pageNumber, Lenient::time(col(page, "created_at"), m_now)});
            // Recorded even when the insert was ignored, so two old pages with one number merge.
            // If pages 5 and 9 are both page 2 of notebook 3, both lead to (3, 2) and their
            // entries end up on the one new page.
            m_pagePlace.insert(Lenient::integer(col(page, "id")), {notebookId, pageNumber});
        }
    }

    void addMissingFirstPages()
    {
        // Collects the notebooks that some old page refers to. Those left over get a page 1 dated
        // like the notebook, so that each converted notebook has a page to open.
        QSet<qint64> named;
        for (const auto &page : std::as_const(m_pages))
            named.insert(Lenient::integer(col(page, "notebook_id")));
        for (const auto &nb : std::as_const(m_notebooks)) {
            const qint64 id = Lenient::integer(col(nb, "id"));
            if (!named.contains(id))
                m_db.execute(QStringLiteral("INSERT OR IGNORE INTO notebook_pages(notebook_id, page_number, "
                                            "created_at) VALUES (?, 1, ?)"),
                    {id, Lenient::time(col(nb, "created_at"), m_now)});
        }
    }

    // The person who owns the notebook of the entry's page, or none.
    std::optional<qint64> entryOwner(const Row &entry) const
    {
        const auto page = m_pageIndex.constFind(Lenient::integer(col(entry, "page_id")));
        if (page == m_pageIndex.cend())
            return std::nullopt;
        const Row *nb = notebook(Lenient::integer(col(m_pages[*page], "notebook_id")));
        if (!nb)
            return std::nullopt;
        // A notebook without a person gives 0 here, not none; none means that the page or the
        // notebook was not found.
        return Lenient::integer(col(*nb, "person_id"));
    }

    void convertPeopleWithMoney()
    {
        // Finds persons who have money entries but no client. Voided entries count here too, so a
        // person whose money entries were all voided still becomes a customer. Persons without
        // money entries live on only in the title, phone and notes of their notebooks.
        QSet<qint64> owners;
        for (const auto &entry : std::as_const(m_entries)) {
            if (Lenient::flag(col(entry, "is_financial"))) {
                if (const auto owner = entryOwner(entry))
                    owners.insert(*owner);
            }
        }
        for (const auto &p : std::as_const(m_people)) {
            const qint64 id = Lenient::integer(col(p, "id"));
            if (m_personToCustomer.contains(id) || !owners.contains(id))
                continue;
            const qint64 customer = insertCustomer({}, Lenient::text(col(p, "name"), QStringLiteral("عميل سابق")), p);
            m_personToCustomer.insert(id, customer);
            rememberName(Lenient::trimmedName(col(p, "name")), customer);
            assignPersonNotebooks(id, customer);
        }
    }

    qint64 customerForPerson(qint64 personId)
    {
        // Three steps: the customer already known for the person, then one with the same trimmed
        // name, then a new one. The result is stored under the person's id, so the next entry
        // stops at the first step.
        if (const auto it = m_personToCustomer.constFind(personId); it != m_personToCustomer.cend())
            return *it;
        const Row *p = person(personId);
        // An owner without a row gets the placeholder name. If persons 7 and 9 are both missing, 7
        // creates the customer and remembers the name, and 9 finds it, so their movements share
        // one account.
        const QString name
            = (p ? Lenient::text(col(*p, "name"), QStringLiteral("عميل سابق")) : QStringLiteral("عميل سابق")).trimmed();
        if (const auto it = m_nameToCustomer.constFind(name); it != m_nameToCustomer.cend()) {
            m_personToCustomer.insert(personId, *it);
            return *it;
        }
        const qint64 customer = insertCustomer({}, name, p ? *p : Row());
        m_personToCustomer.insert(personId, customer);
        rememberName(name, customer);
        assignPersonNotebooks(personId, customer);
        return customer;
    }

    void convertEntries()
    {
        // Pointers are sorted instead of rows, to avoid moving whole maps about; they stay valid
        // because m_entries is not changed after reading.
        QList<const Row *> sorted;
        sorted.reserve(m_entries.size());
        for (const auto &entry : std::as_const(m_entries))
            sorted.append(&entry);
        // Puts entries in page, date and id order, since the row numbers below are given out in
        // this order. Dates compare as text, and a missing date sorts first within its page.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Row *a, const Row *b) {
            const qint64 pa = Lenient::integer(col(*a, "page_id")), pb = Lenient::integer(col(*b, "page_id"));
            if (pa != pb)
                return pa < pb;
            const QString da = Lenient::text(col(*a, "entry_date")), db = Lenient::text(col(*b, "entry_date"));
            if (da != db)
                return da < db;
            return Lenient::integer(col(*a, "id")) < Lenient::integer(col(*b, "id"));
        });

        // Counted by notebook and page number, not by old page id, so that merged pages continue
        // one numbering instead of both starting at 0.
        QHash<QString, int> rowCounter;
        for (const Row *entryPtr : std::as_const(sorted)) {
            const Row &entry = *entryPtr;
            // Skipped before the counter is touched, so a voided entry leaves no gap in the rows.
            if (Lenient::flag(col(entry, "voided")))
                continue;
            const auto place = m_pagePlace.constFind(Lenient::integer(col(entry, "page_id")));
            if (place == m_pagePlace.cend())
                continue;
            const auto [notebookId, pageNumber] = *place;
            const Row *nb = notebook(notebookId);
            if (!nb)
                continue;
            const qint64 owner = Lenient::integer(col(*nb, "person_id"));

            // Money entries leave the notebook and become movements, without using a row number:
            // goods, money, goods gives the goods rows 0 and 1.
            if (Lenient::flag(col(entry, "is_financial"))) {
                const qint64 customer = customerForPerson(owner);
                // The amount is stored without its sign, and the direction alone chooses the kind:
                // -5000 with direction -1 becomes 5000 of kind 2. A missing direction reads as 0
                // and gives kind 1.
                m_db.execute(
                    QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, amount_minor, "
                                   "currency_code, kind, notes, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {customer, Lenient::time(col(entry, "entry_date"), m_now), Lenient::text(col(entry, "description")),
                        qAbs(Lenient::integer(col(entry, "amount_minor"))),
                        Lenient::text(col(entry, "currency_code"), QStringLiteral("SDG")),
                        Lenient::integer(col(entry, "direction")) < 0 ? 2 : 1, Lenient::text(col(entry, "notes")),
                        Lenient::time(col(entry, "created_at"), m_now), m_now});
                continue;
            }

            int &counter = rowCounter[QStringLiteral("%1:%2").arg(notebookId).arg(pageNumber)];
            // Thousandths become units: 2500 gives 2.5, and a missing quantity counts as 1000, one
            // unit.
            const double quantity = double(Lenient::integer(col(entry, "quantity_milli"), 1000)) / 1000.0;
            const qint64 amount = Lenient::integer(col(entry, "amount_minor"));
            qint64 unitPrice = Lenient::integer(col(entry, "unit_price_minor"));
            // A missing or zero price is worked out from the amount: 1000 for a quantity of 3
            // gives 333.33, stored as 333. With a quantity of 0 the amount itself becomes the
            // price, which avoids dividing by zero.
            if (unitPrice == 0)
                unitPrice = quantity != 0 ? roundHalfAwayFromZero(double(amount) / quantity) : amount;
            // The new row has no column of its own for the entry's date and currency, so both are
            // kept in the legacy columns.
            m_db.execute(QStringLiteral("INSERT OR IGNORE INTO ledger_entries(id, notebook_id, page_number, row_index, "
                                        "item_name, quantity, unit_price_minor, notes, legacy_date, "
                                        "legacy_currency_code, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {col(entry, "id"), notebookId, pageNumber, counter, Lenient::text(col(entry, "description")), quantity,
                    unitPrice, Lenient::text(col(entry, "notes")), Lenient::text(col(entry, "entry_date")),
                    Lenient::text(col(entry, "currency_code"), QStringLiteral("SDG")),
                    Lenient::time(col(entry, "created_at"), m_now)});
            ++counter;
        }
    }

    void convertAccountTransactions()
    {
        for (const auto &tx : std::as_const(m_transactions)) {
            if (Lenient::flag(col(tx, "voided")))
                continue;
            std::optional<qint64> customer;
            const QVariant clientId = col(tx, "client_id");
            if (!clientId.isNull()) {
                // A client id that leads to no customer does not end the search; the party's name
                // is tried next.
                if (const auto it = m_clientToCustomer.constFind(Lenient::integer(clientId));
                    it != m_clientToCustomer.cend())
                    customer = *it;
            }
            const QString party = Lenient::trimmedName(col(tx, "party_name"));
            if (!customer && !party.isEmpty()) {
                if (const auto it = m_nameToCustomer.constFind(party); it != m_nameToCustomer.cend()) {
                    customer = *it;
                } else {
                    // The party is known only by name, so a bare customer is made and remembered,
                    // and later transactions of the same party join it.
                    m_db.execute(QStringLiteral("INSERT INTO customers(name, created_at) VALUES (?, ?)"),
                        {party, Lenient::time(col(tx, "created_at"), m_now)});
                    customer = m_db.lastInsertId();
                    rememberName(party, *customer);
                }
            }
            // Neither a known client nor a name: there is no account to put the transaction on, so
            // it is left out.
            if (!customer)
                continue;
            // A missing direction counts as 1, but a stored value other than 1 or -1 drops the
            // transaction. This is stricter than for entries, where only the sign matters.
            const qint64 direction = Lenient::integer(col(tx, "direction"), 1);
            if (direction != 1 && direction != -1)
                continue;
            m_db.execute(QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, "
                                        "amount_minor, currency_code, kind, notes, created_at, updated_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?)"),
                {*customer, Lenient::time(col(tx, "entry_date"), m_now), Lenient::text(col(tx, "note")),
                    qAbs(Lenient::integer(col(tx, "amount_minor"))),
                    Lenient::text(col(tx, "currency_code"), QStringLiteral("SDG")), direction == -1 ? 2 : 1,
                    Lenient::time(col(tx, "created_at"), m_now), m_now});
        }
    }

    void convertSettings()
    {
        // The columns are renamed on the way, from setting_key and setting_value to key and value.
        // A key already present in the new table keeps its value, and an empty key is dropped.
        for (const auto &setting : rowsOf(QStringLiteral("legacy_app_settings"))) {
            const QString key = Lenient::text(col(setting, "setting_key"));
            if (!key.isEmpty())
                m_db.execute(QStringLiteral("INSERT OR IGNORE INTO app_settings(key, value) VALUES (?, ?)"),
                    {key, Lenient::text(col(setting, "setting_value"))});
        }
    }

    SqliteConnection &m_db;
    const QString m_now;
    QList<Row> m_people, m_clients, m_notebooks, m_pages, m_entries, m_transactions;
    // From an old id to a position in the matching list above.
    QHash<qint64, int> m_personIndex, m_notebookIndex, m_pageIndex;
    // Old clients and persons are numbered separately, so equal ids in the two maps may mean
    // different customers.
    QHash<qint64, qint64> m_clientToCustomer, m_personToCustomer;
    QHash<QString, qint64> m_nameToCustomer;
    QHash<qint64, std::pair<qint64, qint64>> m_pagePlace; // legacy page id → (notebook id, page number)
};

} // namespace

void convertLegacyData(SqliteConnection &db)
{
    // The converter lives only for this call, and its maps go with it; the converter itself leaves
    // the renamed legacy_ tables in the file.
    LegacyConverter(db).run();
}

} // namespace varnelo
