#include "models/bidi_text.h"

namespace varnelo {

QString leftToRight(const QString &text)
{
    // Left-to-right embedding … pop directional formatting: Qt's layout honours these (not the
    // newer isolates), and they are invisible in every font.
    return QChar(0x202A) + text + QChar(0x202C);
}

} // namespace varnelo
