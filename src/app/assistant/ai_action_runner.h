#pragma once

#include "assistant/ai_types.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace varnelo {

class AiAppActions;
class AppState;
struct CustomerRecord;
struct NotebookRecord;

// How an app action ended, for its card.
struct AiAppActionOutcome {
    // The sheet closes (the action opened a screen).
    bool closesAssistant = false;
    // The card's result ("طُبّق المظهر الجديد.") or error ("لم أجد هذا العميل."); empty when none.
    QString result;
    QString error;
};

// Gives the backend's proposed actions their meaning on the local data: the context of each
// request, the names matched against the lists, the two questions answered at once, the writes
// applied when the user confirms them, and the texts of the action cards. Made afresh whenever
// needed; it holds the state and the scope only. Its coroutines keep a guard of the state and a
// copy of the scope, so they may outlive the runner.
class AiActionRunner {
public:
    static constexpr int kMaxContextNotebooks = 150;
    static constexpr int kMaxContextCustomers = 300;
    static constexpr int kMaxChoices = 6;

    AiActionRunner(AppState &state, AiScope scope);

    const AiScope &scope() const { return m_scope; }

    // The context object of a request for the scope's mode.
    QCoro::Task<AiContext> buildContext() const;

    // The classes of an action type: a write confirmed on its card, a question answered at once,
    // a write whose card has an editor ("add_items", "update_item", "add_movement").
    static bool isWrite(const QString &type);
    static bool isQuery(const QString &type);
    static bool isEditable(const QString &type);
    // Neither a write nor a question: "print_statement", "open_page", "change_theme".
    static bool isAppAction(const QString &type);

    // The card's title, its subject line and the names to choose from when the action's name
    // fits several records (at least two mean it is ambiguous).
    QString summary(const AiAction &action) const;
    QString targetLabel(const AiAction &action) const;
    QStringList choicesFor(const AiAction &action) const;
    // The label of a page an "open_page" names ("settings" → "الإعدادات"; others unchanged).
    static QString pageLabel(const QString &page);

    // The answer to "notebook_total" or "customer_balance" (empty for other types).
    // AiActionException with the user's text when it cannot be answered.
    QCoro::Task<QString> answer(AiAction action) const;
    // Applies a write and gives its result line. AiActionException with the user's text for every
    // refusal; a notebook's rows of one action are written in one transaction (all or none).
    QCoro::Task<QString> execute(AiAction action) const;

    // "change_theme": the colour and/or dark mode it names.
    QCoro::Task<> applyTheme(AiAction action, AiAppActions &app) const;
    // The customer a "print_statement" is for: the scope's in customer mode, else the one its name
    // finds.
    std::optional<qint64> customerIdFor(const AiAction &action) const;
    // Runs an app action ("open_page", "print_statement", "change_theme"); other types do nothing.
    QCoro::Task<AiAppActionOutcome> run(AiAction action, AiAppActions &app) const;

    // ---- name matching
    // Trimmed, every run of white space one space, lower case.
    static QString normal(const QString &name);
    // Major units to minor units, halves away from zero; a missing (or unreadable) value is 0.
    // Never fails, for previews: beyond the 64-bit range it saturates. The writes refuse an
    // amount or price beyond what can be entered (tooLargeText) and one that is not a number, so
    // that nothing is stored cut or guessed.
    static qint64 minor(const QJsonValue &value);
    // The first record whose name matches exactly, else the only one that matches partially.
    std::optional<NotebookRecord> findNotebook(const QString &name) const;
    std::optional<CustomerRecord> findCustomer(const QString &name) const;

private:
    QPointer<AppState> m_state;
    AiScope m_scope;
};

// A reply's actions with every "create_notebook" / "create_customer" folded into the "add_items" /
// "add_movement" of the same name (its phone carried as "new_phone"); the maps are copies.
QList<AiAction> foldCreateIntoWrites(const QList<AiAction> &actions);

} // namespace varnelo
