#include "platform/biometric_service.h"

#include "models/app_error.h"

namespace varnelo {

QCoro::Task<bool> UnsupportedBiometricService::authenticate(QString)
{
    throw StateError(QStringLiteral("هذا الكمبيوتر لا يوفّر Windows Hello."));
    co_return false;
}

} // namespace varnelo
