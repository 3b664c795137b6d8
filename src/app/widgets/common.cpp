#include "widgets/common.h"

#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace varnelo {

namespace {
constexpr int kCircle = 76;
constexpr int kEmptyIcon = 34;
constexpr int kPill = 42;
constexpr int kPillRadius = 14;
constexpr int kPillIcon = 20;

// Accepts everything; only turns it upper case, keeping the cursor where it was.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

EmptyState::EmptyState(QString iconResource, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), m_icon(std::move(iconResource)), m_circle(new QLabel(this)), m_title(new QLabel(title, this)),
      m_message(new QLabel(message, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_circle->setFixedSize(kCircle, kCircle);
    m_circle->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_circle, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    for (QLabel *label : {m_title, m_message}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
}

void EmptyState::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::applyTheme(const Theme &theme)
{
    QColor soft = theme.primary;
    soft.setAlphaF(0.10);
    m_circle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(soft.name(QColor::HexArgb)).arg(kCircle / 2));
    m_circle->setPixmap(tintedIcon(m_icon, theme.primary, kEmptyIcon * 2).pixmap(kEmptyIcon, kEmptyIcon));
    m_title->setFont(theme.font(TypeScale::headline, true));
    m_message->setFont(theme.font(TypeScale::body));
    m_message->setStyleSheet(QStringLiteral("color: %1; line-height: 145%;").arg(theme.hint.name(QColor::HexArgb)));
}

SectionLabel::SectionLabel(const QString &text, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(text, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    if (trailing)
        layout->addWidget(trailing);
}

void SectionLabel::applyTheme(const Theme &theme)
{
    m_text->setFont(theme.font(TypeScale::heading, true));
}

IconPill::IconPill(QString iconResource, QColor color, QWidget *parent)
    : QWidget(parent), m_icon(std::move(iconResource)), m_color(std::move(color))
{
    setFixedSize(kPill, kPill);
}

void IconPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor soft = m_color;
    soft.setAlphaF(0.11);
    painter.setPen(Qt::NoPen);
    painter.setBrush(soft);
    painter.drawRoundedRect(rect(), kPillRadius, kPillRadius);
    const QPixmap icon = tintedIcon(m_icon, m_color, kPillIcon * 2).pixmap(kPillIcon, kPillIcon);
    painter.drawPixmap((width() - kPillIcon) / 2, (height() - kPillIcon) / 2, icon);
}

void styleCapsuleButton(QPushButton *button, const Theme &theme)
{
    button->setObjectName(QStringLiteral("capsule"));
    button->setFont(theme.font(TypeScale::label, true));
    button->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/add.svg"), theme.onPrimary));
    button->setStyleSheet(
        QStringLiteral("QPushButton#capsule { color: %1; border: none; border-radius: %4px; padding: 8px 16px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3); }")
            .arg(theme.onPrimary.name(), theme.primary.lighter(125).name(), theme.primary.name())
            .arg(Radius::tile));
}

QPushButton *tonalButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("tonal", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

void styleOutlinedButton(QPushButton *button, const Theme &theme)
{
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; padding: 8px 12px;"
                                         " color: %3; background: transparent; }"
                                         "QPushButton:focus { border: 1.5px solid %3; }"
                                         "QPushButton:disabled { color: %4; }")
                              .arg(theme.divider.name(QColor::HexArgb))
                              .arg(Radius::control)
                              .arg(theme.primaryInk.name(), theme.hint.name(QColor::HexArgb)));
}

bool activatesItem(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && event->modifiers() == Qt::NoModifier;
}

QString phoneLineText(const QString &phone)
{
    return phone.isEmpty() ? QStringLiteral("لا يوجد رقم هاتف") : phone;
}

void upperCaseAsTyped(QLineEdit *field)
{
    field->setValidator(new UpperCaseValidator(field));
}

QLabel *addFieldLabel(QVBoxLayout *layout, const Theme &theme, const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(theme.font(TypeScale::small));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    layout->addWidget(label);
    return label;
}

QLabel *addFieldError(QVBoxLayout *layout, const Theme &theme, const QString &objectName)
{
    auto *error = new QLabel;
    error->setObjectName(objectName);
    error->setFont(theme.font(TypeScale::small));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);
    return error;
}

void setFieldError(QLabel *error, const QString &message)
{
    error->setText(message);
    error->setVisible(!message.isEmpty());
}

QPushButton *addDialogButtons(QDialog *dialog, QVBoxLayout *layout, const QString &action, const QString &dismiss)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    layout->addSpacing(Spacing::xs);
    auto *cancel = new QPushButton(dismiss, dialog);
    cancel->setFlat(true);
    auto *main = new QPushButton(action, dialog);
    main->setObjectName(QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(main);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return main;
}

} // namespace varnelo
