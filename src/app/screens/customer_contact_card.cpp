/*
 * Shows a customer's phone and notes, and turns a stored phone number into a link for the system
 * to open. The card only reports clicks through its signals; opening the link is left to
 * openPhoneLink, which takes the customer and the screen's context. Failures it detects, from a
 * missing customer to a link that will not open, end in the same message.
 */
#include "screens/customer_contact_card.h"

#include "models/phone.h"
#include "platform/url_launcher.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace varnelo {

namespace {

// One sentence for both causes, an unusable number and no app for the link, so the user is told to
// check both.
const QString kPhoneFailed = QStringLiteral("راجع رقم العميل وتوفر تطبيق لفتح الرابط.");

} // namespace

CustomerContactCard::CustomerContactCard(const CustomerRecord &customer, const Theme &theme, QWidget *parent)
    : QFrame(parent)
{
    setStyleSheet(
        QStringLiteral("QFrame { background: %1; border-radius: %2px; }").arg(theme.card.name()).arg(Radius::tile));
    auto *box = new QVBoxLayout(this);
    // The buttons exist only with a phone, so a card with notes alone never emits callRequested or
    // whatsAppRequested.
    if (!customer.phone.isEmpty()) {
        auto *row = new QHBoxLayout;
        auto *phone = new QLabel(customer.phone, this);
        // In a right to left line a leading plus sign could be drawn at the wrong end of the
        // number.
        phone->setLayoutDirection(Qt::LeftToRight);
        phone->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(theme.primaryInk.name()));
        row->addWidget(phone, 1);
        auto *callButton = new QToolButton(this);
        callButton->setToolTip(QStringLiteral("اتصال"));
        callButton->setIcon(tintedIcon(QStringLiteral(":/icons/form/phone.svg"), theme.primary));
        callButton->setIconSize(QSize(22, 22));
        auto *whatsapp = new QToolButton(this);
        whatsapp->setToolTip(QStringLiteral("مراسلة عبر واتساب"));
        whatsapp->setIcon(tintedIcon(QStringLiteral(":/icons/social/whatsapp.svg"), theme.chatLink));
        whatsapp->setIconSize(QSize(22, 22));
        QColor chatTint = theme.chatLink;
        // 0x1A is 26 of 255, about a tenth, which leaves a faint tint behind the icon.
        chatTint.setAlpha(0x1A);
        whatsapp->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: 6px;")
                                    .arg(chatTint.name(QColor::HexArgb))
                                    .arg(Radius::control));
        row->addWidget(callButton);
        row->addWidget(whatsapp);
        connect(callButton, &QToolButton::clicked, this, &CustomerContactCard::callRequested);
        connect(whatsapp, &QToolButton::clicked, this, &CustomerContactCard::whatsAppRequested);
        box->addLayout(row);
    }
    if (!customer.notes.isEmpty()) {
        auto *notes = new QLabel(customer.notes, this);
        notes->setWordWrap(true);
        notes->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
        box->addWidget(notes);
    }
}

bool CustomerContactCard::hasContact(const CustomerRecord &customer)
{
    // Meant to be asked before a card is made: with both fields empty the constructor would leave
    // a frame with nothing in it.
    return !customer.phone.isEmpty() || !customer.notes.isEmpty();
}

void openPhoneLink(const ScreenContext &context, const std::optional<CustomerRecord> &customer, PhoneLink link)
{
    // No customer and a phone that customerPhone cannot use both come out as nullopt and share the
    // exit below.
    const auto number = customer ? customerPhone(customer->phone) : std::nullopt;
    if (!number) {
        context.messages.showMessage(kPhoneFailed);
        return;
    }
    // The chat link drops the number's first character and the dialler link keeps it: "+123" gives
    // the path "123" but "tel:+123".
    const QUrl url = link == PhoneLink::WhatsApp
        ? QUrl(QStringLiteral("https://%1/%2").arg(whatsAppHost(), number->mid(1)))
        : QUrl(QStringLiteral("tel:") + *number);
    // An invalid link is not handed to the launcher; either failure shows the message.
    if (!url.isValid() || !context.launcher.open(url))
        context.messages.showMessage(kPhoneFailed);
}

} // namespace varnelo
