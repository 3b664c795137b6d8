#include "widgets/currency_dialog.h"

#include "models/currency_rules.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/common.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kDialogWidth = 400;

class CurrencyDialog : public QDialog {
public:
    CurrencyDialog(QWidget *parent, const Theme &theme, QList<CurrencyOption> known);
    // The checked entry; nothing while a field is wrong.
    std::optional<CurrencyOption> currency() const { return check().currency; }

private:
    QLineEdit *addField(QVBoxLayout *layout, const Theme &theme, const QString &label, const QString &name);
    CurrencyCheck check() const;
    void add();

    const QList<CurrencyOption> m_known;
    QLineEdit *m_code, *m_name, *m_symbol;
    QLabel *m_codeError, *m_nameError, *m_symbolError;
    QComboBox *m_decimals;
};

CurrencyDialog::CurrencyDialog(QWidget *parent, const Theme &theme, QList<CurrencyOption> known)
    : QDialog(parent), m_known(std::move(known))
{
    QVBoxLayout *layout = setUpFormDialog(this, theme, QStringLiteral("إضافة عملة"), kDialogWidth);
    m_code = addField(layout, theme, QStringLiteral("رمز العملة"), QStringLiteral("code"));
    m_code->setPlaceholderText(QStringLiteral("مثال: EUR"));
    upperCaseAsTyped(m_code);
    m_codeError = addFieldError(layout, theme, QStringLiteral("codeError"));
    m_name = addField(layout, theme, QStringLiteral("اسم العملة"), QStringLiteral("name"));
    m_nameError = addFieldError(layout, theme, QStringLiteral("nameError"));
    m_symbol = addField(layout, theme, QStringLiteral("الرمز الظاهر"), QStringLiteral("symbol"));
    m_symbolError = addFieldError(layout, theme, QStringLiteral("symbolError"));

    addFieldLabel(layout, theme, QStringLiteral("المنازل العشرية"));
    m_decimals = new QComboBox(this);
    m_decimals->setObjectName(QStringLiteral("decimals"));
    m_decimals->addItem(QStringLiteral("بدون كسور"), 0);
    m_decimals->addItem(QStringLiteral("منزلتان عشريتان"), 2);
    layout->addWidget(m_decimals);

    auto *add = addDialogButtons(this, layout, QStringLiteral("إضافة"));

    setUpFormKeys(this, {m_code, m_name, m_symbol, m_decimals}, add);
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    m_code->setFocus();
}

QLineEdit *CurrencyDialog::addField(QVBoxLayout *layout, const Theme &theme, const QString &label, const QString &name)
{
    addFieldLabel(layout, theme, label);
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    layout->addWidget(field);
    return field;
}

CurrencyCheck CurrencyDialog::check() const
{
    return checkCurrencyEntry(
        {m_code->text(), m_name->text(), m_symbol->text(), m_decimals->currentData().toInt()}, m_known);
}

void CurrencyDialog::add()
{
    const CurrencyCheck result = check();
    setFieldError(m_codeError, result.codeError);
    setFieldError(m_nameError, result.nameError);
    setFieldError(m_symbolError, result.symbolError);
    if (result.currency) {
        accept();
        return;
    }
    // The first wrong field takes the focus, in reading order.
    if (!result.codeError.isEmpty())
        m_code->setFocus();
    else if (!result.nameError.isEmpty())
        m_name->setFocus();
    else
        m_symbol->setFocus();
}

} // namespace

QCoro::Task<std::optional<CurrencyOption>> showCurrencyDialog(
    QWidget *parent, const Theme &theme, QList<CurrencyOption> known)
{
    return awaitDialogValue<CurrencyOption>(
        new CurrencyDialog(parent, theme, std::move(known)), &CurrencyDialog::currency);
}

} // namespace varnelo
