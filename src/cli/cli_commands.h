#pragma once

#include <QStringList>

class QTextStream;

namespace varnelo::cli {

// Runs one command of varnelo-cli and gives the process exit status.
//   open FILE                      create or upgrade the file; prints "schema 7"
//   export FILE [OUT]              the backup document as UTF-8 JSON (stdout without OUT)
//   restore FILE BACKUP.json       replace the content; refusals go to stderr with status 1
//   seed-demo FILE [--scale N]     fill the file with the demo data set
int runCommand(const QStringList &arguments);

} // namespace varnelo::cli
