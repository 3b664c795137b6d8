#include "models/phone.h"

#include "models/money.h"

#include <QRegularExpression>

namespace varnelo {

QString asciiPhone(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return out;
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
    if (minor % 100 == 0)
        return formatMinorNumber(minor).remove(QChar(0x200E)).replace(QChar(0x2212), QLatin1Char('-'));
    const qint64 magnitude = minor < 0 ? -minor : minor;
    return QStringLiteral("%1%2.%3")
        .arg(minor < 0 ? QStringLiteral("-") : QString())
        .arg(formatMinorNumber(magnitude / 100 * 100))
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace varnelo
