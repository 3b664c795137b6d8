#include "cli/cli_commands.h"

#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "data/demo_data.h"
#include "data/schema.h"
#include "models/app_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace varnelo::cli {

namespace {

constexpr int kUsageStatus = 2;

void printError(const QString &message)
{
    const QByteArray utf8 = message.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stderr);
}

void printOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int usage()
{
    printError(QStringLiteral("usage:\n"
                              "  varnelo-cli open FILE\n"
                              "  varnelo-cli export FILE [OUT]\n"
                              "  varnelo-cli restore FILE BACKUP.json\n"
                              "  varnelo-cli seed-demo FILE [--scale N]"));
    return kUsageStatus;
}

int openCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    blockingWait(db.database());
    printOut(QByteArray("schema ") + QByteArray::number(kSchemaVersion) + '\n');
    return 0;
}

int exportCommand(const QStringList &args)
{
    if (args.size() != 1 && args.size() != 2)
        return usage();
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    const std::string json = blockingWait(db.exportBackup()).toJson();
    if (args.size() == 1) {
        printOut(QByteArray::fromRawData(json.data(), qsizetype(json.size())));
        return 0;
    }
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(json.data(), qint64(json.size())) != qint64(json.size())) {
        printError(QStringLiteral("تعذر حفظ النسخة الاحتياطية: ") + out.errorString());
        return 1;
    }
    return 0;
}

int restoreCommand(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("تعذر فتح ملف النسخة الاحتياطية: ") + in.errorString());
        return 1;
    }
    AppDatabase db{QFileInfo(args[0]).absoluteFilePath()};
    blockingWait(db.restoreBackupBytes(in.readAll()));
    return 0;
}

int seedCommand(const QStringList &args)
{
    int scale = 1;
    QStringList rest = args;
    const int scaleAt = int(rest.indexOf(QStringLiteral("--scale")));
    if (scaleAt >= 0) {
        bool ok = false;
        scale = scaleAt + 1 < rest.size() ? rest[scaleAt + 1].toInt(&ok) : 0;
        if (!ok || scale < 1)
            return usage();
        rest.remove(scaleAt, 2);
    }
    if (rest.size() != 1)
        return usage();
    AppDatabase db{QFileInfo(rest[0]).absoluteFilePath()};
    const bool hasData = blockingWait(db.hasBusinessData());
    if (hasData) {
        printError(QStringLiteral("الملف فيه بيانات بالفعل؛ اختر ملفًا جديدًا للبيانات التجريبية."));
        return 1;
    }
    blockingWait(db.run([scale](SqliteConnection &c) { seedDemoData(c, scale); }));
    const DemoDataSize size = demoDataSize(scale);
    printOut(QStringLiteral("seeded %1 customers, %2 movements, %3 notebooks of %4 pages\n")
                 .arg(size.customers)
                 .arg(size.movements)
                 .arg(size.notebooks)
                 .arg(size.pagesPerNotebook)
                 .toUtf8());
    return 0;
}

} // namespace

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
        if (command == QLatin1String("seed-demo"))
            return seedCommand(args);
    } catch (const AppError &error) {
        printError(error.message());
        return 1;
    }
    return usage();
}

} // namespace varnelo::cli
