#pragma once

// The benchmark data set shared by the store and sync benchmarks: 5,000 customers, 200,000
// movements, 500 notebooks of 20 pages, generated once into VARNELO_BENCH_DIR (build/bench-data by
// default) and reused by later runs. VARNELO_BENCH_SCALE (1-1000, 100 by default) runs them over
// a smaller or larger set, so that growth shows.
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "data/demo_data.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace varnelo::bench {

inline int benchScale()
{
    static const int scale = std::clamp(qEnvironmentVariableIntValue("VARNELO_BENCH_SCALE"), 0, kMaxDemoScale);
    return scale > 0 ? scale : 100;
}

inline QString benchFolder()
{
    const QString folder = qEnvironmentVariable("VARNELO_BENCH_DIR", QDir::current().filePath("bench-data"));
    QDir().mkpath(folder);
    return folder;
}

// The seeded file, created on first use.
inline QString seededFile()
{
    static const QString path = [] {
        const QString file = QDir(benchFolder()).filePath(QStringLiteral("store_scale_%1.db").arg(benchScale()));
        if (!QFile::exists(file)) {
            const QString partial = file + QStringLiteral(".partial");
            QFile::remove(partial);
            {
                AppDatabase db(partial);
                blockingWait(db.run([](SqliteConnection &c) { seedDemoData(c, benchScale()); }));
            }
            QFile::rename(partial, file);
        }
        return file;
    }();
    return path;
}

} // namespace varnelo::bench
