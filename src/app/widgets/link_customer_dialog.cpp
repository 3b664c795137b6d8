/*
 * Builds a form dialog, waits for it inside a coroutine and turns the highlighted list entry into
 * a LinkCustomerChoice. Each entry carries an id as item data, and a customer's entry also carries
 * the bare digits of its phone, so the search filter and the final result read the entries and
 * need no lookup in the records. Filtering hides rows and never removes them: row 0 stays the
 * new-customer entry, and both the arrow keys and the accepting handlers have to reckon with
 * hidden rows.
 */
#include "widgets/link_customer_dialog.h"

#include "models/bidi_text.h"
#include "models/phone.h"
#include "models/search_text.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kDialogWidth = 420;
constexpr int kNewCustomer = -1; // the entry's data for "a new customer"

// Up and Down typed in the search field move through the list, so the keyboard never leaves the
// field to choose.
class ListKeys final : public QObject {
public:
    ListKeys(QListWidget *list, QObject *parent) : QObject(parent), m_list(list) { }
    // Both arrow keys are consumed even when no visible row lies that way; the highlight then
    // stays where it is. With only rows 0 and 3 visible and row 0 current, Down steps over 1 and 2
    // and lands on 3.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        const int step = key == Qt::Key_Down ? 1 : -1;
        for (int row = m_list->currentRow() + step; row >= 0 && row < m_list->count(); row += step)
            if (!m_list->item(row)->isHidden()) {
                m_list->setCurrentRow(row);
                break;
            }
        return true;
    }

private:
    QListWidget *m_list;
};

// The digits of a phone as typed or stored, in ASCII, without spaces, dashes or the plus.
QString digitsOf(const QString &text)
{
    // "050-12 34" gives "0501234". Text without digits gives an empty string, which callers must
    // not use as a search term.
    QString digits;
    for (const QChar c : asciiPhone(text))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

} // namespace

// The list and the title come by value so that they live in the coroutine's own frame. The theme
// is a reference, so it is read only before the co_await; the caller's object may be gone
// afterwards.
QCoro::Task<std::optional<LinkCustomerChoice>> chooseLinkCustomer(
    QWidget *parent, const Theme &theme, QList<CustomerRecord> customers, QString notebookTitle)
{
    QVBoxLayout *layout = nullptr;
    // Turns null if the dialog is destroyed while the coroutine waits, for example together with
    // its parent.
    QPointer<QDialog> dialog
        = createFormDialog(parent, theme, QStringLiteral("ترحيل المجموع إلى حساب"), kDialogWidth, layout);
    auto *search = new QLineEdit(dialog);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو رقم الهاتف"));
    search->setAccessibleName(QStringLiteral("بحث عن عميل"));
    search->setClearButtonEnabled(true);
    layout->addWidget(search);

    auto *list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("customers"));
    list->setAccessibleName(QStringLiteral("العملاء"));
    list->setMinimumHeight(260);
    list->setTextElideMode(Qt::ElideRight); // the end of the line, which is the left
    auto *fresh = new QListWidgetItem(QStringLiteral("عميل جديد باسم الدفتر: «%1»").arg(notebookTitle.trimmed()), list);
    fresh->setData(Qt::UserRole, kNewCustomer);
    fresh->setIcon(tintedIcon(QStringLiteral(":/icons/form/person.svg"), theme.primary, 24));
    QFont bold = fresh->font();
    bold.setBold(true);
    fresh->setFont(bold);
    for (const CustomerRecord &customer : std::as_const(customers)) {
        const QString phone = customer.phone.trimmed();
        auto *item = new QListWidgetItem(
            phone.isEmpty() ? customer.name : customer.name + QStringLiteral(" • ") + leftToRight(phone), list);
        item->setData(Qt::UserRole, customer.id);
        // Kept apart from the shown text, so typed digits match however the stored phone is spaced
        // or dashed.
        item->setData(Qt::UserRole + 1, digitsOf(phone));
    }
    // There is a current entry from the start, so Enter works before anything is typed.
    list->setCurrentRow(0);
    layout->addWidget(list, 1);
    search->installEventFilter(new ListKeys(list, dialog));

    // The new-customer entry stays whatever is typed; a customer shows while its name or phone
    // holds what was typed, however the name's hamzas and vowels are written.
    QObject::connect(search, &QLineEdit::textChanged, dialog, [list](const QString &typed) {
        const QString needle = foldedForSearch(typed);
        const QString digits = digitsOf(typed);
        int firstShown = -1;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            // The digits must be tested for emptiness: every string contains the empty one, so
            // typing a name would otherwise show all customers.
            const bool shown = row == 0 || needle.isEmpty() || matchesFolded(item->text(), needle)
                || (!digits.isEmpty() && item->data(Qt::UserRole + 1).toString().contains(digits));
            item->setHidden(!shown);
            if (shown && row > 0 && firstShown < 0)
                firstShown = row;
        }
        // The first matching customer is highlighted, ready for Enter. With nothing typed, or no
        // match, the highlight returns to row 0, so it does not stay on a row that was just
        // hidden.
        list->setCurrentRow(firstShown >= 0 && !needle.isEmpty() ? firstShown : 0);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *choose = new QPushButton(QStringLiteral("متابعة"), dialog);
    choose->setObjectName(QStringLiteral("filled"));
    choose->setDefault(true); // Enter in the search field takes the highlighted entry
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, [dialog, list] {
        if (list->currentItem() && !list->currentItem()->isHidden())
            dialog->accept();
    });
    QObject::connect(list, &QListWidget::itemActivated, dialog, [dialog](QListWidgetItem *item) {
        if (item && !item->isHidden())
            dialog->accept();
    });

    search->setFocus();
    const int result = co_await awaitDialog(dialog);
    // The list is the dialog's child, so it may be read only once the dialog is known to be alive.
    if (!dialog)
        co_return std::nullopt;
    std::optional<LinkCustomerChoice> choice;
    if (result == QDialog::Accepted && list->currentItem()) {
        const qint64 id = list->currentItem()->data(Qt::UserRole).toLongLong();
        // The marker -1 becomes an empty customerId and other ids pass through unchanged, so no
        // stored customer may have the id -1.
        choice = LinkCustomerChoice{id == kNewCustomer ? std::nullopt : std::optional<qint64>(id)};
    }
    // Deletion waits for the event loop, because the coroutine may be resumed from within one of
    // the dialog's own signals.
    dialog->deleteLater();
    co_return choice;
}

} // namespace varnelo
