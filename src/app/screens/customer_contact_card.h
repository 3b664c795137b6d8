#pragma once

#include "models/contact_number.h"
#include "models/records.h"

#include <QFrame>

#include <optional>

namespace varnelo {

struct ScreenContext;
struct Theme;

// The customer's contact at the top of the account: the phone (left to right) with call and
// WhatsApp, then the notes. Only for a customer with a phone or notes.
class CustomerContactCard : public QFrame {
    Q_OBJECT
public:
    CustomerContactCard(const CustomerRecord &customer, const Theme &theme, QWidget *parent = nullptr);

    static bool hasContact(const CustomerRecord &customer);

Q_SIGNALS:
    void callRequested();
    void whatsAppRequested();
};

// Opens the customer's number in the dialler, or their chat on WhatsApp; says so when it cannot.
enum class PhoneLink { Call, WhatsApp };
void openPhoneLink(const ScreenContext &context, const std::optional<CustomerRecord> &customer, PhoneLink link);

} // namespace varnelo
