#pragma once

// The benchmark data set shared by the store and sync benchmarks: 5,000 customers, 200,000
// movements, 500 notebooks of 20 pages, generated once into VARNELO_BENCH_DIR (build/bench-data by
// default) and reused by later runs.
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "data/demo_data.h"

#include <QDir>
#include <QFile>

namespace varnelo::bench {

inline constexpr int kScale = 100;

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
        const QString file = QDir(benchFolder()).filePath(QStringLiteral("store_scale_%1.db").arg(kScale));
        if (!QFile::exists(file)) {
            const QString partial = file + QStringLiteral(".partial");
            QFile::remove(partial);
            {
                AppDatabase db(partial);
                blockingWait(db.run([](SqliteConnection &c) { seedDemoData(c, kScale); }));
            }
            QFile::rename(partial, file);
        }
        return file;
    }();
    return path;
}

} // namespace varnelo::bench
