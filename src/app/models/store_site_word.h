#pragma once

#include <QString>

namespace varnelo {

// The one word a stored place stands for in print: the last piece after a dash, then its last
// word ("حي النصر - أم درمان" → "درمان"); empty when there is none.
QString singleStoreSiteWord(const QString &country);

} // namespace varnelo
