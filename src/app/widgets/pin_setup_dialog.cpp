#include "widgets/pin_setup_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/pin_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kFormWidth = 400;
constexpr int kPinLength = PinField::kLength;

// A labelled PIN field named `name` with its error line ("<name>Error") under it.
struct PinEntry {
    QLineEdit *field;
    QLabel *error;
};
PinEntry addPinEntry(
    QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &label, const QString &name)
{
    addFormLabel(layout, parent, theme, label);
    auto *field = new PinField(parent);
    field->setObjectName(name);
    field->setDotColor(theme.onSurface);
    layout->addWidget(field);
    auto *error = new QLabel(parent);
    error->setObjectName(name + QStringLiteral("Error"));
    error->setFont(theme.font(TypeScale::small));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    error->hide();
    layout->addWidget(error);
    return {field, error};
}

// What `pin` holds when `dialog` was accepted; nothing when it was cancelled or went.
QCoro::Task<std::optional<QString>> pinOf(QPointer<QDialog> dialog, QLineEdit *pin)
{
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> typed;
    if (result == QDialog::Accepted)
        typed = pin->text();
    dialog->deleteLater();
    co_return typed;
}

void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

QCoro::Task<std::optional<QString>> showPinSetupDialog(QWidget *parent, const Theme &theme)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, QStringLiteral("إعداد رمز سري"), kFormWidth, layout);

    auto *text = new QLabel(QStringLiteral("اختر رمزاً من 4 أرقام لفتح دفاترك على هذا الكمبيوتر."), dialog);
    text->setWordWrap(true);
    text->setFont(theme.font(TypeScale::body));
    layout->addWidget(text);

    const PinEntry first = addPinEntry(layout, dialog, theme, QStringLiteral("الرمز السري"), QStringLiteral("pin"));
    const PinEntry second
        = addPinEntry(layout, dialog, theme, QStringLiteral("تأكيد الرمز"), QStringLiteral("confirmation"));
    QLineEdit *pin = first.field;
    QLineEdit *confirmation = second.field;
    QLabel *pinError = first.error;
    QLabel *confirmationError = second.error;

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    auto *save = new QPushButton(QStringLiteral("حفظ"), dialog);
    save->setObjectName(QStringLiteral("filled"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    QWidget::setTabOrder(pin, confirmation);
    QWidget::setTabOrder(confirmation, save);
    setUpFormKeys(dialog, {pin, confirmation}, save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, pin, confirmation, pinError, confirmationError] {
        const bool pinValid = pin->text().size() == kPinLength;
        const bool confirmed = confirmation->text() == pin->text();
        showError(pinError, pinValid ? QString() : QStringLiteral("أدخل أربعة أرقام."));
        showError(confirmationError, confirmed ? QString() : QStringLiteral("الرمزان غير متطابقين."));
        if (!pinValid)
            pin->setFocus();
        else if (!confirmed)
            confirmation->setFocus();
        else
            dialog->accept();
    });

    pin->setFocus();
    auto answer = pinOf(dialog, pin);
    co_return co_await std::move(answer);
}

QCoro::Task<std::optional<QString>> showPinEntryDialog(
    QWidget *parent, const Theme &theme, QString title, QString text, QString actionLabel)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, title, kFormWidth, layout);

    auto *line = new QLabel(text, dialog);
    line->setWordWrap(true);
    line->setFont(theme.font(TypeScale::body));
    layout->addWidget(line);
    const PinEntry entry = addPinEntry(layout, dialog, theme, QStringLiteral("الرمز السري"), QStringLiteral("pin"));
    QLineEdit *pin = entry.field;
    QLabel *pinError = entry.error;

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    auto *action = new QPushButton(actionLabel, dialog);
    action->setObjectName(QStringLiteral("filled"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    layout->addLayout(buttons);

    QWidget::setTabOrder(pin, action);
    setUpFormKeys(dialog, {pin}, action);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialog, [dialog, pin, pinError] {
        if (pin->text().size() == kPinLength) {
            dialog->accept();
            return;
        }
        showError(pinError, QStringLiteral("أدخل أربعة أرقام."));
        pin->setFocus();
    });

    pin->setFocus();
    auto answer = pinOf(dialog, pin);
    co_return co_await std::move(answer);
}

} // namespace varnelo
