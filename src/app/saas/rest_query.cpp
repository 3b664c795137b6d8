/*
 * Collects the parts of a PostgREST query in call order and writes them as an encoded query string
 * on request. The named comparisons and in all pass through filter, which also counts them so that
 * hasFilter can guard deletes. Sort terms are kept apart from the other parameters until
 * encodedQuery joins them. Text stays unencoded until then, so values are not encoded twice.
 */
#include "saas/rest_query.h"

#include <QUrl>

namespace varnelo {

RestQuery::RestQuery(QString table) : m_table(std::move(table))
{
}

RestQuery &RestQuery::select(QString columns)
{
    m_parameters.append({QStringLiteral("select"), std::move(columns)});
    return *this;
}

// The operator goes in front of the operand: column "day", "gte" and "5" become day=gte.5.
// Repeated filters on one column stay separate pairs, so gte and lt together describe a range.
RestQuery &RestQuery::filter(const QString &column, const char *op, const QString &operand)
{
    m_parameters.append({column, QLatin1String(op) + QLatin1Char('.') + operand});
    ++m_filters;
    return *this;
}

RestQuery &RestQuery::eq(const QString &column, const QString &value)
{
    return filter(column, "eq", value);
}
RestQuery &RestQuery::neq(const QString &column, const QString &value)
{
    return filter(column, "neq", value);
}
RestQuery &RestQuery::gt(const QString &column, const QString &value)
{
    return filter(column, "gt", value);
}
RestQuery &RestQuery::gte(const QString &column, const QString &value)
{
    return filter(column, "gte", value);
}
RestQuery &RestQuery::lt(const QString &column, const QString &value)
{
    return filter(column, "lt", value);
}
RestQuery &RestQuery::lte(const QString &column, const QString &value)
{
    return filter(column, "lte", value);
}
RestQuery &RestQuery::is(const QString &column, const QString &value)
{
    return filter(column, "is", value);
}

// The values "a" and "b,c" give in.(a,"b,c"), where the quotes keep the second from reading as
// two. An empty list gives in.() and still counts as a filter.
RestQuery &RestQuery::in(const QString &column, const QStringList &values)
{
    QStringList quoted;
    for (const QString &value : values)
        quoted.append(restListValue(value));
    return filter(column, "in", QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// Earlier calls take precedence in sorting. Nulls::Default adds no suffix and leaves the placing
// of nulls to the server.
RestQuery &RestQuery::order(const QString &column, bool ascending, Nulls nulls)
{
    QString term = column + (ascending ? QLatin1String(".asc") : QLatin1String(".desc"));
    if (nulls == Nulls::First)
        term += QLatin1String(".nullsfirst");
    else if (nulls == Nulls::Last)
        term += QLatin1String(".nullslast");
    m_order.append(term);
    return *this;
}

RestQuery &RestQuery::limit(int rows)
{
    m_parameters.append({QStringLiteral("limit"), QString::number(rows)});
    return *this;
}

QByteArray RestQuery::path() const
{
    return "/rest/v1/" + QUrl::toPercentEncoding(m_table);
}

QByteArray RestQuery::encodedQuery() const
{
    // Works on a copy, so the query is unchanged and can be encoded again or extended afterwards.
    QList<std::pair<QString, QString>> parameters = m_parameters;
    // The sort terms share one parameter, such as order=day.desc,name.asc before encoding.
    if (!m_order.isEmpty())
        parameters.append({QStringLiteral("order"), m_order.join(QLatin1Char(','))});
    QByteArrayList pairs;
    for (const auto &[name, value] : std::as_const(parameters))
        pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

QString restListValue(const QString &value)
{
    static const QString special = QStringLiteral(",()\"\\ ");
    // An empty value is written as "" so that it remains visible as a list element.
    bool needsQuotes = value.isEmpty();
    for (const QChar c : value)
        needsQuotes = needsQuotes || special.contains(c);
    if (!needsQuotes)
        return value;
    QString escaped = value;
    // Backslashes must be doubled first; otherwise those added in front of quotes would be doubled
    // too. The value a"b\c becomes "a\"b\\c".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace varnelo
