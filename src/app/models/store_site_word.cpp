#include "models/store_site_word.h"

#include <QRegularExpression>
#include <QStringList>

namespace varnelo {

QString singleStoreSiteWord(const QString &country)
{
    static const QRegularExpression dashes(QStringLiteral("[-\u2013\u2014]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString lastPiece = country.trimmed().split(dashes).constLast().trimmed();
    const QStringList words = lastPiece.split(spaces, Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.constLast();
}

} // namespace varnelo
