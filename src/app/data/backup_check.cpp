#include "data/backup_check.h"

#include "data/backup_rules.h"
#include "data/backup_stream.h"
#include "models/app_error.h"

#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

namespace varnelo::backup {

namespace {

const QString kInvalidDocument = QStringLiteral("ملف النسخة الاحتياطية غير صالح.");
const QString kIncompleteDocument = QStringLiteral("النسخة الاحتياطية ناقصة أو تالفة.");

enum Table { Notebooks, NotebookPages, LedgerEntries, Customers, Movements, Links, Settings };

// Names taken from the file are shown cut, so that a huge member name cannot flood a message.
QString shown(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    const QString whole = QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), kLongest * 4)));
    return whole.size() > qsizetype(kLongest) ? whole.left(qsizetype(kLongest)) + QChar(0x2026) : whole;
}

QString tableName(int table)
{
    const std::string_view name = tableRules()[std::size_t(table)].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Where a row stands: its id when it carries a usable one, else its place in the list.
struct RowPlace {
    int table = 0;
    std::size_t element = 0;
    std::optional<qint64> id;

    static RowPlace of(const Row &row)
    {
        RowPlace place{row.table, row.element, {}};
        const int idColumn = tableRules()[std::size_t(row.table)].column("id");
        if (idColumn >= 0 && row.values[std::size_t(idColumn)].kind == Value::Kind::Integer)
            place.id = row.values[std::size_t(idColumn)].integer;
        return place;
    }
    QString text() const
    {
        return id ? QStringLiteral("الصف ذو المعرّف %1").arg(*id)
                  : QStringLiteral("العنصر رقم %1").arg(qulonglong(element));
    }
};

[[noreturn]] void refuse(const RowPlace &place, std::string_view column, const QString &problem)
{
    throw FormatError(QStringLiteral("النسخة الاحتياطية مرفوضة: الجدول «%1»، %2، العمود «%3»: %4")
                          .arg(tableName(place.table), place.text(), shown(column), problem));
}

[[noreturn]] void refuse(const Row &row, std::string_view column, const QString &problem)
{
    refuse(RowPlace::of(row), column, problem);
}

QString rangeText(const ColumnRule &rule)
{
    return QStringLiteral("القيمة خارج المدى المسموح (من %1 إلى %2).").arg(rule.min).arg(rule.max);
}

void checkValue(const Row &row, const ColumnRule &rule, const Value &value)
{
    using Kind = Value::Kind;
    switch (value.kind) {
    case Kind::Absent:
        if (rule.required)
            refuse(row, rule.name, QStringLiteral("القيمة مفقودة."));
        return;
    case Kind::Null:
        if (!rule.nullable)
            refuse(row, rule.name, QStringLiteral("القيمة فارغة (null) وهذا العمود لا يقبلها."));
        return;
    case Kind::Nested: refuse(row, rule.name, QStringLiteral("القيمة قائمة أو كائن، وهذا العمود يحمل قيمة مفردة."));
    default: break;
    }
    switch (rule.type) {
    case ValueType::Text:
        if (value.kind != Kind::Text)
            refuse(row, rule.name, QStringLiteral("يجب أن تكون القيمة نصًا."));
        return;
    case ValueType::Real:
        if (value.kind == Kind::Integer || value.kind == Kind::HugeInteger)
            return;
        if (value.kind != Kind::Real)
            refuse(row, rule.name, QStringLiteral("يجب أن تكون القيمة عددًا."));
        if (!std::isfinite(value.real))
            refuse(row, rule.name, QStringLiteral("العدد خارج المدى المسموح."));
        return;
    case ValueType::Integer:
        if (value.kind == Kind::HugeInteger)
            refuse(row, rule.name, rangeText(rule));
        if (value.kind != Kind::Integer)
            refuse(row, rule.name, QStringLiteral("يجب أن تكون القيمة عددًا صحيحًا."));
        if (value.integer < rule.min || value.integer > rule.max)
            refuse(row, rule.name, rangeText(rule));
        return;
    }
}

double realOf(const Value &value)
{
    return value.kind == Value::Kind::Integer ? double(value.integer) : value.real;
}

// A row that must find its parent in the document once every table has been read.
struct Reference {
    RowPlace place;
    std::string_view column;
    int parent;
    qint64 id;
};

// The references of one column of a table: only the first row that names each parent id is kept,
// so that the memory grows with the parents (customers, notebooks), not with the rows.
using FirstReferences = std::unordered_map<qint64, Reference>;
constexpr std::size_t kMaxReferencesInARow = 2; // a link's notebook and customer

class Checker {
public:
    void tableStarted(int table)
    {
        // Only the last occurrence of a member counts: forget what an earlier one held.
        m_ids[std::size_t(table)].clear();
        for (FirstReferences &references : m_references[std::size_t(table)])
            references.clear();
        m_totals[std::size_t(table)] = 0;
    }

    void row(const Row &row)
    {
        const TableRule &rules = tableRules()[std::size_t(row.table)];
        if (!row.unknownColumn.empty())
            refuse(row, row.unknownColumn, QStringLiteral("ليس في هذا الجدول عمود بهذا الاسم."));
        for (std::size_t c = 0; c < rules.columns.size(); ++c)
            checkValue(row, rules.columns[c], row.values[c]);

        const auto value
            = [&](std::string_view column) -> const Value & { return row.values[std::size_t(rules.column(column))]; };
        // Only parents are looked up.
        if ((row.table == Notebooks || row.table == Customers) && value("id").kind == Value::Kind::Integer)
            m_ids[std::size_t(row.table)].insert(value("id").integer);

        switch (row.table) {
        case NotebookPages: refer(row, 0, "notebook_id", Notebooks); break;
        case LedgerEntries: {
            refer(row, 0, "notebook_id", Notebooks);
            const Value &quantity = value("quantity"), &price = value("unit_price_minor");
            const double total = quantity.kind == Value::Kind::Absent || price.kind == Value::Kind::Absent
                ? 0
                : std::abs(realOf(quantity) * double(price.integer));
            if (!(total <= double(kMaxAmountMinor)))
                refuse(row, "quantity", QStringLiteral("مجموع السطر (الكمية × سعر الوحدة) خارج المدى المسموح."));
            add(row, total, "unit_price_minor");
            break;
        }
        case Movements:
            refer(row, 0, "customer_id", Customers);
            add(row, std::abs(double(value("amount_minor").integer)), "amount_minor");
            break;
        case Links:
            // A link outlives its movement (deleting a movement leaves the link, shown as broken),
            // but notebooks and customers are never deleted, only archived.
            refer(row, 0, "notebook_id", Notebooks);
            refer(row, 1, "customer_id", Customers);
            break;
        default: break;
        }
    }

    void finish() const
    {
        static const QString missing[] = {
            QStringLiteral("لا يوجد في النسخة دفتر بالمعرّف %1."),
            {},
            {},
            QStringLiteral("لا يوجد في النسخة زبون بالمعرّف %1."),
        };
        // The first row of each table, in the document's order (and a row's references in their
        // order), whose parent is missing.
        for (const auto &columns : m_references) {
            const Reference *first = nullptr;
            std::size_t firstSlot = 0;
            for (std::size_t slot = 0; slot < columns.size(); ++slot) {
                for (const auto &[id, reference] : columns[slot]) {
                    if (m_ids[std::size_t(reference.parent)].contains(id))
                        continue;
                    const bool earlier = !first || reference.place.element < first->place.element
                        || (reference.place.element == first->place.element && slot < firstSlot);
                    if (earlier) {
                        first = &reference;
                        firstSlot = slot;
                    }
                }
            }
            if (first)
                refuse(first->place, first->column, missing[first->parent].arg(first->id));
        }
    }

private:
    void refer(const Row &row, std::size_t slot, std::string_view column, int parent)
    {
        const Value &value = row.values[std::size_t(tableRules()[std::size_t(row.table)].column(column))];
        if (value.kind != Value::Kind::Integer)
            return; // absent or null where allowed; the value check refused the rest
        FirstReferences &references = m_references[std::size_t(row.table)][slot];
        if (!references.contains(value.integer))
            references.emplace(value.integer, Reference{RowPlace::of(row), column, parent, value.integer});
    }

    void add(const Row &row, double amount, std::string_view column)
    {
        double &total = m_totals[std::size_t(row.table)];
        total += amount;
        if (total > double(kMaxDocumentTotalMinor))
            refuse(row, column,
                QStringLiteral("مجموع المبالغ في الجدول حتى هذا الصف يتجاوز الحد المسموح (%1 وحدة صغرى).")
                    .arg(kMaxDocumentTotalMinor));
    }

    std::array<std::unordered_set<qint64>, 7> m_ids;
    std::array<std::array<FirstReferences, kMaxReferencesInARow>, 7> m_references;
    std::array<double, 7> m_totals{};
};

} // namespace

CheckedBackup checkBackup(const BackupSource &source)
{
    if (source.size() > kMaxBackupBytes)
        throw FormatError(QStringLiteral("ملف النسخة الاحتياطية أكبر من الحد المسموح (%1 ميغابايت).")
                              .arg(kMaxBackupBytes / (1024 * 1024)));
    Checker checker;
    // The first refusal of each table's rows is kept and shown only once the document as a whole
    // is known to be a backup (a file that is something else is refused as such), and only when it
    // belongs to the member that counts: a table named twice keeps its last array.
    std::array<std::optional<FormatError>, 7> rowRefusals;
    StreamCallbacks callbacks;
    callbacks.tableStarted = [&](int table, int) {
        checker.tableStarted(table);
        rowRefusals[std::size_t(table)].reset();
    };
    callbacks.row = [&](const Row &row) {
        std::optional<FormatError> &refusal = rowRefusals[std::size_t(row.table)];
        if (refusal)
            return;
        try {
            checker.row(row);
        } catch (const FormatError &error) {
            refusal = error;
        }
    };
    const Outline outline = streamBackup(source, callbacks);

    if (!outline.topIsObject || outline.format != "tobrek_accounts_backup")
        throw FormatError(kInvalidDocument);
    for (std::size_t t = 0; t < outline.tables.size(); ++t) {
        // A document made before notebooks could be linked has no links member.
        if (t == Links && outline.tables[t] == Outline::Member::Missing)
            continue;
        if (outline.tables[t] != Outline::Member::Array) {
            throw FormatError(kIncompleteDocument + QLatin1Char(' ')
                + (outline.tables[t] == Outline::Member::Missing ? QStringLiteral("ليس فيها الجدول «%1».")
                                                                 : QStringLiteral("الجدول «%1» فيها ليس قائمة صفوف."))
                      .arg(tableName(int(t))));
        }
    }
    for (const auto &refusal : rowRefusals) {
        if (refusal)
            throw *refusal;
    }
    checker.finish();

    CheckedBackup checked;
    checked.occurrence = outline.occurrences;
    return checked;
}

} // namespace varnelo::backup
