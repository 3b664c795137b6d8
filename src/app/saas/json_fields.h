#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace varnelo {

// Reads a backend reply field by field. A field that is missing or of the wrong type is refused
// with a FormatError naming the field and where it came from ("the reply of POST /auth/v1/token").
class JsonFields {
public:
    JsonFields(QJsonObject object, QString source, QString prefix = {});

    static JsonFields parseObject(const QByteArray &body, const QString &source);
    static QJsonArray parseArray(const QByteArray &body, const QString &source);
    // Any JSON value; an empty body is null (a procedure returning void).
    static QJsonValue parseValue(const QByteArray &body, const QString &source);

    QString string(const QString &name) const;
    QString nonEmptyString(const QString &name) const;
    // Missing and null both read as none; any other type is refused.
    std::optional<QString> optionalString(const QString &name) const;
    qint64 integer(const QString &name) const;
    std::optional<qint64> optionalInteger(const QString &name) const;
    QJsonObject object(const QString &name) const;
    QJsonObject optionalObject(const QString &name) const;
    QJsonArray array(const QString &name) const;
    JsonFields nested(const QString &name) const;

    const QJsonObject &raw() const { return m_object; }
    const QString &source() const { return m_source; }

private:
    [[noreturn]] void refuse(const QString &name, const char *expected) const;
    QJsonValue present(const QString &name, const char *expected) const;

    QJsonObject m_object;
    QString m_source;
    QString m_prefix;
};

} // namespace varnelo
