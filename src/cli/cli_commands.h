#pragma once

#include <QStringList>

class QTextStream;

namespace varnelo::cli {

// Runs one command of varnelo-cli and gives the process exit status.
//   open FILE                      create or upgrade the file; prints "schema 8"
//   export FILE [OUT]              the backup document as UTF-8 JSON (stdout without OUT)
//   restore FILE BACKUP.json       replace the content; refusals go to stderr with status 1
//   snapshot FILE OUT.json.gz      the cloud copy (gzip); prints its content hash
//   restore-snapshot FILE SNAPSHOT.json.gz [--last-hash HASH]
//                                  replace the content with a snapshot, as a sync pass does
//   seed-demo FILE [--scale N]     fill the file with the demo data set
//   statement FILE CUSTOMER_ID OUT.pdf [--currency CODE] [--from DAY] [--to DAY] [--notes]
//                                  the customer's account statement as PDF
//   print-notebook FILE NOTEBOOK_ID OUT.pdf [--pages 1,3] [--continuous]
//                                  the notebook's print-out as PDF (all pages without --pages;
//                                  --continuous forces continuous mode, else the file's setting)
int runCommand(const QStringList &arguments);

// Whether the command draws documents (fonts, a PDF writer) and so needs a graphical application.
bool needsGraphics(const QStringList &arguments);

} // namespace varnelo::cli
