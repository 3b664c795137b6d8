#include "widgets/pin_setup_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kFormWidth = 400;
constexpr int kPinLength = 4;
constexpr int kBulletCodePoint = 0x2022;

// A labelled PIN field named `name` with its error line ("<name>Error") under it.
struct PinEntry {
    QLineEdit *field;
    QLabel *error;
};
PinEntry addPinEntry(
    QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &label, const QString &name)
{
    addFormLabel(layout, parent, theme, label);
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    setUpPinField(field);
    layout->addWidget(field);
    auto *error = new QLabel(parent);
    error->setObjectName(name + QStringLiteral("Error"));
    error->setFont(theme.font(TypeScale::small));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    error->hide();
    layout->addWidget(error);
    return {field, error};
}

void showError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

void setUpPinField(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // Only ASCII digits: the digest of the PIN must be the same whatever keyboard typed it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
    field->setMaxLength(kPinLength);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(kBulletCodePoint));
}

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
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> chosen;
    if (result == QDialog::Accepted)
        chosen = pin->text();
    dialog->deleteLater();
    co_return chosen;
}

} // namespace varnelo
