#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace varnelo {

// A PostgREST table query: columns, filters, order and limit, written as the query string the
// server reads. Every name and value is percent-encoded whole (QUrlQuery leaves `,` `(` `)` `+`
// as they are, which the server would read as syntax), and list values are quoted.
class RestQuery {
public:
    explicit RestQuery(QString table);

    RestQuery &select(QString columns);
    RestQuery &eq(const QString &column, const QString &value);
    RestQuery &neq(const QString &column, const QString &value);
    RestQuery &gt(const QString &column, const QString &value);
    RestQuery &gte(const QString &column, const QString &value);
    RestQuery &lt(const QString &column, const QString &value);
    RestQuery &lte(const QString &column, const QString &value);
    RestQuery &in(const QString &column, const QStringList &values);
    // `null`, `true`, `false` or `unknown`.
    RestQuery &is(const QString &column, const QString &value);
    enum class Nulls { Default, First, Last };
    RestQuery &order(const QString &column, bool ascending = true, Nulls nulls = Nulls::Default);
    RestQuery &limit(int rows);

    const QString &table() const { return m_table; }
    bool hasFilter() const { return m_filters > 0; }
    // "/rest/v1/<table>"
    QByteArray path() const;
    QByteArray encodedQuery() const;

private:
    RestQuery &filter(const QString &column, const char *op, const QString &operand);

    QString m_table;
    QList<std::pair<QString, QString>> m_parameters;
    QStringList m_order;
    int m_filters = 0;
};

// One value inside `in.(…)`: quoted with `"` and `\` escaped when it holds anything the list
// syntax reads (`,` `(` `)` `"` `\` or spaces).
QString restListValue(const QString &value);

} // namespace varnelo
