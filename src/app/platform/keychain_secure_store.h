#pragma once

#include "platform/secure_store.h"

#include <QStringView>

namespace varnelo {

// The secure store of the system through QtKeychain: Windows Credential Manager, the Secret
// Service (or KWallet) on Linux.
class KeychainSecureStore final : public SecureStore {
public:
    // What every failure of the system's store says.
    static constexpr QStringView kUnavailable
        = u"تعذر الوصول إلى مخزن كلمات المرور في النظام. تأكد من أنك داخل حسابك على الكمبيوتر ثم أعد المحاولة.";

    explicit KeychainSecureStore(QString service = QStringLiteral("Varnelo"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace varnelo
