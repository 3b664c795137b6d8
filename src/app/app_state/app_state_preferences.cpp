/*
 * Keeps the account's preferences in members, in the m_settings map and in the database.
 * resetPreferences() sets the defaults and readSettings() lays the stored values over them; the
 * custom font path, the logo and the palette are only set or added to there, so without a reset
 * first their old values survive. Setters for a single preference change the member, await store()
 * and then emit changed(), whereas saveStorePrintProfile() stores first and changes the members
 * last.
 */
#include "app_state/app_state.h"
#include "app_state/stored_settings.h"
#include "models/app_error.h"
#include "models/color_code.h"
#include "models/color_setting.h"
#include "platform/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace varnelo {

const QString AppState::kDefaultFontFamily = QStringLiteral("sans-serif");

namespace {

const QList<QRgb> kDefaultPalette{0xFF4F7942, 0xFF6F40DF, 0xFFF41100};

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// A colour joins the palette once.
void addToPalette(QList<QColor> &palette, const QColor &color)
{
    // Compared by rgba() because QColor's own comparison also looks at the colour model: the same
    // red given once as RGB and once as HSV would count as two colours.
    const bool present
        = std::any_of(palette.cbegin(), palette.cend(), [&](const QColor &c) { return c.rgba() == color.rgba(); });
    if (!present)
        palette.append(color);
}

QString cleanedAccountId(const QString &accountId)
{
    // Makes the id fit for a file name: each character other than a Latin letter, a digit, _ or -
    // becomes an underscore, so "ab.c/1" turns into "ab_c_1".
    static const QRegularExpression outside(QStringLiteral("[^a-zA-Z0-9_-]"));
    QString cleaned = accountId;
    return cleaned.replace(outside, QStringLiteral("_"));
}

} // namespace

// ---- reading

void AppState::resetPreferences()
{
    // Only members change here. Neither m_settings nor the database is written and changed() is
    // not emitted, so telling the screens is left to the caller.
    m_primaryColor = QColor::fromRgba(kDefaultPrimary);
    m_inkColor = QColor::fromRgba(kDefaultInk);
    m_automaticInk = true;
    m_palette.clear();
    for (const QRgb rgba : kDefaultPalette)
        m_palette.append(QColor::fromRgba(rgba));
    m_darkMode = false;
    m_continuousNotebook = false;
    m_fontScale = 1.0;
    m_defaultCurrency = CurrencyOption::sdg().code;
    m_customerOrder = CustomerOrder::LastMovement;
    m_fontFamily = kDefaultFontFamily;
    m_customFontPath.reset();
    m_storeDescription.clear();
    m_storePhone.clear();
    m_storeCountry.clear();
    m_storeLogo.reset();
    // The lock is the computer's, not the account's: it stays as known until it is read again.
}

void AppState::readSettings()
{
    const auto text = [this](const char *key) { return m_settings.value(QLatin1String(key)); };
    const auto has = [this](const char *key) { return m_settings.contains(QLatin1String(key)); };

    // A missing key goes in as an invalid QVariant, which keeps it apart from a key stored as an
    // empty string. The second argument is the primary colour as it stands, which is the default
    // one right after a reset.
    m_primaryColor
        = colorFromSetting(has("primary_color") ? QVariant(text("primary_color")) : QVariant(), m_primaryColor);
    m_inkColor
        = colorFromSetting(has("ink_color") ? QVariant(text("ink_color")) : QVariant(), QColor::fromRgba(kDefaultInk));
    // The flags lean in opposite directions when their key is missing: automatic ink stays on
    // unless the text is exactly "false", while dark mode and the continuous notebook stay off
    // unless it is exactly "true".
    m_automaticInk = text("auto_ink") != QLatin1String("false");
    m_darkMode = text("dark_mode") == QLatin1String("true");
    m_continuousNotebook = text("continuous_notebook") == QLatin1String("true");
    bool ok = false;
    const double scale = text("font_scale").toDouble(&ok);
    m_fontScale = ok && std::isfinite(scale) ? std::clamp(scale, kMinFontScale, kMaxFontScale) : 1.0;
    m_defaultCurrency = defaultCurrencyFrom(m_settings);
    m_customerOrder = customerOrderFromSetting(m_settings.value(QStringLiteral("customer_list_order")));
    const QString family = text("font_family");
    // Every stored family is read back as itself, the bundled Naskh face too: reading that one as
    // the default lost the user's choice at every start.
    m_fontFamily = family.isEmpty() ? kDefaultFontFamily : family;
    // An empty path means that no imported font is in use; setSystemFont() stores it that way.
    if (!text("custom_font_path").isEmpty())
        m_customFontPath = text("custom_font_path");

    const StorePrintProfile profile = storePrintProfileFrom(m_settings);
    m_storeDescription = profile.description;
    m_storePhone = profile.phone;
    m_storeCountry = profile.country;
    if (profile.logo)
        m_storeLogo = profile.logo;
    if (has("custom_currencies"))
        CurrencyOption::setCustom(customCurrenciesFrom(m_settings));

    // storeColors() writes the whole palette, the default colours included. They are already in
    // m_palette after a reset, and addToPalette() skips them, so reading the list back does not
    // double them. Text that is no JSON array adds nothing.
    if (has("custom_colors")) {
        const QJsonDocument doc = QJsonDocument::fromJson(text("custom_colors").toUtf8());
        for (const auto &item : doc.array()) {
            addToPalette(m_palette, colorFromSetting(item.toVariant(), m_primaryColor));
        }
    }
}

QCoro::Task<> AppState::repairReadPreferences()
{
    const Running op = running();
    // This one colour gives way to the present default. The result is stored, so the next start
    // reads the new colour and has nothing to replace.
    if (m_primaryColor.rgba() == kReplacedPrimary) {
        m_primaryColor = QColor::fromRgba(kDefaultPrimary);
        co_await store(QStringLiteral("primary_color"), colorToSetting(m_primaryColor));
        op.check();
    }
    // A font has to be registered with Qt again in each run. If that fails, path and family fall
    // back in memory only: the stored path stays, so a later start tries the file again. On
    // success loadCustomFont() has already put the new name into m_fontFamily.
    if (m_customFontPath && !loadCustomFont(*m_customFontPath)) {
        m_customFontPath.reset();
        m_fontFamily = kDefaultFontFamily;
    }
}

// ---- storing

QCoro::Task<> AppState::store(QString key, QString value)
{
    const Running op = running();
    // The database is written before the map, so if setSetting() throws, m_settings still holds
    // the value that was last stored.
    co_await m_database->setSetting(key, value);
    op.check();
    m_settings.insert(key, value);
}

QCoro::Task<> AppState::storeFlag(bool &field, QString key, bool on)
{
    const Running op = running();
    // The reference is used only here, before the first await, so nothing depends on it once the
    // coroutine has been suspended.
    field = on;
    co_await store(key, flag(on));
    op.check();
    Q_EMIT changed();
}

// ---- theme

bool AppState::isDefaultPaletteColor(const QColor &color)
{
    return kDefaultPalette.contains(color.rgba());
}

QColor AppState::inkColor() const
{
    // In automatic mode m_inkColor is passed over but not overwritten; the ink then follows the
    // primary colour, dark on light colours and white on the others.
    if (!m_automaticInk)
        return m_inkColor;
    return wantsDarkText(m_primaryColor) ? QColor::fromRgba(0xFF262321) : QColor(Qt::white);
}

QCoro::Task<> AppState::storeColors()
{
    const Running op = running();
    // The list is built before the first await, so what is stored is the palette as it was at the
    // call, even if another colour is added meanwhile.
    QJsonArray colors;
    for (const auto &color : std::as_const(m_palette))
        colors.append(colorToSetting(color));
    co_await store(QStringLiteral("primary_color"), colorToSetting(m_primaryColor));
    op.check();
    co_await store(
        QStringLiteral("custom_colors"), QString::fromUtf8(QJsonDocument(colors).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> AppState::setPrimaryColor(QColor color)
{
    const Running op = running();
    m_primaryColor = color;
    co_await storeColors();
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::addCustomColor(QColor color)
{
    const Running op = running();
    addToPalette(m_palette, color);
    m_primaryColor = color;
    co_await storeColors();
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::removeCustomColor(QColor color)
{
    const Running op = running();
    // The three default colours cannot be removed, and a palette of three or fewer is left alone.
    // The call then ends without storing or emitting anything.
    if (kDefaultPalette.contains(color.rgba()) || m_palette.size() <= kDefaultPalette.size())
        co_return;
    m_palette.removeIf([&](const QColor &c) { return c.rgba() == color.rgba(); });
    // first() needs a palette that is not empty. The guard above let through at least four colours
    // and addToPalette() keeps them distinct, so at least three are left here.
    if (m_primaryColor.rgba() == color.rgba())
        m_primaryColor = m_palette.first();
    co_await storeColors();
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::setInkColor(QColor color, bool automatic)
{
    const Running op = running();
    m_inkColor = color;
    m_automaticInk = automatic;
    co_await store(QStringLiteral("ink_color"), colorToSetting(color));
    op.check();
    co_await store(QStringLiteral("auto_ink"), flag(automatic));
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::setDarkMode(bool on)
{
    return storeFlag(m_darkMode, QStringLiteral("dark_mode"), on);
}

// ---- the notebook and the customer list

QCoro::Task<> AppState::setContinuousNotebook(bool on)
{
    return storeFlag(m_continuousNotebook, QStringLiteral("continuous_notebook"), on);
}

QCoro::Task<> AppState::setCustomerOrder(CustomerOrder order)
{
    const Running op = running();
    m_customerOrder = order;
    co_await store(QStringLiteral("customer_list_order"), customerOrderSetting(order));
    op.check();
    Q_EMIT changed();
}

// ---- font

QCoro::Task<> AppState::setFontScale(double scale)
{
    const Running op = running();
    // The clamped scale is stored with two decimals: 1.257, if within the limits, is used as it is
    // in this run but stored as "1.26", which is what the next start reads.
    m_fontScale = std::clamp(scale, kMinFontScale, kMaxFontScale);
    co_await store(QStringLiteral("font_scale"), QString::number(m_fontScale, 'f', 2));
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::setSystemFont(QString family)
{
    const Running op = running();
    m_fontFamily = family;
    // The path is cleared here and stored as empty below. Otherwise the next start would load the
    // imported font again, and loadCustomFont() would replace the family chosen here.
    m_customFontPath.reset();
    co_await store(QStringLiteral("font_family"), family);
    op.check();
    co_await store(QStringLiteral("custom_font_path"), QString());
    op.check();
    Q_EMIT changed();
}

bool AppState::loadCustomFont(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    // Qt answers -1 for data it cannot load as a font. That and a font without a family both count
    // as failure, and m_fontFamily keeps its value.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    // The font is known under a name of our own so that a new import never collides with an older one.
    const QString name = QStringLiteral("TobrekUserFont%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000);
    // Qt resolves the new name to the font's real family through this substitution, which lasts
    // only for the run. The stored name is therefore of no use by itself: repairReadPreferences()
    // makes a new one from the stored path.
    QFont::insertSubstitution(name, families.first());
    m_fontFamily = name;
    return true;
}

QCoro::Task<> AppState::importFontBytes(QByteArray bytes, QString extension)
{
    const Running op = running();
    // The extension may come with or without its dot and in either case: "TTF" becomes ".ttf"
    // before it is compared.
    QString ext = extension.toLower();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    if (ext != QLatin1String(".ttf") && ext != QLatin1String(".otf"))
        throw StateError(QStringLiteral("اختر ملف خط بصيغة TTF أو OTF."));
    // One name per account and extension, so a new import replaces the earlier file of the same
    // kind. Account "a.b" with ".ttf" gives custom_arabic_font_a_b.ttf.
    const QString name = m_activeAccountId
        ? QString(QStringLiteral("custom_arabic_font_") + cleanedAccountId(*m_activeAccountId) + ext)
        : QString(QStringLiteral("custom_arabic_font") + ext);
    QDir().mkpath(m_supportFolder);
    const QString path = QDir(m_supportFolder).filePath(name);
    try {
        writeFileAtomically(path, bytes);
    } catch (const FileError &error) {
        throw StateError(QStringLiteral("تعذر حفظ ملف الخط: ") + error.message());
    }
    // loadCustomFont() has set m_fontFamily when it returns true, so only the path is left to set.
    if (loadCustomFont(path))
        m_customFontPath = path;
    else
        m_fontFamily = kDefaultFontFamily;
    co_await store(QStringLiteral("font_family"), m_fontFamily);
    op.check();
    co_await store(QStringLiteral("custom_font_path"), m_customFontPath.value_or(QString()));
    op.check();
    Q_EMIT changed();
}

// ---- currencies

QCoro::Task<> AppState::setDefaultCurrency(QString code)
{
    const Running op = running();
    m_defaultCurrency = code;
    co_await store(QStringLiteral("default_currency"), code);
    op.check();
    Q_EMIT changed();
}

QCoro::Task<> AppState::storeCustomCurrencies()
{
    const Running op = running();
    QJsonArray list;
    for (const auto &currency : CurrencyOption::custom())
        list.append(QJsonObject{{QStringLiteral("code"), currency.code}, {QStringLiteral("name"), currency.name},
            {QStringLiteral("symbol"), currency.symbol}, {QStringLiteral("decimals"), currency.decimals}});
    co_await store(
        QStringLiteral("custom_currencies"), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QCoro::Task<bool> AppState::addCurrency(CurrencyOption currency)
{
    const Running op = running();
    // When addCustom() turns the currency down, nothing is stored and changed() is not emitted.
    if (!CurrencyOption::addCustom(currency))
        co_return false;
    co_await storeCustomCurrencies();
    op.check();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<std::optional<QString>> AppState::removeCurrency(QString code)
{
    const Running op = running();
    // Each refusal returns a text for the user, and nullopt means that the currency was removed.
    // The two checks that need no database come first.
    if (CurrencyOption::isBuiltInCode(code))
        co_return QStringLiteral("لا يمكن حذف العملات الأساسية في التطبيق.");
    if (code == m_defaultCurrency)
        co_return QStringLiteral("غيّر العملة الأساسية أولاً ثم احذف هذه العملة.");
    // One matching row is enough to refuse. Recorded movements refer to a currency by its code,
    // which would be left without its name and decimals.
    auto usedQuery = m_database->run([code](SqliteConnection &db) {
        return db
            .queryOne(QStringLiteral("SELECT 1 FROM financial_transactions WHERE currency_code = ? LIMIT 1"), {code})
            .has_value();
    });
    const bool used = co_await std::move(usedQuery);
    op.check();
    if (used)
        co_return QStringLiteral("هذه العملة مستخدمة في حركات مسجلة، لذلك لا يمكن حذفها.");
    QList<CurrencyOption> kept = CurrencyOption::custom();
    kept.removeIf([&](const CurrencyOption &c) { return c.code == code; });
    CurrencyOption::setCustom(kept);
    co_await storeCustomCurrencies();
    op.check();
    Q_EMIT changed();
    co_return std::nullopt;
}

// ---- the store's print profile

QCoro::Task<> AppState::saveStorePrintProfile(
    QString country, QString description, std::optional<QByteArray> logo, QString phone, bool replaceLogo)
{
    const Running op = running();
    // The profile is stored whole or not at all, and shown only once it is stored.
    description = firstCodePoints(description, kStoreDescriptionLimit).trimmed();
    phone = phone.trimmed();
    country = country.trimmed();
    // store_name goes in empty with each save, replacing a name stored earlier.
    QList<std::pair<QString, QString>> values{{QStringLiteral("store_description"), description},
        {QStringLiteral("store_name"), QString()}, {QStringLiteral("store_phone"), phone},
        {QStringLiteral("store_country"), country}};
    // Without replaceLogo both the stored logo and the member stay as they are. With it, a missing
    // logo means removal: an empty string is stored and the member is reset.
    if (replaceLogo)
        values.append({QStringLiteral("store_logo_base64"), logo ? QString::fromLatin1(logo->toBase64()) : QString()});
    auto storing = m_database->setSettings(values);
    co_await std::move(storing);
    op.check();
    m_storeDescription = description;
    m_storePhone = phone;
    m_storeCountry = country;
    if (replaceLogo)
        m_storeLogo = logo;
    for (const auto &[key, value] : std::as_const(values))
        m_settings.insert(key, value);
    Q_EMIT changed();
}

} // namespace varnelo
