#pragma once

#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "platform/url_launcher.h"
#include "support/memory_secure_store.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace varnelo::test {

// A loaded application state over a fresh database file of its own.
struct StateFixture {
    ~StateFixture() { drain(); }

    QTemporaryDir folder;
    MemorySecureStore secureStore;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AppState> state;

    // Ends every operation of the current state (refreshes, queued row writes) before the state
    // and its database go.
    void drain()
    {
        if (state)
            blockingWait(state->drain());
    }

    void reset()
    {
        static int files = 0;
        open(folder.filePath(QStringLiteral("state_%1.db").arg(++files)));
    }

    // The same file read by a new database and state, as at the program's next start.
    void restart() { open(db->path()); }

private:
    void open(const QString &file)
    {
        drain();
        state.reset();
        db.reset();
        db = std::make_unique<AppDatabase>(file);
        state = std::make_unique<AppState>(*db, secureStore, folder.filePath(QStringLiteral("support")));
        blockingWait(state->initialize());
    }
};

// A URL launcher that remembers what it was asked to open and reports `opens`.
struct RecordingUrlLauncher final : UrlLauncher {
    QList<QUrl> opened;
    bool opens = true;
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return opens;
    }
};

} // namespace varnelo::test
