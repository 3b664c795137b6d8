#include "widgets/movement_form_dialog.h"

#include "models/currency_option.h"
#include "models/money.h"
#include "models/movement_kind.h"
#include "models/phone.h"
#include "models/timestamp.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/shop_calendar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {
constexpr int kFormWidth = 440;

class WheelOnlyWithFocus final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        return event->type() == QEvent::Wheel && widget && !widget->hasFocus();
    }
};

const QString kInvalidAmount = QStringLiteral("أدخل مبلغًا صحيحًا");
} // namespace

QCoro::Task<std::optional<MovementFormData>> showMovementForm(QWidget *parent, const Theme &theme,
    std::optional<FinancialMovement> existing, QString defaultCurrency, std::optional<MovementLink> link)
{
    const QString title = existing ? QStringLiteral("تعديل الحركة") : QStringLiteral("إضافة حركة مالية");
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, title, kFormWidth, layout);

    // Kind buttons, the debts first (the usual entry) and the payments under them, each in its
    // colour with its icon; the selected one tinted with a stronger border.
    int kind = existing && isValidMovementKind(existing->kind) ? existing->kind : 1;
    QList<QPushButton *> kindButtons; // index k - 1 holds kind k
    QList<QLabel *> kindLabels;
    for (const QList<int> &rowKinds : {QList<int>{1, 2}, QList<int>{3, 4}}) {
        auto *kinds = new QHBoxLayout;
        for (const int k : rowKinds) {
            // The icon and the label are laid out inside the button: the style's own icon placement
            // pushed right-to-left labels out of the button's left edge.
            auto *button = new QPushButton(dialog);
            button->setObjectName(QStringLiteral("kind%1").arg(k));
            button->setAccessibleName(movementKindLabel(k));
            button->setAutoDefault(false); // Enter saves; it never switches the kind
            button->setCheckable(true);
            button->setMinimumHeight(k <= 2 ? 44 : 38);
            auto *content = new QHBoxLayout(button);
            content->setContentsMargins(Spacing::m, 0, Spacing::m, 0);
            content->setSpacing(Spacing::s);
            auto *icon = new QLabel(button);
            icon->setPixmap(tintedIcon(
                QStringLiteral(":/icons/accounts/%1.svg").arg(movementKindIconName(k)), movementKindColor(k), 40)
                                .pixmap(20, 20));
            auto *text = new QLabel(movementKindLabel(k), button);
            for (QLabel *part : {icon, text})
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
            content->addStretch();
            content->addWidget(icon);
            content->addWidget(text);
            content->addStretch();
            button->setMinimumWidth(content->sizeHint().width());
            kinds->addWidget(button);
            kindButtons.append(button);
            kindLabels.append(text);
        }
        layout->addLayout(kinds);
    }
    auto paintKinds = [kindButtons, kindLabels, &kind, &theme] {
        for (int i = 0; i < kindButtons.size(); ++i) {
            const int k = i + 1;
            QColor color = movementKindColor(k);
            QColor tint = color;
            tint.setAlphaF(0.12);
            kindButtons[i]->setStyleSheet(kind == k
                    ? QStringLiteral("QPushButton { border: 1.5px solid %1; background: %2; border-radius: %3px; }")
                          .arg(color.name(), tint.name(QColor::HexArgb))
                          .arg(Radius::pill)
                    : QStringLiteral("QPushButton { border: 1px solid %1; background: transparent;"
                                     " border-radius: %2px; }")
                          .arg(color.name())
                          .arg(Radius::pill));
            kindLabels[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
            kindLabels[i]->setFont(theme.font(TypeScale::body, kind == k));
            kindButtons[i]->setChecked(kind == k); // what a screen reader tells of the choice
        }
    };
    for (int i = 0; i < kindButtons.size(); ++i)
        QObject::connect(kindButtons[i], &QPushButton::clicked, dialog, [&kind, i, paintKinds] {
            kind = i + 1;
            paintKinds();
        });
    paintKinds();

    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, dialog);
        l->setFont(theme.font(TypeScale::small));
        layout->addWidget(l);
    };
    label(QStringLiteral("البيان"));
    auto *description = new QLineEdit(existing ? existing->description : link ? link->description : QString(), dialog);
    description->setObjectName(QStringLiteral("description"));
    description->setAccessibleName(QStringLiteral("البيان"));
    layout->addWidget(description);

    label(QStringLiteral("المبلغ"));
    auto *amountRow = new QHBoxLayout;
    auto *amount = new QLineEdit(existing ? editableAmountText(existing->amountMinor)
            : link                        ? formatMinorNumber(link->amountMinor)
                                          : QString(),
        dialog);
    amount->setReadOnly(link.has_value()); // a linked movement carries the notebook's total
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAccessibleName(QStringLiteral("المبلغ"));
    amount->setLayoutDirection(Qt::LeftToRight);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *currency = new QComboBox(dialog);
    currency->setObjectName(QStringLiteral("currency"));
    currency->setToolTip(QStringLiteral("العملة"));
    const QString chosenCode = existing ? existing->currencyCode : defaultCurrency;
    for (const auto &option : CurrencyOption::all())
        currency->addItem(option.symbol, option.code);
    if (currency->findData(chosenCode) < 0)
        currency->addItem(chosenCode, chosenCode); // a code no longer in the list stays choosable
    currency->setCurrentIndex(currency->findData(chosenCode));
    amountRow->addWidget(amount, 1);
    amountRow->addWidget(currency);
    layout->addLayout(amountRow);
    auto *amountError = new QLabel(dialog);
    amountError->setObjectName(QStringLiteral("amountError"));
    amountError->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    amountError->hide();
    layout->addWidget(amountError);

    // Linking mode has neither date nor notes: the movement is dated when it is linked.
    auto *dateLabel = new QLabel(QStringLiteral("التاريخ"), dialog);
    dateLabel->setFont(theme.font(TypeScale::small));
    layout->addWidget(dateLabel);
    const QDateTime initialDate = existing && parseTimestampText(existing->date).isValid()
        ? parseTimestampText(existing->date)
        : QDateTime::currentDateTime();
    auto *date = new QDateEdit(dialog);
    date->setObjectName(QStringLiteral("date"));
    date->setAccessibleName(QStringLiteral("التاريخ"));
    date->setCalendarPopup(true);
    date->calendarWidget()->setMinimumWidth(setUpShopCalendar(date->calendarWidget(), theme));
    // Wide enough for every date a converted or restored file may hold, so that none is clamped.
    date->setDateRange(QDate(1800, 1, 1), QDate(2400, 12, 31));
    date->setLayoutDirection(Qt::LeftToRight);
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // The date changes only through the calendar or typed keys: the spin box's hidden step buttons
    // turned a click in the lower half of the field into a day or a year later, and a wheel
    // turned over the form into a different date.
    date->setButtonSymbols(QAbstractSpinBox::NoButtons);
    date->installEventFilter(new WheelOnlyWithFocus(date));
    date->setDate(initialDate.date());
    bool dateTouched = false;
    QObject::connect(date, &QDateEdit::dateChanged, dialog, [&dateTouched] { dateTouched = true; });
    layout->addWidget(date);

    auto *notesLabel = new QLabel(QStringLiteral("ملاحظات (اختيارية)"), dialog);
    notesLabel->setFont(theme.font(TypeScale::small));
    layout->addWidget(notesLabel);
    auto *notes = new QPlainTextEdit(existing ? existing->notes : QString(), dialog);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setAccessibleName(QStringLiteral("ملاحظات"));
    const int line = notes->fontMetrics().lineSpacing();
    notes->setMinimumHeight(line + 20);
    notes->setMaximumHeight(line * 3 + 20);
    notes->setTabChangesFocus(true);
    layout->addWidget(notes);
    for (QWidget *w : {static_cast<QWidget *>(dateLabel), static_cast<QWidget *>(date),
             static_cast<QWidget *>(notesLabel), static_cast<QWidget *>(notes)})
        w->setVisible(!link);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(QStringLiteral("حفظ الحركة"), dialog);
    save->setObjectName(QStringLiteral("filled"));
    save->setDefault(true); // Enter in any field saves with the kind the user chose
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Enter in any one-line field saves, with the kind the user chose; the notes take new lines.
    setUpFormKeys(dialog, {}, save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const bool linking = link.has_value();
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, amount, amountError, linking] {
        const MinorUnits typed = parseMoneyMinor(amount->text());
        if (!linking && (typed <= 0 || typed > kMaxEnteredAmountMinor)) {
            amountError->setText(typed <= 0 ? kInvalidAmount : tooLargeText());
            amountError->setWordWrap(true);
            amountError->show();
            amount->setFocus();
            return;
        }
        dialog->accept();
    });

    amount->setFocus();
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<MovementFormData> data;
    if (result == QDialog::Accepted) {
        // An untouched date is kept: a new movement carries the moment the form opened, an edited
        // one its stored text exactly. A picked date is taken at midnight.
        const bool untouched = !dateTouched || date->date() == initialDate.date();
        const QDateTime when = untouched ? initialDate : QDateTime(date->date(), QTime(0, 0));
        const bool keepStored = existing && untouched;
        data = MovementFormData{when, keepStored ? existing->date : timestampText(when), description->text().trimmed(),
            parseMoneyMinor(amount->text()), currency->currentData().toString(), kind, notes->toPlainText().trimmed()};
    }
    dialog->deleteLater();
    co_return data;
}

} // namespace varnelo
