#include "models/contact_number.h"

#include "models/phone.h"

#include <QRegularExpression>

namespace varnelo::contact_number {

namespace {

QString asciiDigitsOnly(const QString &typed)
{
    const QString ascii = asciiPhone(typed);
    QString digits;
    for (const QChar c : ascii) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

} // namespace

QString formatDialCode(const QString &typed)
{
    return QLatin1Char('+') + asciiDigitsOnly(typed).left(4);
}

QString formatLocalNumber(const QString &typed)
{
    QString digits = asciiDigitsOnly(typed);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

bool isValidCandidate(const QString &number)
{
    static const QRegularExpression international(QStringLiteral("^\\+[1-9]\\d{6,14}$"));
    if (!international.match(number).hasMatch())
        return false;
    return !number.startsWith(QString::fromUtf16(kSudanDialCode)) || number.size() == 13;
}

QString refusalFor(const QString &dialCode)
{
    if (dialCode == QString::fromUtf16(kSudanDialCode))
        return QStringLiteral("رقم السودان 9 أرقام بعد +249، مثل 912345678");
    return QStringLiteral("راجع مفتاح الدولة ورقم الهاتف.");
}

SplitNumber splitSaved(const QString &saved)
{
    const QString sudan = QString::fromUtf16(kSudanDialCode);
    if (saved.isEmpty() || saved.startsWith(sudan))
        return {sudan, saved.mid(sudan.size())};
    static const QRegularExpression parts(QStringLiteral("^(\\+249|\\+\\d{1,3})(\\d+)$"));
    const QRegularExpressionMatch match = parts.match(saved);
    if (!match.hasMatch())
        return {sudan, QString()};
    return {match.captured(1), match.captured(2)};
}

} // namespace varnelo::contact_number

namespace varnelo {

QString whatsAppHost()
{
    // A message holds what the user wrote: only a development build lets the environment send it
    // elsewhere.
#ifdef VARNELO_ENVIRONMENT_OVERRIDES
    const QString host = qEnvironmentVariable("VARNELO_WHATSAPP_HOST").trimmed();
    if (!host.isEmpty())
        return host;
#endif
    return QStringLiteral("wa.me");
}

QUrl whatsAppMessageUri(const QString &message, const QString &name, const QString &recipient,
    const QString &supportNumber, const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    QString digits = supportNumber;
    digits.remove(QLatin1Char('+'));
    url.setPath(QLatin1Char('/') + digits);
    const QString text = QStringLiteral("مرحباً ") + recipient + QStringLiteral("،\nأنا ") + name.trimmed()
        + QStringLiteral(".\n\n") + message.trimmed();
    // Encoded whole, so that "&", "+" or "#" typed in the message stay in it.
    url.setQuery(QStringLiteral("text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
    return url;
}

} // namespace varnelo
