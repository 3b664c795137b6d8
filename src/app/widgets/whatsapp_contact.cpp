/*
 * Builds a form with a name and a message, turns them into one WhatsApp link and hands that link
 * to an open action supplied by the owner. A press on the button runs sendFromButton(), which
 * awaits send(); that checks both fields, builds the link, shows the form as busy, waits for the
 * open action and then restores the button. The busy flag is shared by the sending and theming
 * code: it turns a second send away and decides whether the button carries its icon. The owner can
 * also call send() directly and then receives the open action's exception, which the button path
 * swallows.
 */
#include "widgets/whatsapp_contact.h"

#include "models/contact_number.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

const QString kExplanation = QStringLiteral("اكتب اسمك ورسالتك هنا. سيفتح واتساب بالرسالة جاهزة، وتضغط إرسال هناك.");
const QString kNameLabel = QStringLiteral("الاسم");
const QString kNameRequired = QStringLiteral("اكتب اسمك أولاً");
const QString kMessageLabel = QStringLiteral("الرسالة");
const QString kMessageHint = QStringLiteral("عندك سؤال أو اقتراح؟ اكتب لنا هنا");
const QString kMessageRequired = QStringLiteral("اكتب رسالتك أولاً");
const QString kSend = QStringLiteral("أكمل على واتساب");
const QString kWhatsAppOnly = QStringLiteral("واتساب فقط");
constexpr int kLogoSize = 26;

} // namespace

WhatsAppMessageForm::WhatsAppMessageForm(
    QString recipient, QString title, QString supportNumber, OpenLink open, const Theme &theme, QWidget *parent)
    : QWidget(parent), m_recipient(std::move(recipient)), m_supportNumber(std::move(supportNumber)),
      m_open(std::move(open))
{
    // applyTheme() selects the form by this object name, so the two must change together.
    // WA_StyledBackground is needed because a plain QWidget subclass does not paint a style sheet
    // background by itself.
    setObjectName(QStringLiteral("whatsAppMessageForm"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::s);
    auto *header = new QHBoxLayout;
    m_logo = new QLabel(this);
    m_title = new QLabel(title, this);
    header->addWidget(m_logo);
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    m_text = new QLabel(kExplanation, this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("senderName"));
    m_name->setPlaceholderText(kNameLabel);
    m_name->setAccessibleName(kNameLabel);
    m_name->setMaxLength(kNameLength);
    m_name->addAction(tintedIcon(QStringLiteral(":/icons/form/person.svg"), theme.hint), QLineEdit::LeadingPosition);
    layout->addWidget(m_name);
    m_nameError = addFieldError(layout, theme, QStringLiteral("senderNameError"));

    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setPlaceholderText(kMessageHint);
    m_message->setAccessibleName(kMessageLabel);
    // Tab moves on to the next control instead of putting a tab character into the message.
    m_message->setTabChangesFocus(true);
    const int line = m_message->fontMetrics().lineSpacing();
    // The field stays between three and six text lines high, plus 20 pixels: with a line spacing
    // of 16 that is 68 to 116.
    m_message->setMinimumHeight(line * 3 + 20);
    m_message->setMaximumHeight(line * 6 + 20);
    layout->addWidget(m_message);
    m_messageError = addFieldError(layout, theme, QStringLiteral("messageError"));
    // At most 1200 characters: what is pasted beyond is cut as it arrives.
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_message->toPlainText();
        // setPlainText() emits textChanged again, so this handler runs once more inside itself;
        // that inner run finds exactly 1200 and does not cut again. Replacing the text puts the
        // cursor at the start, hence the move to the end.
        if (text.size() > kMessageLength) {
            m_message->setPlainText(text.left(kMessageLength));
            m_message->moveCursor(QTextCursor::End);
        }
        setFieldError(m_messageError, QString());
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { setFieldError(m_nameError, QString()); });
    // Enter in the name goes on to the message and does not send. qOverload picks the setFocus()
    // without arguments, which is the slot.
    connect(m_name, &QLineEdit::returnPressed, m_message, qOverload<>(&QWidget::setFocus));

    m_send = new QPushButton(kSend, this);
    m_send->setObjectName(QStringLiteral("filled"));
    m_progress = new BusyIndicator(18, m_send);
    m_progress->hide();
    // The spinner sits in a layout inside the button, so it stays centred where the text was once
    // setBusy() clears it.
    auto *inside = new QHBoxLayout(m_send);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_progress, 0, Qt::AlignCenter);
    layout->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, &WhatsAppMessageForm::sendFromButton);

    m_numberLine = new QLabel(m_supportNumber + QStringLiteral(" • ") + kWhatsAppOnly, this);
    // Set explicitly so that number, bullet and Arabic words keep this order in a right-to-left
    // interface.
    m_numberLine->setLayoutDirection(Qt::LeftToRight);
    m_numberLine->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_numberLine);
    applyTheme(theme);
}

// Can run again at any time, also during a send: the icon is stored in m_openIcon for setBusy() to
// put back later, and is shown now only when the form is not busy.
void WhatsAppMessageForm::applyTheme(const Theme &theme)
{
    setStyleSheet(
        QStringLiteral("QWidget#whatsAppMessageForm { background: %1; border-radius: %2px; }"
                       "QPlainTextEdit { background: %3; border: none; border-radius: %4px; padding: 6px 10px; }")
            .arg(theme.card.name())
            .arg(Radius::card)
            .arg(theme.input.name())
            .arg(Radius::button));
    m_logo->setPixmap(tintedIcon(QStringLiteral(":/icons/social/whatsapp.svg"), theme.primary, kLogoSize * 2)
                          .pixmap(kLogoSize, kLogoSize));
    m_title->setFont(theme.font(TypeScale::heading, true));
    m_text->setFont(theme.font(TypeScale::body));
    m_numberLine->setFont(theme.font(TypeScale::small));
    m_numberLine->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_openIcon = tintedIcon(QStringLiteral(":/icons/notifications/arrow_outward.svg"), theme.onPrimary);
    m_send->setIcon(m_busy ? QIcon() : m_openIcon);
    m_progress->setColor(theme.onPrimary);
}

QString WhatsAppMessageForm::nameError() const
{
    // isHidden() tells whether the label itself was hidden, so the answer holds even while the
    // whole form is not on screen, where isVisible() would be false.
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}

QString WhatsAppMessageForm::messageError() const
{
    return m_messageError->isHidden() ? QString() : m_messageError->text();
}

// Both fields are checked before returning, so both errors can show at once, while the focus goes
// to the first one missing. Text of spaces alone counts as empty; the trimming serves this check
// and does not change the fields.
bool WhatsAppMessageForm::validate()
{
    const bool named = !m_name->text().trimmed().isEmpty();
    const bool written = !m_message->toPlainText().trimmed().isEmpty();
    setFieldError(m_nameError, named ? QString() : kNameRequired);
    setFieldError(m_messageError, written ? QString() : kMessageRequired);
    if (!named)
        m_name->setFocus();
    else if (!written)
        m_message->setFocus();
    return named && written;
}

void WhatsAppMessageForm::setBusy(bool busy)
{
    m_busy = busy;
    m_send->setEnabled(!busy);
    m_send->setText(busy ? QString() : kSend);
    // Only the spinner while busy; the open icon comes back after.
    m_send->setIcon(busy ? QIcon() : m_openIcon);
    m_progress->setVisible(busy);
}

QCoro::Task<> WhatsAppMessageForm::sendFromButton()
{
    try {
        auto sending = send();
        co_await std::move(sending);
    } catch (const std::exception &) {
        // Said by the open action's owner.
    }
}

QCoro::Task<> WhatsAppMessageForm::send()
{
    // Busy is tested first, so a repeated call neither redraws the errors nor moves the focus.
    if (m_busy || !validate())
        co_return;
    // Built before the first suspension: edits made while the link is opening do not change what
    // is sent.
    const QUrl link
        = whatsAppMessageUri(m_message->toPlainText(), m_name->text(), m_recipient, m_supportNumber, whatsAppHost());
    // The form can be destroyed while the open action is awaited, so after that wait its members
    // are reached only through this pointer.
    QPointer<WhatsAppMessageForm> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto opening = m_open(link);
        co_await std::move(opening);
    } catch (...) {
        // Kept instead of thrown on at once, so that the button is restored on success and failure
        // alike before the caller sees the error.
        failure = std::current_exception();
    }
    if (self)
        setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace varnelo
