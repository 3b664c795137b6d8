#include "widgets/date_picker_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "widgets/shop_calendar.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varnelo {

QCoro::Task<std::optional<QDate>> pickDate(
    QWidget *parent, const Theme &theme, QDate initial, QDate minimum, QDate maximum)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, QStringLiteral("اختر التاريخ"), 360, layout);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    // The dialog widens when the type is large enough that the day names need it.
    const int needed = setUpShopCalendar(calendar, theme);
    const QMargins margins = layout->contentsMargins();
    dialog->setFixedWidth(std::max(dialog->width(), needed + margins.left() + margins.right()));
    calendar->setDateRange(minimum, maximum);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    layout->addWidget(calendar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *choose = new QPushButton(QStringLiteral("اختيار"), dialog);
    choose->setObjectName(QStringLiteral("filled"));
    choose->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    // Enter or a double click on a day chooses it.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    calendar->setFocus();

    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<QDate> chosen
        = result == QDialog::Accepted ? std::optional(calendar->selectedDate()) : std::nullopt;
    dialog->deleteLater();
    co_return chosen;
}

} // namespace varnelo
