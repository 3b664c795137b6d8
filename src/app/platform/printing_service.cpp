#include "platform/printing_service.h"

#include "models/bidi_text.h"

#include <QDir>

namespace varnelo {

QString printOutcomeText(const PrintOutcome &outcome)
{
    switch (outcome.kind) {
    case PrintOutcome::Kind::Cancelled: return {};
    case PrintOutcome::Kind::Sent: return QStringLiteral("أُرسلت المهمة إلى الطباعة.");
    case PrintOutcome::Kind::SavedToFile:
        return QStringLiteral("تم حفظ ملف PDF: ") + leftToRight(QDir::toNativeSeparators(outcome.file));
    }
    return {};
}

} // namespace varnelo
