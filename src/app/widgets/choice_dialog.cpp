/*
 * Asks the user to press one of several buttons and turns the dialog's result code back into a
 * button index. askChoice() builds the dialog, gives each button its own result code and suspends
 * until the dialog finishes. linkedDeleteChoice() is built on it and translates the index into an
 * optional bool.
 */
#include "widgets/choice_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {
constexpr int kChoiceWidth = 440;
}

QCoro::Task<int> askChoice(QWidget *parent, const Theme &theme, QString iconResource, QColor iconColor, QString title,
    QString text, QList<Choice> choices)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, title, kChoiceWidth, layout);
    if (!iconResource.isEmpty()) {
        auto *icon = new QLabel(dialog);
        icon->setPixmap(tintedIcon(iconResource, iconColor, 64).pixmap(32, 32));
        // Index 0 puts the icon above whatever createFormDialog() has already laid out.
        layout->insertWidget(0, icon, 0, Qt::AlignHCenter);
    }
    auto *body = new QLabel(text, dialog);
    body->setWordWrap(true);
    body->setFont(theme.font(TypeScale::body));
    layout->addWidget(body);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QPushButton(choices[i].label, dialog);
        switch (choices[i].style) {
        case Choice::Style::Plain: button->setFlat(true); break;
        case Choice::Style::Filled: button->setObjectName(QStringLiteral("filled")); break;
        case Choice::Style::Destructive:
            button->setObjectName(QStringLiteral("filled"));
            button->setStyleSheet(
                QStringLiteral("background: %1; color: %2;").arg(theme.error.name(), theme.onError.name()));
            break;
        }
        row->addWidget(button);
        // Codes start above QDialog::Accepted (1), so that button 0 finishes with 2 and cannot be
        // confused with Rejected (0) or a plain accept (1). The return below undoes this: a result
        // of 3 gives 3 - 1 - 1 = 1, the second button.
        QObject::connect(
            button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(QDialog::Accepted + 1 + i); });
    }
    layout->addLayout(row);
    const int result = co_await awaitDialog(dialog);
    // The dialog can be destroyed along with its parent while the coroutine is suspended; the
    // QPointer is null then.
    if (dialog)
        dialog->deleteLater();
    co_return result > QDialog::Accepted ? result - QDialog::Accepted - 1 : -1;
}

QCoro::Task<std::optional<bool>> linkedDeleteChoice(QWidget *parent, const Theme &theme)
{
    auto ask = askChoice(parent, theme, QStringLiteral(":/icons/accounts/link.svg"), theme.primary,
        QStringLiteral("ماذا نفعل بالحركة المرتبطة؟"),
        QStringLiteral("يمكنك الاحتفاظ بها في حساب العميل بقيمتها الحالية، أو حذفها مع المصدر."),
        {{QStringLiteral("تراجع")}, {QStringLiteral("احتفظ بالحركة"), Choice::Style::Filled},
            {QStringLiteral("احذف الحركة"), Choice::Style::Destructive}});
    const int choice = co_await std::move(ask);
    // The numbers are positions in the list above, so reordering the buttons means changing these
    // checks. Both 0, the button that backs out, and -1, a dismissed dialog, fall through to
    // nullopt.
    if (choice == 1)
        co_return false;
    if (choice == 2)
        co_return true;
    co_return std::nullopt;
}

} // namespace varnelo
