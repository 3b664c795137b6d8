#include "widgets/statement_options_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "widgets/common.h"
#include "widgets/date_picker_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace varnelo {

namespace {

const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(2100, 12, 31);

QString periodText(const StatementOptions &options)
{
    if (!options.from || !options.to)
        return QStringLiteral("كل الحركات");
    // Year, month, day whatever the system's habit, as the statement prints them.
    const QString format = QStringLiteral("yyyy/MM/dd");
    return options.from->toString(format) + QStringLiteral(" — ") + options.to->toString(format);
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

QCoro::Task<std::optional<StatementOptions>> askStatementOptions(
    QWidget *parent, const Theme &theme, QList<CurrencyOption> currencies, QDate today)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, QStringLiteral("خيارات كشف الحساب"), 420, layout);
    auto options = std::make_shared<StatementOptions>();

    auto *currency = new QComboBox(dialog);
    currency->setObjectName(QStringLiteral("currency"));
    currency->addItem(QStringLiteral("جميع العملات"), QString());
    for (const CurrencyOption &option : currencies)
        currency->addItem(option.name, option.code);
    layout->addWidget(currency);

    auto *periods = new QHBoxLayout;
    auto *all = plainButton(QStringLiteral("كل الحركات"), dialog);
    auto *month = plainButton(QStringLiteral("هذا الشهر"), dialog);
    auto *range = plainButton(QStringLiteral("تحديد فترة"), dialog);
    for (QPushButton *b : {all, month, range}) {
        styleOutlinedButton(b, theme);
        periods->addWidget(b);
    }
    layout->addLayout(periods);
    auto *period = new QLabel(periodText(*options), dialog);
    period->setObjectName(QStringLiteral("period"));
    period->setFont(theme.font(TypeScale::label, true));
    layout->addWidget(period);
    auto *notes = new QCheckBox(QStringLiteral("إظهار ملاحظات الحركات"), dialog);
    notes->setObjectName(QStringLiteral("notes"));
    layout->addWidget(notes);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = plainButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    auto *proceed = new QPushButton(QStringLiteral("متابعة"), dialog);
    proceed->setObjectName(QStringLiteral("filled"));
    proceed->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    layout->addLayout(buttons);

    const auto showPeriod = [period, options] { period->setText(periodText(*options)); };
    QObject::connect(all, &QPushButton::clicked, dialog, [options, showPeriod] {
        options->from.reset();
        options->to.reset();
        showPeriod();
    });
    QObject::connect(month, &QPushButton::clicked, dialog, [options, showPeriod, today] {
        options->from = QDate(today.year(), today.month(), 1);
        options->to = QDate(today.year(), today.month(), today.daysInMonth());
        showPeriod();
    });
    // The range is picked as its first day, then its last (not before the first).
    QObject::connect(range, &QPushButton::clicked, dialog, [dialog, theme, options, showPeriod, today] {
        const auto pickRange = [](QPointer<QDialog> owner, Theme look, std::shared_ptr<StatementOptions> chosen,
                                   std::function<void()> show, QDate day) -> QCoro::Task<> {
            auto first = pickDate(owner, look, chosen->from.value_or(day), kFirstDay, kLastDay);
            const std::optional<QDate> from = co_await std::move(first);
            if (!owner || !from)
                co_return;
            auto last = pickDate(owner, look, std::max(*from, chosen->to.value_or(*from)), *from, kLastDay);
            const std::optional<QDate> to = co_await std::move(last);
            if (!owner || !to)
                co_return;
            chosen->from = from;
            chosen->to = to;
            show();
        };
        pickRange(dialog, theme, options, showPeriod, today);
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(proceed, &QPushButton::clicked, dialog, &QDialog::accept);

    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<StatementOptions> chosen;
    if (result == QDialog::Accepted) {
        chosen = *options;
        chosen->currency = currency->currentData().toString();
        chosen->showNotes = notes->isChecked();
    }
    dialog->deleteLater();
    co_return chosen;
}

} // namespace varnelo
