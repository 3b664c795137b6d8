#include "models/money.h"

#include "models/currency_option.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace varnelo {

namespace {

constexpr QChar kMinusSign(0x2212);
// Makes a negative number read left to right inside Arabic text ("−977", not "977−"): a strong
// left-to-right mark turns the digits after it left to right, and the minus with them.
constexpr QChar kLeftToRightMark(0x200E);
constexpr QChar kArabicThousands(0x066C);
constexpr QChar kArabicDecimal(0x066B);

} // namespace

MinorUnits roundHalfAwayFromZero(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x); // std::round rounds halves away from zero
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<MinorUnits>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<MinorUnits>::min();
    return static_cast<MinorUnits>(r);
}

QString tooLargeText()
{
    return QStringLiteral("الرقم أكبر من المسموح: المبلغ أو مجموع السطر لا يتجاوز %1، والكمية لا تتجاوز %2.")
        .arg(formatMinorNumber(kMaxEnteredAmountMinor), QStringLiteral("1,000,000,000"));
}

MinorUnits lineTotalMinor(double quantity, MinorUnits unitPriceMinor)
{
    return roundHalfAwayFromZero(quantity * static_cast<double>(unitPriceMinor));
}

QString quantityText(double quantity)
{
    if (quantity == 0 || !std::isfinite(quantity))
        return {};
    if (quantity == std::trunc(quantity) && std::abs(quantity) < 1e15)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest);
}

QString formatMinorNumber(MinorUnits minor)
{
    // Work unsigned so that the most negative amount has a magnitude too.
    const std::uint64_t magnitude
        = minor < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
    const std::uint64_t whole = magnitude / 100;
    const auto cents = static_cast<unsigned>(magnitude % 100);

    const QString digits = QString::number(whole);
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    if (minor < 0) {
        text += kLeftToRightMark;
        text += kMinusSign;
    }
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += digits.at(i);
    }
    if (cents != 0) {
        text += QLatin1Char('.');
        text += QLatin1Char(char('0' + cents / 10));
        text += QLatin1Char(char('0' + cents % 10));
    }
    return text;
}

QString asciiDigits(const QString &text)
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

QString formatMinor(MinorUnits minor, const QString &currencyCode)
{
    return formatMinorNumber(minor) + QLatin1Char(' ') + CurrencyOption::byCode(currencyCode).symbol;
}

bool isNumberText(const QString &text)
{
    QString plain = asciiDigits(text);
    plain.replace(kArabicDecimal, QLatin1Char('.'));
    plain.replace(kArabicThousands, QLatin1Char(','));
    plain.replace(kMinusSign, QLatin1Char('-'));
    static const QRegularExpression number(QStringLiteral("^-?[0-9,]*(\\.[0-9]*)?$"));
    return number.match(plain.trimmed()).hasMatch();
}

MinorUnits parseMoneyMinor(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : asciiDigits(text)) {
        if (c == kArabicDecimal)
            kept += QLatin1Char('.');
        else if (c == kMinusSign)
            kept += QLatin1Char('-'); // as formatMinorNumber writes a negative amount
        else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-'))
            kept += c; // "," and "٬" fall out here with every other character
    }

    // A decimal number: optional minus, digits, optional point and digits, at least one digit.
    static const QRegularExpression number(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const auto match = number.match(kept);
    if (!match.hasMatch())
        return 0;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return 0;

    // Decimal arithmetic on the digits keeps 12.345 → 1235 exact, which doubles would not.
    std::uint64_t minor = 0;
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 100 - 100;
    for (const QChar c : whole) {
        minor = minor * 10 + std::uint64_t(c.unicode() - '0');
        if (minor > limit)
            return 0;
    }
    minor *= 100;
    if (fraction.size() >= 1)
        minor += std::uint64_t(fraction.at(0).unicode() - '0') * 10;
    if (fraction.size() >= 2)
        minor += std::uint64_t(fraction.at(1).unicode() - '0');
    if (fraction.size() >= 3 && fraction.at(2) >= QLatin1Char('5'))
        minor += 1;
    if (minor > std::uint64_t(std::numeric_limits<MinorUnits>::max()))
        return 0;
    const auto value = static_cast<MinorUnits>(minor);
    return match.captured(1).isEmpty() ? value : -value;
}

double parseQuantity(const QString &text)
{
    QString cleaned = asciiDigits(text);
    cleaned.remove(QLatin1Char(','));
    cleaned.replace(kArabicDecimal, QLatin1Char('.'));
    cleaned = cleaned.trimmed();
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!number.match(cleaned).hasMatch())
        return 0;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace varnelo
