#include "documents/bundled_fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>

namespace varnelo {

QString bundledFontFamily(const QStringList &faces)
{
    // Registered once per set: registering again would add the same faces to the database anew.
    static QMutex mutex;
    static QHash<QString, QString> families;
    const QString key = faces.join(QLatin1Char('|'));
    const QMutexLocker lock(&mutex);
    if (const auto found = families.constFind(key); found != families.cend())
        return *found;
    QString family;
    for (const QString &face : faces) {
        const int id = QFontDatabase::addApplicationFont(face);
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty())
            return {};
        family = names.first();
    }
    families.insert(key, family);
    return family;
}

} // namespace varnelo
