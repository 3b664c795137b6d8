#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace varnelo {

// The operating system's store for secrets and machine-wide markers. Every failure is an
// AppError: there is no fallback to a plain file.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The stored value, or none when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace varnelo
