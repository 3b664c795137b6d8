/*
 * Turns the text values of the settings table into a print profile, a currency list and a default
 * currency. The functions keep no state and report no errors: a missing or unreadable value gives
 * an empty, absent or default result.
 */
#include "app_state/stored_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace varnelo {

namespace {
constexpr int kStoreDescriptionLimit = 50;
} // namespace

QString firstCodePoints(const QString &text, int limit)
{
    qsizetype end = 0;
    // A surrogate pair advances two units but counts once: a letter, an emoji and a letter with
    // limit 2 give the first 3 units. A high surrogate at the very end advances one, so `end`
    // never passes the text's size.
    for (int count = 0; end < text.size() && count < limit; ++count)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

StorePrintProfile storePrintProfileFrom(const QMap<QString, QString> &settings)
{
    StorePrintProfile profile;
    // An older store name is folded into the description.
    const QString name = settings.value(QStringLiteral("store_name")).trimmed();
    QString description = settings.value(QStringLiteral("store_description")).trimmed();
    // Name "Shop" with description "Tools" gives "Shop، Tools"; "Shop Tools" already starts with
    // the name and stays as it is.
    if (!name.isEmpty()) {
        if (description.isEmpty())
            description = name;
        else if (!description.startsWith(name))
            description = name + QStringLiteral("، ") + description;
    }
    // Cut after the folding, so the name counts towards the limit.
    profile.description = firstCodePoints(description, kStoreDescriptionLimit);
    profile.phone = settings.value(QStringLiteral("store_phone"));
    profile.country = settings.value(QStringLiteral("store_country"));
    const QString logo = settings.value(QStringLiteral("store_logo_base64"));
    if (!logo.isEmpty()) {
        // A character outside base64 fails the whole decoding, which leaves the logo unset rather
        // than partly decoded.
        const auto decoded = QByteArray::fromBase64Encoding(logo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            profile.logo = *decoded;
    }
    return profile;
}

QList<CurrencyOption> customCurrenciesFrom(const QMap<QString, QString> &settings)
{
    QList<CurrencyOption> currencies;
    const QJsonDocument doc = QJsonDocument::fromJson(settings.value(QStringLiteral("custom_currencies")).toUtf8());
    // A missing setting ends here too, since empty text parses to a null document.
    if (!doc.isArray())
        return {};
    for (const auto &item : doc.array()) {
        const QJsonObject object = item.toObject();
        // One entry that is no object or lacks a text code drops the whole list, including entries
        // already read. Other fields fall back to empty text or 0.
        if (!item.isObject() || !object.value(QStringLiteral("code")).isString())
            return {};
        currencies.append(
            {object.value(QStringLiteral("code")).toString(), object.value(QStringLiteral("name")).toString(),
                object.value(QStringLiteral("symbol")).toString(), object.value(QStringLiteral("decimals")).toInt(0)});
    }
    return currencies;
}

QString defaultCurrencyFrom(const QMap<QString, QString> &settings)
{
    // Tests for the key, so a stored empty value is returned as it is.
    return settings.contains(QStringLiteral("default_currency")) ? settings.value(QStringLiteral("default_currency"))
                                                                 : CurrencyOption::sdg().code;
}

} // namespace varnelo
