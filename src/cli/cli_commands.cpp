/*
 * Runs one command against a database file and turns its outcome into an exit status. runCommand()
 * picks a handler by the first argument and passes it the rest; the handler takes out its options,
 * counts what remains and checks what it can before opening the database. Database work is
 * asynchronous, so the handlers wait for each step with blockingWait() and read from top to
 * bottom. Results go to standard output or to a named file and messages to standard error, so
 * piped output stays free of them. Status 0 means done, 1 a reported error and 2 a call that does
 * not fit the usage.
 */
#include "cli/cli_commands.h"

#include "app_state/stored_settings.h"
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "data/backup_check.h"
#include "data/backup_restore.h"
#include "data/backup_rules.h"
#include "data/backup_stream.h"
#include "data/cloud_snapshot.h"
#include "data/demo_data.h"
#include "data/file_export.h"
#include "data/schema.h"
#include "documents/customer_statement.h"
#include "documents/notebook_document.h"
#include "models/app_error.h"
#include "models/currency_option.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace varnelo::cli {

namespace {

// Kept apart from status 1 so that a script can tell a malformed call from a command that was
// understood but failed.
constexpr int kUsageStatus = 2;

void printError(const QString &message)
{
    // Written as UTF-8 bytes whatever the locale, which the Arabic messages depend on.
    const QByteArray utf8 = message.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stderr);
}

// Output that does not reach its destination (a full disk behind a redirection, a closed pipe) is
// a failure of the command, not a success with a short file.
void printOut(const QByteArray &bytes)
{
    // Cleared first, so that an error left by an earlier call is not reported as the reason for
    // this one; if it is still zero after a failure, the message says the error is unknown.
    errno = 0;
    const bool written
        = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
    // The flush matters: fwrite() may merely fill the buffer, and a full disk would then show up
    // after the command had already reported success.
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw FileError(QStringLiteral("تعذرت الكتابة إلى المخرج القياسي: ")
            + (errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("خطأ غير معروف.")));
}

// Gives the status back so that a handler can end with `return usage()`.
int usage()
{
    printError(QStringLiteral("usage:\n"
                              "  varnelo-cli open FILE\n"
                              "  varnelo-cli export FILE [OUT]\n"
                              "  varnelo-cli restore FILE BACKUP.json\n"
                              "  varnelo-cli snapshot FILE OUT.json.gz\n"
                              "  varnelo-cli restore-snapshot FILE SNAPSHOT.json.gz [--last-hash HASH]\n"
                              "  varnelo-cli seed-demo FILE [--scale N]\n"
                              "  varnelo-cli statement FILE CUSTOMER_ID OUT.pdf [--currency CODE] [--from YYYY-MM-DD]"
                              " [--to YYYY-MM-DD] [--notes]\n"
                              "  varnelo-cli print-notebook FILE NOTEBOOK_ID OUT.pdf [--pages 1,3] [--continuous]"));
    return kUsageStatus;
}

int openCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    // Waiting for the database is what opens it; a failure throws here, before anything is
    // printed. The number printed below is this build's schema constant and is not read from the
    // file.
    blockingWait(db.database());
    printOut(QByteArray("schema ") + QByteArray::number(kSchemaVersion) + '\n');
    return 0;
}

int exportCommand(const QStringList &args)
{
    if (args.size() != 1 && args.size() != 2)
        return usage();
    // Read without writing: an export works on a file in a folder (or on a medium) without the
    // right to write, and never upgrades the file it reads. The document goes out as it is read,
    // so memory stays the same at any size.
    const QString database = QFileInfo(args[0]).absoluteFilePath();
    if (args.size() == 1) {
        // fromRawData() wraps the piece without copying it. That is enough because printOut() has
        // written and flushed the bytes before it returns, and does not keep them.
        exportDatabaseFileTo(database,
            [](std::string_view piece) { printOut(QByteArray::fromRawData(piece.data(), qsizetype(piece.size()))); });
        return 0;
    }
    try {
        // OUT is opened with the first piece: a database that cannot be read fails before OUT is
        // touched.
        streamFileAtomically(args[1], [&](const PieceSink &sink) {
            exportDatabaseFileTo(database, [&](std::string_view piece) { sink(QByteArrayView(piece)); });
        });
    } catch (const FileWriteError &error) {
        // Catches just a failed write of OUT, to name it as such; an AppError from reading the
        // database goes on to runCommand().
        printError(QStringLiteral("تعذر حفظ النسخة الاحتياطية: ") + error.message());
        return 1;
    }
    return 0;
}

int restoreCommand(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    // The document is read and checked whole before the database file is opened: opening creates,
    // upgrades or converts it, which a refused document must not cause.
    // It is read in pieces at each pass, never held whole.
    const backup::BackupSource source = backup::BackupSource::file(args[1]);
    const backup::CheckedBackup checked = backup::checkBackup(source);
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    // The lambda may take `source` and `checked` by reference because blockingWait() keeps this
    // frame alive until the run has ended. The result of the check goes along with the source,
    // which is read again here.
    blockingWait(db.run([&](SqliteConnection &c) { restoreCheckedBackup(c, source, checked); }));
    return 0;
}

// The cloud copy as a sync pass makes it: gzip of the cloud-safe document, and its hash printed.
int snapshotCommand(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    const SnapshotExport exported
        = blockingWait(db.run([](SqliteConnection &c) { return exportSnapshot(c, SnapshotContent::CloudSafe); }));
    try {
        writeFileAtomically(args[1], exported.gzip);
    } catch (const FileError &error) {
        printError(QStringLiteral("تعذر حفظ النسخة: ") + error.message());
        return 1;
    }
    // Printed after the file has been written, so a hash on standard output means that the
    // snapshot is in place.
    printOut(exported.hash.toLatin1() + '\n');
    return 0;
}

// Puts a snapshot back as a sync pass does: checked whole first, then in one transaction with the
// agreed hash (--last-hash) stored beside it.
int restoreSnapshotCommand(const QStringList &args)
{
    QStringList rest = args;
    SnapshotRestore how;
    // The option is cut out before the rest is counted, so it may stand anywhere. With `FILE SNAP
    // --last-hash abc` it is found at 2, two items are removed and two remain. A second
    // --last-hash would stay behind, make the count four and end in the usage text.
    const int hashAt = int(rest.indexOf(QStringLiteral("--last-hash")));
    if (hashAt >= 0) {
        if (hashAt + 1 >= rest.size())
            return usage();
        how.lastHash = rest[hashAt + 1];
        rest.remove(hashAt, 2);
    }
    if (rest.size() != 2)
        return usage();
    // The limit applies to the compressed bytes as they are in the file.
    const QByteArray gzip = readFileBounded(rest[1], backup::kMaxBackupBytes);
    backup::checkBackup(snapshotDocument(gzip)); // refused before the file is opened
    AppDatabase db{QFileInfo(rest[0]).absoluteFilePath()};
    blockingWait(db.run([&](SqliteConnection &c) { restoreSnapshot(c, gzip, how); }));
    return 0;
}

// Fills a database with demo data; without --scale the scale is 1.
int seedCommand(const QStringList &args)
{
    int scale = 1;
    QStringList rest = args;
    const int scaleAt = int(rest.indexOf(QStringLiteral("--scale")));
    if (scaleAt >= 0) {
        bool ok = false;
        // Without a value `ok` stays false, so a trailing --scale ends in the usage text, as do a
        // word, a zero and a negative number.
        const qlonglong asked = scaleAt + 1 < rest.size() ? rest[scaleAt + 1].toLongLong(&ok) : 0;
        if (!ok || asked < 1)
            return usage();
        // Parsed as 64 bits and capped before the cast: 5000000000 becomes kMaxDemoScale + 1,
        // where a plain cast to int could wrap round to a scale that looks valid.
        scale = int(std::min<qlonglong>(asked, kMaxDemoScale + 1)); // refused below with the bound
        rest.remove(scaleAt, 2);
    }
    if (rest.size() != 1)
        return usage();
    // Comes before the database is opened, so a refused scale does not leave a new file behind.
    checkDemoScale(scale);
    AppDatabase db{QFileInfo(rest[0]).absoluteFilePath()};
    blockingWait(db.run([scale](SqliteConnection &c) { seedDemoData(c, scale); }));
    // The figures are worked out from the scale and are not counted in the database.
    const DemoDataSize size = demoDataSize(scale);
    printOut(QStringLiteral("seeded %1 customers, %2 movements, %3 notebooks of %4 pages\n")
                 .arg(size.customers)
                 .arg(size.movements)
                 .arg(size.notebooks)
                 .arg(size.pagesPerNotebook)
                 .toUtf8());
    return 0;
}

// Takes `--name VALUE` out of the arguments; false when the name is there without a value.
bool takeOption(QStringList &args, const QString &name, std::optional<QString> &value)
{
    // A missing option is fine and leaves `value` as it was. Only the first occurrence is taken
    // out; a repeated one stays in `args`, where the caller's count of positional arguments
    // refuses it.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    value = args[at + 1];
    args.remove(at, 2);
    return true;
}

// No text means no bound and gives nullopt. Text that is not a real day in this form, such as
// 2024-02-30, throws instead of being ignored, since ignoring it would silently widen the
// statement.
std::optional<QDate> dayArgument(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح: «%1»؛ اكتبه بالشكل YYYY-MM-DD.").arg(*text));
    return date;
}

// The absolute path of a database file that must be there: opening a path that is not there would
// create an empty file.
QString existingDatabaseFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw AppError(QStringLiteral("لا يوجد ملف بيانات في «%1».").arg(path));
    return QFileInfo(path).absoluteFilePath();
}

// "1,3" → {1, 3}: page numbers of the notebook, each once.
QList<int> pageList(const QString &text, const QList<int> &notebookPages)
{
    QList<int> pages;
    // Pages keep the order they were asked for, so "3,1" gives {3, 1}. Spaces around a number are
    // dropped, but an empty part, as in "1,,3", is not a number and refuses the whole list.
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int page = part.trimmed().toInt(&ok);
        if (!ok || !notebookPages.contains(page) || pages.contains(page)) {
            // The message lists the notebook's own pages, so that the user can correct the call
            // without looking them up.
            QStringList numbers;
            for (const int n : notebookPages)
                numbers.append(QString::number(n));
            throw AppError(QStringLiteral("قائمة صفحات غير صالحة: «%1»؛ صفحات الدفتر: %2.")
                               .arg(text, numbers.join(QLatin1Char(','))));
        }
        pages.append(page);
    }
    return pages;
}

// Writes one notebook, or chosen pages of it, as a PDF. The arguments and the id are checked
// before the database is touched, and OUT is written last, once the document is complete in
// memory.
int printNotebookCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QString> pagesText;
    // A flag without a value is removed first, so it cannot be counted as one of the three
    // positional arguments.
    const bool forceContinuous = args.removeAll(QStringLiteral("--continuous")) > 0;
    if (!takeOption(args, QStringLiteral("--pages"), pagesText) || args.size() != 3)
        return usage();
    bool idOk = false;
    const qint64 notebookId = args[1].toLongLong(&idOk);
    if (!idOk)
        throw AppError(QStringLiteral("رقم الدفتر غير صالح: «%1».").arg(args[1]));
    AppDatabase db{existingDatabaseFile(args[0])};
    const std::optional<NotebookRecord> notebook = blockingWait(db.notebook(notebookId));
    if (!notebook)
        throw AppError(QStringLiteral("لا يوجد دفتر بالرقم %1.").arg(notebookId));
    const QList<int> notebookPages = blockingWait(db.pageNumbers(notebookId));
    const QMap<QString, QString> settings = blockingWait(db.settings());
    const StorePrintProfile store = storePrintProfileFrom(settings);

    NotebookPrintInput input;
    // The flag can turn continuous printing on but not off: without it, the setting stored in the
    // database decides.
    input.continuous
        = forceContinuous || settings.value(QStringLiteral("continuous_notebook")) == QLatin1String("true");
    input.notebook = *notebook;
    input.pageNumbers = pagesText ? pageList(*pagesText, notebookPages) : notebookPages;
    input.entries = blockingWait(db.allEntries(notebookId));
    // For a continuous print the entries are cut down to the chosen pages here; otherwise all of
    // them go along and pageNumbers carries the choice. Asked for pages 1 and 3, a continuous
    // print loses the entries of page 2. The totals below are still those of the whole notebook.
    if (pagesText && input.continuous)
        input.entries.removeIf([&](const LedgerEntry &e) { return !input.pageNumbers.contains(e.pageNumber); });
    input.pageTotals = blockingWait(db.pageTotals(notebookId));
    input.grandTotal = blockingWait(db.notebookTotal(notebookId));
    input.showGrandTotal = true; // as when printing the whole notebook: only its last page carries it
    input.storeCountry = store.country;
    input.storeDescription = store.description;
    input.storeLogo = store.logo;
    input.storePhone = store.phone;
    const QByteArray pdf = buildNotebookPdf(input);
    try {
        writeFileAtomically(args[2], pdf);
    } catch (const FileError &error) {
        printError(QStringLiteral("تعذر حفظ الدفتر: ") + error.message());
        return 1;
    }
    return 0;
}

// Writes a customer's statement as a PDF, optionally limited to a currency and a range of days.
// Ids and dates are checked before the database is opened; the customer and the currency can be
// checked only afterwards, because they depend on its contents.
int statementCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    std::optional<QString> currency, from, to;
    const bool notes = args.removeAll(QStringLiteral("--notes")) > 0;
    if (!takeOption(args, QStringLiteral("--currency"), currency) || !takeOption(args, QStringLiteral("--from"), from)
        || !takeOption(args, QStringLiteral("--to"), to) || args.size() != 3)
        return usage();
    bool idOk = false;
    const qint64 customerId = args[1].toLongLong(&idOk);
    if (!idOk)
        throw AppError(QStringLiteral("رقم العميل غير صالح: «%1».").arg(args[1]));
    const std::optional<QDate> fromDay = dayArgument(from);
    const std::optional<QDate> toDay = dayArgument(to);
    AppDatabase db{existingDatabaseFile(args[0])};
    const std::optional<CustomerRecord> customer = blockingWait(db.customer(customerId));
    if (!customer)
        throw AppError(QStringLiteral("لا يوجد عميل بالرقم %1.").arg(customerId));
    const QMap<QString, QString> settings = blockingWait(db.settings());
    // Must come before all() is called: the currencies defined in this file are registered here,
    // and a --currency naming one of them would otherwise be refused as unknown.
    CurrencyOption::setCustom(customCurrenciesFrom(settings));
    // Unknown codes read as the Sudanese pound everywhere else: a statement would carry its name.
    const QList<CurrencyOption> known = CurrencyOption::all();
    if (currency
        && std::none_of(known.cbegin(), known.cend(), [&](const CurrencyOption &c) { return c.code == *currency; }))
        throw AppError(QStringLiteral("عملة غير معروفة في هذا الملف: «%1».").arg(*currency));
    const StorePrintProfile store = storePrintProfileFrom(settings);

    StatementInput input;
    input.currencyFilter = currency.value_or(QString());
    input.customer = *customer;
    input.movements = blockingWait(db.transactionsForCustomer(customerId));
    if (fromDay)
        input.from = QDateTime(*fromDay, QTime(0, 0));
    // A day given on the command line means the whole day: `--from 2024-03-01 --to 2024-03-31`
    // runs from midnight on the 1st to 23:59:59 on the 31st. A bound that was not given is left
    // unset.
    if (toDay)
        input.to = QDateTime(*toDay, QTime(23, 59, 59));
    input.showNotes = notes;
    input.defaultCurrency = defaultCurrencyFrom(settings);
    input.storeDescription = store.description;
    input.storePhone = store.phone;
    input.storeCountry = store.country;
    input.storeLogo = store.logo;
    QByteArray pdf;
    try {
        pdf = customerStatement(input);
    } catch (const StatementError &error) {
        // The statement could not be made; OUT has not been touched at this point, so an earlier
        // file there stays as it was.
        printError(error.message());
        return 1;
    }
    try {
        writeFileAtomically(args[2], pdf);
    } catch (const FileError &error) {
        printError(QStringLiteral("تعذر حفظ الكشف: ") + error.message());
        return 1;
    }
    return 0;
}

} // namespace

// Takes the same list as runCommand(), with the command first, and can be asked before it runs. It
// names the two commands that produce a PDF; a new command that draws has to be added here as well
// as to the dispatch below.
bool needsGraphics(const QStringList &arguments)
{
    return !arguments.isEmpty()
        && (arguments.first() == QLatin1String("statement") || arguments.first() == QLatin1String("print-notebook"));
}

int runCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.first();
    const QStringList args = arguments.mid(1);
    try {
        if (command == QLatin1String("open"))
            return openCommand(args);
        if (command == QLatin1String("export"))
            return exportCommand(args);
        if (command == QLatin1String("restore"))
            return restoreCommand(args);
        if (command == QLatin1String("snapshot"))
            return snapshotCommand(args);
        if (command == QLatin1String("restore-snapshot"))
            return restoreSnapshotCommand(args);
        if (command == QLatin1String("seed-demo"))
            return seedCommand(args);
        if (command == QLatin1String("statement"))
            return statementCommand(args);
        if (command == QLatin1String("print-notebook"))
            return printNotebookCommand(args);
    } catch (const AppError &error) {
        // The common end for what the handlers do not report themselves, such as a bad id or an
        // unknown customer. Exceptions of other types go on to the caller.
        printError(error.message());
        return 1;
    }
    // Reached when no command matched; names are compared exactly, including their case.
    return usage();
}

} // namespace varnelo::cli
