#pragma once

#include "models/currency_option.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace varnelo {

// The first `limit` characters of a text, counted in code points, not UTF-16 units.
QString firstCodePoints(const QString &text, int limit);

// The store's print profile as the settings table keeps it (an older store name folded into the
// description, cut at 50 characters; the logo decoded from base64).
struct StorePrintProfile {
    QString description;
    QString phone;
    QString country;
    std::optional<QByteArray> logo;
};
StorePrintProfile storePrintProfileFrom(const QMap<QString, QString> &settings);

// The user's own currencies kept in the settings, or none when the list does not read.
QList<CurrencyOption> customCurrenciesFrom(const QMap<QString, QString> &settings);

// The default currency kept in the settings, else the Sudanese pound.
QString defaultCurrencyFrom(const QMap<QString, QString> &settings);

} // namespace varnelo
