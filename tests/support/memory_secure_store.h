/*
 * Keeps secrets in a hash that a test can fill and inspect directly. Each call runs check() before
 * it touches `values`, so a failing write or removal leaves them unchanged.
 */
#pragma once

#include "models/app_error.h"
#include "platform/secure_store.h"

#include <QHash>

namespace varnelo::test {

// A secure store in memory; `failing` makes every call fail as a locked system store would.
class MemorySecureStore final : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failing = false;
    int reads = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Counts failed reads too, as it comes before check().
        ++reads;
        check();
        const auto it = values.constFind(key);
        // A missing key is a normal answer, nullopt, and not an error.
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        check();
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        check();
        values.remove(key);
        co_return;
    }

private:
    void check() const
    {
        if (failing)
            throw StateError(QStringLiteral("تعذر الوصول إلى مخزن المفاتيح الآمن: locked"));
    }
};

} // namespace varnelo::test
