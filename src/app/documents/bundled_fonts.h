#pragma once

#include <QString>
#include <QStringList>

namespace varnelo {

// Registers the bundled font files (resource paths) once and gives the family of the last one;
// empty when a file is missing or unreadable. Safe from any thread.
QString bundledFontFamily(const QStringList &faces);

} // namespace varnelo
