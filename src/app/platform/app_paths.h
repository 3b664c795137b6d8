#pragma once

#include <QString>

namespace varnelo {

// The folders the program writes to. Tests, benchmarks and the command-line tool point them
// anywhere; the program uses the defaults.
struct AppPaths {
    QString databasesFolder; // the account database files
    QString supportFolder; // imported fonts and other files of the program
    QString temporaryFolder; // reports, shared documents, downloads

    // Databases below the executable's folder (VARNELO_DATABASES_DIR overrides it), support files
    // in the per-user application data folder, temporary files in the system's temporary folder.
    static AppPaths defaults();

    // The process-wide paths; set once at start-up before any database is opened.
    static const AppPaths &current();
    static void setCurrent(const AppPaths &paths);
};

} // namespace varnelo
