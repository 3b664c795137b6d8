#include "models/phone.h"

#include "models/money.h"

#include <QRegularExpression>

namespace varnelo {

QString asciiPhone(const QString &text)
{
    return asciiDigits(text);
}

std::optional<QString> customerPhone(const QString &text)
{
    QString phone = asciiPhone(text);
    static const QRegularExpression removed(QStringLiteral("[\\s()\\-.]"));
    phone.remove(removed);
    if (phone.isEmpty())
        return std::nullopt;
    if (phone.startsWith(QLatin1Char('+'))) {
        // kept as it is
    } else if (phone.startsWith(QStringLiteral("00"))) {
        phone = QLatin1Char('+') + phone.mid(2);
    } else {
        static const QRegularExpression leadingZeros(QStringLiteral("^0+"));
        phone = QStringLiteral("+249") + phone.remove(leadingZeros);
    }
    static const QRegularExpression valid(QStringLiteral("^\\+[1-9]\\d{6,14}$"));
    if (!valid.match(phone).hasMatch())
        return std::nullopt;
    return phone;
}

QString editableAmountText(qint64 minor)
{
    // The figure as shown, with a plain minus a field can take back.
    return formatMinorNumber(minor).remove(QChar(0x200E)).replace(QChar(0x2212), QLatin1Char('-'));
}

} // namespace varnelo
