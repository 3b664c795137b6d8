#pragma once

#include <QString>
#include <QUrl>

namespace varnelo {

// The user's own WhatsApp number as the contact editor takes it: a dial code ("+249") and the
// local number after it. Numbers without a known country are Sudanese.
namespace contact_number {

inline constexpr const char16_t *kSudanDialCode = u"+249";

// What the dial-code field keeps of any edit: "+" and at most four ASCII digits (Arabic-Indic
// digits read as the digits they are).
QString formatDialCode(const QString &typed);
// What the number field keeps: ASCII digits without leading zeros.
QString formatLocalNumber(const QString &typed);

// An international number, and a Sudanese one of 13 characters.
bool isValidCandidate(const QString &number);
// The refusal of a number that is not valid, by the dial code typed.
QString refusalFor(const QString &dialCode);

struct SplitNumber {
    QString dialCode;
    QString localNumber;
};
// A saved number opened for editing: "+249912345678" → "+249", "912345678".
SplitNumber splitSaved(const QString &saved);

} // namespace contact_number

// The host of WhatsApp's click-to-chat links (in a development build VARNELO_WHATSAPP_HOST stands
// in for it in tests).
QString whatsAppHost();

// WhatsApp's click-to-chat link to `supportNumber` (international form) on `host`, with the
// greeting to `recipient` signed by `name` and followed by `message`.
QUrl whatsAppMessageUri(const QString &message, const QString &name, const QString &recipient,
    const QString &supportNumber, const QString &host = QStringLiteral("wa.me"));

} // namespace varnelo
