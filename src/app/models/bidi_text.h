#pragma once

#include <QString>

namespace varnelo {

// The text embedded left to right inside a right-to-left line: a file path or a phone keeps its
// order ("C:\Users\…", "+249 912 555 010") instead of having its parts ordered from the right.
QString leftToRight(const QString &text);

} // namespace varnelo
