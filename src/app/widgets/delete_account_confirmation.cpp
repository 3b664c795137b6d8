#include "widgets/delete_account_confirmation.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/elided_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kWidth = 440;
constexpr int kIconSize = 44;
constexpr int kFieldIconSize = 20;
constexpr int kButtonIconSize = 18;

QLabel *wrappedLabel(const QString &text, QWidget *parent, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

const QString DeleteAccountConfirmationDialog::kPhrase = QStringLiteral("حذف حسابي");

DeleteAccountConfirmationDialog::DeleteAccountConfirmationDialog(
    const QString &email, const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    QVBoxLayout *layout = setUpFormDialog(this, theme, QStringLiteral("حذف الحساب نهائياً؟"), kWidth);

    // The person-remove mark above the title, in the error colour.
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("deleteAccountIcon"));
    icon->setPixmap(tintedIcon(QStringLiteral(":/icons/settings/delete_account.svg"), theme.error, kIconSize)
                        .pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignCenter);
    layout->insertWidget(0, icon);

    // A long address is cut at its end (its whole text is the tooltip) rather than widening the dialog.
    auto *address = new ElidedLabel(email, this);
    address->setToolTip(email);
    address->setObjectName(QStringLiteral("deleteAccountEmail"));
    address->setTextFormat(Qt::PlainText);
    address->setFont(theme.font(TypeScale::bodyStrong, true));
    address->setLayoutDirection(Qt::LeftToRight);
    address->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(address);

    layout->addWidget(wrappedLabel(QStringLiteral("ستُحذف حساباتك ودفاترك وبيانات متجرك ونسختك السحابية نهائياً، وتُمسح "
                                                  "بيانات الحساب من هذا الجهاز. لا يمكن التراجع عن الحذف."),
        this, theme.font(TypeScale::body), theme.onSurface));
    layout->addWidget(wrappedLabel(QStringLiteral("النسخ التي صدّرتها يدوياً خارج التطبيق تبقى تحت تحكمك."), this,
        theme.font(TypeScale::small), theme.hint));

    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(Spacing::xs);
    auto *warning = new QLabel(this);
    warning->setPixmap(tintedIcon(QStringLiteral(":/icons/settings/warning.svg"), theme.error, kFieldIconSize)
                           .pixmap(kFieldIconSize, kFieldIconSize));
    labelRow->addWidget(warning);
    auto *fieldLabel = new QLabel(QStringLiteral("اكتب: ") + kPhrase, this);
    fieldLabel->setFont(theme.font(TypeScale::label, true));
    fieldLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    labelRow->addWidget(fieldLabel, 1);
    layout->addLayout(labelRow);

    m_phrase = new QLineEdit(this);
    m_phrase->setObjectName(QStringLiteral("deletePhrase"));
    m_phrase->setFont(theme.font(TypeScale::body));
    fieldLabel->setBuddy(m_phrase);
    layout->addWidget(m_phrase);

    m_understood = new QCheckBox(QStringLiteral("أفهم أن الحذف نهائي وأوافق على فقدان البيانات."), this);
    m_understood->setObjectName(QStringLiteral("deleteUnderstood"));
    m_understood->setFont(theme.font(TypeScale::body));
    layout->addWidget(m_understood);

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    cancel->setFlat(true);
    m_delete = new QPushButton(QStringLiteral("حذف نهائي"), this);
    m_delete->setObjectName(QStringLiteral("deleteForGood"));
    // The error colours of the theme; disabled, the neutral ground and hint ink of any filled button.
    QIcon deleteIcon = tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.onError, kButtonIconSize);
    deleteIcon.addPixmap(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.hint, kButtonIconSize)
                             .pixmap(QSize(kButtonIconSize, kButtonIconSize)),
        QIcon::Disabled);
    m_delete->setIcon(deleteIcon);
    m_delete->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    m_delete->setStyleSheet(
        QStringLiteral("QPushButton#deleteForGood { background: %1; color: %2; border: none; border-radius: %3px;"
                       " min-height: 48px; padding: 0 18px; font-weight: bold; }"
                       "QPushButton#deleteForGood:disabled { background: %4; color: %5; }"
                       "QPushButton#deleteForGood:focus { border: 2px solid %6; }")
            .arg(theme.error.name(QColor::HexArgb), theme.onError.name(QColor::HexArgb))
            .arg(Radius::button)
            .arg(theme.divider.name(QColor::HexArgb), theme.hint.name(QColor::HexArgb), theme.onSurface.name()));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    setUpFormKeys(this, {m_phrase}, m_delete);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (confirmable())
            accept();
    });
    connect(m_phrase, &QLineEdit::textChanged, this, &DeleteAccountConfirmationDialog::updateButton);
    connect(m_understood, &QCheckBox::toggled, this, &DeleteAccountConfirmationDialog::updateButton);
    updateButton();
    m_phrase->setFocus();
}

bool DeleteAccountConfirmationDialog::confirmable() const
{
    return m_understood->isChecked() && m_phrase->text().trimmed() == kPhrase;
}

void DeleteAccountConfirmationDialog::updateButton()
{
    m_delete->setEnabled(confirmable());
}

QCoro::Task<bool> confirmAccountDeletion(QWidget *parent, const Theme &theme, QString email)
{
    QPointer<QDialog> dialog = new DeleteAccountConfirmationDialog(email, theme, parent);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace varnelo
