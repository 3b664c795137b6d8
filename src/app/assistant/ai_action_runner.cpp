/*
 * Sorts proposed actions by type, words their cards and starts the work behind them. The texts and
 * name lookups are computed at once from the action, the scope and the lists in the state, while
 * the context, answers and writes are handed to the detail functions as a Frame made from the
 * guarded state and the scope. App actions are carried out here, through the AiAppActions given to
 * run(). Before cards are made of a reply, foldCreateIntoWrites can merge a create into the write
 * that needs the same record.
 */
#include "assistant/ai_action_runner.h"

#include "assistant/ai_action_parts.h"
#include "assistant/ai_app_actions.h"

namespace varnelo {

using namespace detail;

// The runner does not own the state: it keeps a QPointer, which becomes null when the state is
// destroyed. The scope is moved in and belongs to the runner.
AiActionRunner::AiActionRunner(AppState &state, AiScope scope) : m_state(&state), m_scope(std::move(scope))
{
}

QCoro::Task<AiContext> AiActionRunner::buildContext() const
{
    return buildContextFor(Frame{m_state, m_scope});
}

// These six types are the keys of the table in executeAction. A new write has to be added in both
// places, or its card would end in the unsupported text.
bool AiActionRunner::isWrite(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kDeleteItem || type == kAddMovement
        || type == kCreateNotebook || type == kCreateCustomer;
}

bool AiActionRunner::isQuery(const QString &type)
{
    return type == kNotebookTotal || type == kCustomerBalance;
}

// A subset of isWrite: deletions and the two creates are left out, so they can be confirmed but
// not edited.
bool AiActionRunner::isEditable(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kAddMovement;
}

bool AiActionRunner::isAppAction(const QString &type)
{
    return type == kPrintStatement || type == kOpenPage || type == kChangeTheme;
}

QString AiActionRunner::summary(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (type == kAddItems)
        return QStringLiteral("إضافة أصناف");
    if (type == kUpdateItem)
        return QStringLiteral("تعديل الصنف في السطر ") + fieldText(action, QStringLiteral("row"));
    if (type == kDeleteItem)
        return QStringLiteral("حذف الصنف في السطر ") + fieldText(action, QStringLiteral("row"));
    // A direction other than "we_owe" reads as owed to us. addMovement makes the same choice when
    // it stores the kind, so the title and the stored movement agree; change them together.
    if (type == kAddMovement)
        return fieldText(action, QStringLiteral("direction")) == QLatin1String("we_owe") ? text::kWeOwe
                                                                                         : text::kOwedToUs;
    if (type == kCreateNotebook)
        return QStringLiteral("إنشاء دفتر «%1»").arg(fieldText(action, QStringLiteral("title")));
    if (type == kCreateCustomer)
        return QStringLiteral("إضافة عميل «%1»").arg(fieldText(action, QStringLiteral("name")));
    if (type == kNotebookTotal)
        return fieldText(action, QStringLiteral("scope")) == QLatin1String("page") ? QStringLiteral("مجموع الصفحة")
                                                                                   : QStringLiteral("مجموع الدفتر");
    if (type == kCustomerBalance)
        return QStringLiteral("الرصيد");
    if (type == kPrintStatement)
        return QStringLiteral("طباعة كشف حساب");
    if (type == kOpenPage)
        return QStringLiteral("فتح صفحة");
    if (type == kChangeTheme)
        return QStringLiteral("تغيير المظهر");
    // A generic title keeps the card from being blank when the type matches none of the above.
    return QStringLiteral("عملية");
}

// Names what the action will touch, without changing anything. The branches go from the types that
// name a customer to the app actions and the creates; whatever is left is taken to concern a
// notebook.
QString AiActionRunner::targetLabel(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (namesCustomer(type)) {
        // In customer mode the scope decides and the name in the action is not looked at, as in
        // customerIdFor.
        if (m_scope.mode == AiMode::Customer)
            return QStringLiteral("العميل: ") + m_scope.customerName;
        const QString name = fieldText(action, QStringLiteral("customer"));
        if (blank(name))
            return QStringLiteral("كل حسابات العملاء");
        if (const auto found = findCustomer(name))
            return QStringLiteral("العميل: ") + found->name;
        return QStringLiteral("عميل جديد: ") + name;
    }
    if (type == kOpenPage || type == kChangeTheme)
        return QStringLiteral("التطبيق");
    if (type == kCreateNotebook) {
        const QString title = fieldText(action, QStringLiteral("title"));
        const auto found = findNotebook(title);
        // findNotebook also accepts a single partial match, which does not stop a create. The
        // exactly() test narrows it to a real clash, the same test on which createRecord refuses,
        // so the card warns of what the write would reject.
        if (found && exactly(found->title, title))
            return QStringLiteral("يوجد دفتر بهذا الاسم مسبقاً");
        return QStringLiteral("دفتر جديد: ") + title;
    }
    if (type == kCreateCustomer) {
        const QString name = fieldText(action, QStringLiteral("name"));
        const auto found = findCustomer(name);
        if (found && exactly(found->name, name))
            return QStringLiteral("يوجد عميل بهذا الاسم مسبقاً");
        return QStringLiteral("عميل جديد: ") + name;
    }
    QString notebook;
    // Inside a notebook the scope's title is shown. Elsewhere the action's name is looked up, and
    // the stored title is preferred so that the user sees which record a partial name led to.
    if (m_scope.mode == AiMode::Notebook) {
        notebook = m_scope.notebookTitle;
    } else {
        const QString name = fieldText(action, QStringLiteral("notebook"));
        const auto found = findNotebook(name);
        notebook = found ? found->title : QStringLiteral("دفتر جديد: ") + name;
    }
    QString label = QStringLiteral("الدفتر: ") + notebook;
    // A page given by the action goes before the one on screen, and an explicit null counts as not
    // given. The screen's page is used in notebook mode only; otherwise the label names no page.
    if (action.contains(QStringLiteral("page")) && !action.value(QStringLiteral("page")).isNull())
        label += QStringLiteral(" • صفحة ") + fieldText(action, QStringLiteral("page"));
    else if (m_scope.mode == AiMode::Notebook && m_scope.currentPage)
        label += QStringLiteral(" • صفحة ") + QString::number(*m_scope.currentPage);
    return label;
}

QStringList AiActionRunner::choicesFor(const AiAction &action) const
{
    return Frame{m_state, m_scope}.choicesFor(action);
}

QString AiActionRunner::pageLabel(const QString &page)
{
    // Keys are the page names as the action spells them. A name without an entry falls through to
    // value()'s default, which is the name itself.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("notebooks"), QStringLiteral("الدفاتر")},
        {QStringLiteral("accounts"), QStringLiteral("حسابات العملاء")},
        {QStringLiteral("reports"), QStringLiteral("التقارير")},
        {QStringLiteral("settings"), QStringLiteral("الإعدادات")},
        {QStringLiteral("terms"), QStringLiteral("بنود الاستخدام")},
        {QStringLiteral("privacy"), QStringLiteral("سياسة الخصوصية")},
        {QStringLiteral("about"), QStringLiteral("عن التطبيق")},
        {QStringLiteral("store"), QStringLiteral("بيانات المتجر للطباعة")},
        {QStringLiteral("profile"), QStringLiteral("ملفك الشخصي")},
        {QStringLiteral("notifications"), QStringLiteral("الإشعارات")},
        {QStringLiteral("cloud"), QStringLiteral("المزامنة السحابية")},
        {QStringLiteral("contact"), QStringLiteral("تواصل معنا")},
        {QStringLiteral("developer"), QStringLiteral("عن المطور")},
    };
    return labels.value(page, page);
}

QCoro::Task<QString> AiActionRunner::answer(AiAction action) const
{
    return answerAction(Frame{m_state, m_scope}, std::move(action));
}

QCoro::Task<QString> AiActionRunner::execute(AiAction action) const
{
    return executeAction(Frame{m_state, m_scope}, std::move(action));
}

// The two settings are independent: an action may change the colour, the mode, both or neither.
// The action is taken by value, so it stays alive in the coroutine across the awaits.
QCoro::Task<> AiActionRunner::applyTheme(AiAction action, AiAppActions &app) const
{
    // QRgb values are written as alpha, red, green, blue; the leading FF makes them opaque. A
    // colour name outside this table leaves the current colour alone.
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("green"), 0xFF4F7942},
        {QStringLiteral("purple"), 0xFF6F40DF},
        {QStringLiteral("red"), 0xFFF41100},
    };
    const QString color = fieldText(action, QStringLiteral("color"));
    const QJsonValue dark = action.value(QStringLiteral("dark_mode"));
    if (colors.contains(color))
        co_await app.setPrimaryColor(QColor::fromRgba(colors.value(color)));
    // Testing the type, not the value, keeps false apart from missing: false turns dark mode off,
    // while an absent field or a string such as "true" changes nothing.
    if (dark.isBool())
        co_await app.setDarkMode(dark.toBool());
}

std::optional<qint64> AiActionRunner::customerIdFor(const AiAction &action) const
{
    // Returns the scope's id even when it is unset, so in customer mode the result can be empty
    // without the name being tried.
    if (m_scope.mode == AiMode::Customer)
        return m_scope.customerId;
    if (const auto found = findCustomer(fieldText(action, QStringLiteral("customer"))))
        return found->id;
    return std::nullopt;
}

QCoro::Task<AiAppActionOutcome> AiActionRunner::run(AiAction action, AiAppActions &app) const
{
    const QString type = fieldText(action, kType);
    // Starts with no text and the sheet staying open, which is what a type handled by no branch
    // gives back.
    AiAppActionOutcome outcome;
    if (type == kOpenPage) {
        outcome.closesAssistant = true;
        app.openActionLink(QStringLiteral("app://") + fieldText(action, QStringLiteral("page")));
    } else if (type == kPrintStatement) {
        // The sheet closes only once a customer is known; otherwise it stays open so that the
        // error can be read on the card.
        if (const auto customer = customerIdFor(action)) {
            outcome.closesAssistant = true;
            app.openCustomerStatement(*customer);
        } else {
            outcome.error = text::kStatementCustomerNotFound;
        }
    } else if (type == kChangeTheme) {
        // Nothing of the runner is read after this await.
        QCoro::Task<> applying = applyTheme(action, app);
        // An exception from the setters is rethrown here, before the result is set, so the card
        // reports success only after the requested changes have finished.
        co_await std::move(applying);
        outcome.result = text::kThemeApplied;
    }
    co_return outcome;
}

// Makes names comparable: "  Al   Noor " and "al noor" both become "al noor". foldCreateIntoWrites
// relies on it to pair a create with its write.
QString AiActionRunner::normal(const QString &name)
{
    return name.simplified().toLower();
}

qint64 AiActionRunner::minor(const QJsonValue &value)
{
    const std::optional<double> number = numberOf(value);
    if (!number)
        return 0;
    // Rounds after scaling: 12.5 becomes 1250, while 0.125 becomes 13 and -0.125 becomes -13.
    return roundHalfAwayFromZero(*number * 100.0);
}

// Delegates to Frame, whose findCustomer the write and balance coroutines call as well, so cards
// and actions share one set of matching rules.
std::optional<NotebookRecord> AiActionRunner::findNotebook(const QString &name) const
{
    return Frame{m_state, m_scope}.findNotebook(name);
}

std::optional<CustomerRecord> AiActionRunner::findCustomer(const QString &name) const
{
    return Frame{m_state, m_scope}.findCustomer(name);
}

// Without the fold a reply would show two cards for one wish. For example, a create_customer for
// "Ali" with a phone and an add_movement for "ali" become one movement carrying new_phone, and
// resolveCustomer creates the customer from it if need be.
QList<AiAction> foldCreateIntoWrites(const QList<AiAction> &actions)
{
    QList<AiAction> folded = actions;
    // The index is advanced in the body, not here: after a removal the next action has moved into
    // position i and must be looked at too.
    for (qsizetype i = 0; i < folded.size();) {
        const QString type = fieldText(folded[i], kType);
        const bool notebook = type == kCreateNotebook;
        if (!notebook && type != kCreateCustomer) {
            ++i;
            continue;
        }
        const QString name
            = AiActionRunner::normal(fieldText(folded[i], notebook ? QStringLiteral("title") : QStringLiteral("name")));
        const QString writeType = notebook ? kAddItems : kAddMovement;
        const QString writeKey = notebook ? QStringLiteral("notebook") : QStringLiteral("customer");
        qsizetype target = -1;
        // Searches from the start, so the write may stand before or after its create. An empty
        // name matches nothing, and the first match ends the search; later writes of the same name
        // do not get the phone.
        for (qsizetype j = 0; !name.isEmpty() && j < folded.size() && target < 0; ++j) {
            if (fieldText(folded[j], kType) == writeType
                && AiActionRunner::normal(fieldText(folded[j], writeKey)) == name)
                target = j;
        }
        // With no write to carry it, the create stays in the list as an action of its own.
        if (target < 0) {
            ++i;
            continue;
        }
        // An empty phone is not copied, so a new_phone already in the write is replaced only by a
        // real value.
        const QString phone = trimmedField(folded[i], QStringLiteral("phone"));
        if (!phone.isEmpty())
            folded[target].insert(QStringLiteral("new_phone"), phone);
        // Removal has to come after the insert: with the create at 0 and its write at 1, removing
        // first would leave target pointing one past the write.
        folded.removeAt(i);
    }
    return folded;
}

} // namespace varnelo
