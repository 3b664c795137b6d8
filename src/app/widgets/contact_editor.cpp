#include "widgets/contact_editor.h"

#include "app_state/profile_backend.h"
#include "models/contact_number.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "widgets/busy_indicator.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

const QString kTitle = QStringLiteral("رقم واتساب");
const QString kDialogTitle = QStringLiteral("أضف رقم واتساب");
const QString kIntro = QStringLiteral("رقمك اختياري، ويساعد فريق فارنيلو على التواصل معك للدعم والعروض.");
const QString kCountry = QStringLiteral("الدولة");
const QString kSudan = QStringLiteral("السودان");
const QString kNumberHint = QStringLiteral("9XXXXXXXX");
const QString kTypingHint = QStringLiteral("اكتب رقمك مباشرة بدون الصفر في البداية؛ سنحذفه تلقائياً إن كتبته.");
const QString kFooter = QStringLiteral(
    "يظهر رقمك وبريدك لفريق فارنيلو للتواصل معك بالعروض والتحديثات. يمكنك حذفه متى شئت من ملفك الشخصي.");
const QString kDoNotAsk = QStringLiteral("لا تُظهر هذا مرة أخرى");
const QString kSaveFailed = QStringLiteral("تعذر الحفظ. تحقق من الاتصال وأعد المحاولة.");
const QString kSavedMessage = QStringLiteral("حُفظ رقم واتساب");
const QString kRemovedMessage = QStringLiteral("حُذف رقم واتساب");
constexpr int kLogoSize = 22;
constexpr int kDialogWidth = 440;

std::optional<QString> savedNumberOf(const QVariantMap &profile)
{
    const QString number = profile.value(QStringLiteral("whatsapp")).toString();
    if (number.isEmpty())
        return std::nullopt;
    return number;
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A field that keeps only what its formatter makes of every edit, the caret at its end.
void formatAsTyped(QLineEdit *field, QString (*format)(const QString &))
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field, format](const QString &text) {
        const QString kept = format(text);
        if (kept != text)
            field->setText(kept);
        field->setCursorPosition(int(field->text().size()));
    });
}

// Esc and the window's close button in the daily dialog are its "لاحقاً"; while a save runs
// they do nothing.
class EscapeMeansLater : public QObject {
public:
    EscapeMeansLater(QDialog *dialog, ContactEditor *editor) : QObject(dialog), m_editor(editor) { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() & ~Qt::KeypadModifier)
                return false;
        } else if (event->type() != QEvent::Close || !event->spontaneous()) {
            return false;
        }
        event->ignore();
        if (m_editor && !m_editor->busy())
            m_editor->later();
        return true;
    }

private:
    QPointer<ContactEditor> m_editor;
};

} // namespace

ContactEditor::ContactEditor(
    const QVariantMap &profile, bool dialog, SaveContact save, const Theme &theme, QWidget *parent)
    : QWidget(parent), m_dialog(dialog), m_saveContact(std::move(save)), m_saved(savedNumberOf(profile)),
      m_editing(dialog || !m_saved), m_theme(theme)
{
    setObjectName(dialog ? QStringLiteral("contactEditorDialog") : QStringLiteral("contactCard"));
    setAttribute(Qt::WA_StyledBackground, !dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialog ? QMargins() : QMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l));
    layout->setSpacing(Spacing::s);

    m_logo = new QLabel(this);
    if (!dialog) {
        auto *header = new QHBoxLayout;
        header->setSpacing(Spacing::s);
        header->addWidget(m_logo);
        m_title = new QLabel(kTitle, this);
        header->addWidget(m_title, 1);
        m_edit = new QToolButton(this);
        m_edit->setObjectName(QStringLiteral("editNumber"));
        m_edit->setToolTip(QStringLiteral("تعديل الرقم"));
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("deleteNumber"));
        m_delete->setToolTip(QStringLiteral("حذف الرقم"));
        header->addWidget(m_edit);
        header->addWidget(m_delete);
        layout->addLayout(header);
        m_savedLabel = new QLabel(this);
        m_savedLabel->setObjectName(QStringLiteral("savedNumber"));
        m_savedLabel->setLayoutDirection(Qt::LeftToRight);
        m_savedLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_savedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_savedLabel);
        connect(m_edit, &QToolButton::clicked, this, [this] { setEditing(true); });
        connect(m_delete, &QToolButton::clicked, this, &ContactEditor::removeNumber);
    } else {
        m_logo->hide();
        m_intro = wrapped(kIntro, this);
        layout->addWidget(m_intro);
    }

    // The two fields read left to right: the dial code, then the number.
    const contact_number::SplitNumber split = contact_number::splitSaved(m_saved.value_or(QString()));
    m_fields = new QWidget(this);
    m_fields->setLayoutDirection(Qt::LeftToRight);
    auto *fields = new QHBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Spacing::s);
    auto *codeColumn = new QVBoxLayout;
    codeColumn->setSpacing(Spacing::xs);
    m_dialCodeLabel = new QLabel(kCountry, m_fields);
    m_dialCodeLabel->setLayoutDirection(Qt::RightToLeft);
    m_dialCodeLabel->setAlignment(Qt::AlignCenter);
    codeColumn->addWidget(m_dialCodeLabel);
    m_dialCode = new QLineEdit(split.dialCode, m_fields);
    m_dialCode->setObjectName(QStringLiteral("dialCode"));
    m_dialCode->setFixedWidth(kDialCodeWidth);
    m_dialCode->setAlignment(Qt::AlignCenter);
    m_dialCode->setAccessibleName(kCountry);
    m_dialCode->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    codeColumn->addWidget(m_dialCode);
    m_sudan = new QLabel(kSudan, m_fields);
    m_sudan->setAlignment(Qt::AlignCenter);
    codeColumn->addWidget(m_sudan);
    fields->addLayout(codeColumn);
    fields->setAlignment(codeColumn, Qt::AlignTop);
    auto *numberColumn = new QVBoxLayout;
    numberColumn->setSpacing(Spacing::xs);
    m_numberLabel = new QLabel(kTitle, m_fields);
    m_numberLabel->setLayoutDirection(Qt::RightToLeft);
    m_numberLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    numberColumn->addWidget(m_numberLabel);
    m_number = new QLineEdit(split.localNumber, m_fields);
    m_number->setObjectName(QStringLiteral("localNumber"));
    m_number->setPlaceholderText(kNumberHint);
    m_number->setAccessibleName(kTitle);
    m_number->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    numberColumn->addWidget(m_number);
    fields->addLayout(numberColumn, 1);
    fields->setAlignment(numberColumn, Qt::AlignTop);
    layout->addWidget(m_fields);
    formatAsTyped(m_dialCode, &contact_number::formatDialCode);
    formatAsTyped(m_number, &contact_number::formatLocalNumber);
    connect(m_dialCode, &QLineEdit::textChanged, this, [this] {
        m_sudan->setVisible(m_editing && m_dialCode->text() == QString::fromUtf16(contact_number::kSudanDialCode));
        setError(QString());
    });
    connect(m_number, &QLineEdit::textChanged, this, [this] { setError(QString()); });

    m_hint = wrapped(kTypingHint, this);
    layout->addWidget(m_hint);
    m_error = wrapped(QString(), this);
    m_error->setObjectName(QStringLiteral("contactError"));
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::s);
    if (dialog) {
        m_footer = wrapped(kFooter, this);
        layout->addWidget(m_footer);
        m_doNotAsk = new QCheckBox(kDoNotAsk, this);
        m_doNotAsk->setObjectName(QStringLiteral("doNotAskAgain"));
        layout->addWidget(m_doNotAsk);
        buttons->addStretch();
        m_later = new QPushButton(QStringLiteral("لاحقاً"), this);
        m_later->setObjectName(QStringLiteral("later"));
        m_later->setFlat(true);
        m_submit = new QPushButton(QStringLiteral("تم"), this);
        m_submit->setObjectName(QStringLiteral("filled"));
        m_progress = new BusyIndicator(18, m_submit);
        m_progress->hide();
        auto *inside = new QHBoxLayout(m_submit);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(m_progress, 0, Qt::AlignCenter);
        buttons->addWidget(m_later);
        buttons->addWidget(m_submit);
        layout->addLayout(buttons);
        connect(m_later, &QPushButton::clicked, this, &ContactEditor::later);
    } else {
        m_submit = new QPushButton(QStringLiteral("حفظ الرقم"), this);
        m_submit->setObjectName(QStringLiteral("filled"));
        m_cancel = new QPushButton(QStringLiteral("إلغاء"), this);
        m_cancel->setFlat(true);
        buttons->addWidget(m_submit);
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        m_footer = wrapped(kFooter, this);
        layout->addWidget(m_footer);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            setEditing(false);
            setError(QString());
        });
        // Enter in the number field saves; outside a dialog no default button does it.
        connect(m_number, &QLineEdit::returnPressed, this, &ContactEditor::submit);
    }
    connect(m_submit, &QPushButton::clicked, this, &ContactEditor::submit);

    setEditing(m_editing);
    applyTheme(theme);
}

void ContactEditor::applyTheme(const Theme &theme)
{
    m_theme = theme;
    m_logo->setPixmap(tintedIcon(QStringLiteral(":/icons/social/whatsapp.svg"), theme.chatLink, kLogoSize * 2)
                          .pixmap(kLogoSize, kLogoSize));
    if (m_title)
        m_title->setFont(theme.font(TypeScale::heading, true));
    if (m_savedLabel) {
        QFont number = theme.font(TypeScale::headline, true);
        number.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        m_savedLabel->setFont(number);
        m_savedLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.savedWhatsApp.name()));
    }
    if (m_edit) {
        m_edit->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/edit.svg"), theme.onSurface));
        m_delete->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
    }
    if (!m_dialog)
        setStyleSheet(QStringLiteral("QWidget#contactCard { background: %1; border-radius: %2px; }")
                          .arg(theme.card.name())
                          .arg(Radius::card));
    for (QLabel *label : {m_dialCodeLabel, m_numberLabel, m_hint}) {
        label->setFont(theme.font(TypeScale::small));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    }
    m_footer->setFont(theme.font(TypeScale::small));
    m_footer->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_sudan->setFont(theme.font(TypeScale::caption, true));
    m_sudan->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryInk.name()));
    m_dialCode->setFont(theme.font(TypeScale::body, true));
    m_number->setFont(theme.font(TypeScale::body));
    m_error->setFont(theme.font(TypeScale::small));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    if (m_intro)
        m_intro->setFont(theme.font(TypeScale::body));
    if (m_progress)
        m_progress->setColor(theme.onPrimary);
    if (!m_dialog)
        m_submit->setIcon(tintedIcon(QStringLiteral(":/icons/settings/check.svg"), theme.onPrimary));
}

QString ContactEditor::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void ContactEditor::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

void ContactEditor::setEditing(bool editing)
{
    m_editing = editing;
    m_fields->setVisible(editing);
    m_hint->setVisible(editing);
    m_submit->setVisible(editing);
    m_sudan->setVisible(editing && m_dialCode->text() == QString::fromUtf16(contact_number::kSudanDialCode));
    if (m_cancel)
        m_cancel->setVisible(editing && m_saved);
    showSaved();
}

void ContactEditor::showSaved()
{
    if (!m_savedLabel)
        return;
    const bool shown = !m_editing && m_saved;
    m_savedLabel->setText(m_saved.value_or(QString()));
    m_savedLabel->setVisible(shown);
    m_edit->setVisible(shown);
    m_delete->setVisible(shown);
}

void ContactEditor::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_dialCode, m_number, m_submit, m_later, m_cancel, m_edit, m_delete, m_doNotAsk}) {
        if (control)
            control->setEnabled(!busy);
    }
    if (m_progress) {
        m_progress->setVisible(busy);
        m_submit->setText(busy ? QString() : QStringLiteral("تم"));
    }
}

QCoro::Task<> ContactEditor::submit()
{
    if (m_busy)
        co_return;
    const QString candidate = m_dialCode->text() + m_number->text();
    if (!contact_number::isValidCandidate(candidate)) {
        setError(contact_number::refusalFor(m_dialCode->text()));
        co_return;
    }
    auto saving = save(candidate, false);
    co_await std::move(saving);
}

QCoro::Task<> ContactEditor::later()
{
    if (m_busy)
        co_return;
    if (!m_doNotAsk || !m_doNotAsk->isChecked()) {
        Q_EMIT closeRequested();
        co_return;
    }
    auto saving = save(std::nullopt, true);
    co_await std::move(saving);
}

QCoro::Task<> ContactEditor::removeNumber()
{
    if (m_busy)
        co_return;
    auto saving = save(std::nullopt, false);
    co_await std::move(saving);
}

QCoro::Task<> ContactEditor::save(std::optional<QString> phone, bool skip)
{
    QPointer<ContactEditor> self(this);
    setBusy(true);
    setError(QString());
    bool done = false;
    try {
        auto saving = m_saveContact(phone, skip);
        co_await std::move(saving);
        done = true;
    } catch (const std::exception &) {
        // Said below, in the editor's own words.
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!done) {
        setError(kSaveFailed);
        co_return;
    }
    if (m_dialog) {
        Q_EMIT closeRequested();
        co_return;
    }
    m_saved = phone;
    if (!phone)
        m_number->clear();
    setEditing(!phone);
    Q_EMIT saved(phone ? kSavedMessage : kRemovedMessage);
}

ContactEditor::SaveContact saveContactThrough(ProfileBackend *backend)
{
    return [backend](std::optional<QString> phone, bool skip) -> QCoro::Task<> {
        auto saving = backend->saveMyContact(phone, skip);
        co_await std::move(saving);
    };
}

QCoro::Task<> showContactEditorDialog(
    QWidget *parent, const Theme &theme, QVariantMap profile, ContactEditor::SaveContact save)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, kDialogTitle, kDialogWidth, layout);
    dialog->setObjectName(QStringLiteral("contactDialog"));
    auto *icon = new QLabel(dialog);
    icon->setPixmap(tintedIcon(QStringLiteral(":/icons/social/whatsapp.svg"), theme.chatLink, 64).pixmap(32, 32));
    layout->insertWidget(0, icon, 0, Qt::AlignHCenter);
    auto *editor = new ContactEditor(profile, true, std::move(save), theme, dialog);
    layout->addWidget(editor);
    QObject::connect(editor, &ContactEditor::closeRequested, dialog, &QDialog::accept);
    // Enter in the dial code moves to the number, in the number it submits; "لاحقاً" is the escape.
    setUpFormKeys(dialog, {editor->dialCodeField(), editor->numberField()}, editor->submitButton());
    dialog->installEventFilter(new EscapeMeansLater(dialog, editor));
    editor->numberField()->setFocus();
    auto waiting = awaitDialog(dialog);
    co_await std::move(waiting);
    if (dialog)
        dialog->deleteLater();
}

} // namespace varnelo
