#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>

namespace varnelo {

// A future that finishes when `object` is destroyed. A coroutine cannot await an object's
// destroyed signal through QCoro (the connection goes with the object), so the end is passed on
// through a promise finished from a connection the application holds.
inline QFuture<void> whenDestroyed(QObject *object)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QObject::connect(object, &QObject::destroyed, QCoreApplication::instance(), [done] { done->finish(); });
    return done->future();
}

} // namespace varnelo
