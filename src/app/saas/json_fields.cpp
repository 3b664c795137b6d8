/*
 * Parses reply bodies and reads typed fields from them, turning a mismatch into a FormatError that
 * says where the data came from. The static parsers check the outermost shape, and the field
 * readers then work on a stored object. Required readers go through present, which treats a
 * missing field and a null one alike, while the optional readers test for those two cases first
 * and still refuse a wrong type. All field errors end in refuse, which adds the source and the
 * path of enclosing objects.
 */
#include "saas/json_fields.h"

#include "models/app_error.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace varnelo {

namespace {

QJsonDocument parseDocument(const QByteArray &body, const QString &source)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("%1 is not valid JSON: %2").arg(source, error.errorString()));
    return document;
}

} // namespace

JsonFields::JsonFields(QJsonObject object, QString source, QString prefix)
    : m_object(std::move(object)), m_source(std::move(source)), m_prefix(std::move(prefix))
{
}

JsonFields JsonFields::parseObject(const QByteArray &body, const QString &source)
{
    const QJsonDocument document = parseDocument(body, source);
    if (!document.isObject())
        throw FormatError(QStringLiteral("%1 is not a JSON object").arg(source));
    return JsonFields(document.object(), source);
}

QJsonArray JsonFields::parseArray(const QByteArray &body, const QString &source)
{
    const QJsonDocument document = parseDocument(body, source);
    if (!document.isArray())
        throw FormatError(QStringLiteral("%1 is not a JSON array").arg(source));
    return document.array();
}

// Blank input is caught first because, once wrapped, it would read as an empty array rather than
// as null.
QJsonValue JsonFields::parseValue(const QByteArray &body, const QString &source)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    // QJsonDocument reads only objects and arrays; a scalar is wrapped to be read the same way.
    const QByteArray wrapped = "[" + body + "]";
    const QJsonDocument document = parseDocument(wrapped, source);
    const QJsonArray values = document.array();
    // Wrapping makes a body such as 1,2 valid JSON with two elements, so the count has to be
    // checked to refuse it.
    if (values.size() != 1)
        throw FormatError(QStringLiteral("%1 is not one JSON value").arg(source));
    return values.first();
}

// Does not return, so callers need no else branch after it. With source "list", prefix "metadata."
// and name "size", the text reads: list: the field "metadata.size" is missing or not an integer.
void JsonFields::refuse(const QString &name, const char *expected) const
{
    throw FormatError(QStringLiteral("%1: the field \"%2%3\" is missing or not %4")
                          .arg(m_source, m_prefix, name, QString::fromLatin1(expected)));
}

QJsonValue JsonFields::present(const QString &name, const char *expected) const
{
    const auto it = m_object.constFind(name);
    if (it == m_object.constEnd() || it->isUndefined() || it->isNull())
        refuse(name, expected);
    return *it;
}

// An empty string is accepted; nonEmptyString is the stricter reader.
QString JsonFields::string(const QString &name) const
{
    const QJsonValue value = present(name, "a string");
    if (!value.isString())
        refuse(name, "a string");
    return value.toString();
}

QString JsonFields::nonEmptyString(const QString &name) const
{
    QString text = string(name);
    if (text.isEmpty())
        refuse(name, "a non-empty string");
    return text;
}

std::optional<QString> JsonFields::optionalString(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        refuse(name, "a string");
    return value.toString();
}

// Accepts a number without a fractional part, so 3 and 3.0 both give 3 while 3.5 and the string
// "3" are refused. The value passes through a double, which holds whole numbers exactly up to
// 2^53.
qint64 JsonFields::integer(const QString &name) const
{
    const QJsonValue value = present(name, "an integer");
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number)
        refuse(name, "an integer");
    return static_cast<qint64>(number);
}

std::optional<qint64> JsonFields::optionalInteger(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Only absence is handled here; a present value meets the same checks as a required one, so
    // 3.5 throws rather than reading as none.
    return integer(name);
}

QJsonObject JsonFields::object(const QString &name) const
{
    const QJsonValue value = present(name, "an object");
    if (!value.isObject())
        refuse(name, "an object");
    return value.toObject();
}

// Gives an empty object when the field is absent, so optional fields inside it can be read without
// a separate test.
QJsonObject JsonFields::optionalObject(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (value.isUndefined() || value.isNull())
        return {};
    return object(name);
}

QJsonArray JsonFields::array(const QString &name) const
{
    const QJsonValue value = present(name, "an array");
    if (!value.isArray())
        refuse(name, "an array");
    return value.toArray();
}

// Extends the prefix at each level: nested("a").nested("b") reports a bad field c as "a.b.c". The
// result holds its own object and does not depend on this one staying alive.
JsonFields JsonFields::nested(const QString &name) const
{
    return JsonFields(object(name), m_source, m_prefix + name + QLatin1Char('.'));
}

} // namespace varnelo
