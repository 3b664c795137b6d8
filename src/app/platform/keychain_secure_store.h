#pragma once

#include "platform/secure_store.h"

namespace varnelo {

// The secure store of the system through QtKeychain: Windows Credential Manager, the Secret
// Service (or KWallet) on Linux.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Varnelo"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace varnelo
