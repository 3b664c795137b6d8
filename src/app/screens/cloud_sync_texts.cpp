/*
 * Turns sync states, errors, cloud rows and local copies into the Arabic lines the cloud sync page
 * shows. These are free functions over constant texts, so they can be called in any order. An
 * error is narrowed down from its type to marks searched for in its text, and ends in a general
 * "try again" sentence. Times from the cloud's row and from local copies share one moment format,
 * and a copy's detail line joins its kind and its size.
 */
#include "screens/cloud_sync_texts.h"

#include "models/app_error.h"
#include "models/bidi_text.h"
#include "models/counted_noun.h"

#include <QHash>

#include <algorithm>

namespace varnelo {

namespace {

const QString kConnectionText
    = QStringLiteral("تعذر الاتصال بالخادم الآن. ستبقى بياناتك على الهاتف إلى أن يعود الاتصال.");

// How failures on the way read in the texts of the system's and the backend's errors.
const char *const kConnectionMarks[] = {
    "socketexception",
    "failed host lookup",
    "network is unreachable",
    "connection timed out",
};

} // namespace

QString cloudSyncStatusText(const QString &status)
{
    // Built on the first call and kept for later ones. The keys are matched exactly, case
    // included, so a status spelt differently gets the general line below.
    static const QHash<QString, QString> texts{
        {QStringLiteral("synced"), QStringLiteral("كل تعديلاتك محفوظة على السحابة.")},
        {QStringLiteral("pending"), QStringLiteral("سيبدأ حفظ التعديلات خلال لحظات.")},
        {QStringLiteral("syncing"), QStringLiteral("جارٍ حفظ أحدث تعديلاتك…")},
        {QStringLiteral("offline"), QStringLiteral("التعديلات محفوظة على الهاتف وستُرفع عند عودة الإنترنت.")},
        {QStringLiteral("error"),
            QStringLiteral("تعذر إكمال المزامنة من الخادم. تحقّق من صلاحية الحساب أو أعد المحاولة.")},
        {QStringLiteral("conflict"), QStringLiteral("تعذر دمج تعديلات الجهازين تلقائيًا؛ لم نحذف بياناتك.")},
    };
    return texts.value(status, QStringLiteral("ستُحفظ التغييرات تلقائيًا في نسخة حسابك."));
}

QString cloudSyncOffText()
{
    return QStringLiteral("متوقفة. بيانات هذا الهاتف لن تُرفع إلى السحابة.");
}

QString friendlyCloudError(const QString &errorText)
{
    // Lowered because the marks are in lower case and contains() is case sensitive: "Failed host
    // lookup" would not match otherwise.
    const QString text = errorText.toLower();
    // Tested before the connection marks, so a text that holds both gets the sentence about the
    // switch.
    if (text.contains(QLatin1String("automatic_sync_disabled")))
        return QStringLiteral("المزامنة متوقفة لهذا الحساب. شغّلها من هذا المفتاح ثم أعد المحاولة.");
    for (const char *mark : kConnectionMarks)
        if (text.contains(QLatin1String(mark)))
            return kConnectionText;
    return QStringLiteral("تعذر تنفيذ الطلب الآن. أعد المحاولة بعد قليل.");
}

QString friendlyCloudError(const AppError &error)
{
    if (dynamic_cast<const NetworkError *>(&error))
        return kConnectionText;
    // Other error types are still searched for the marks, so one that wraps a socket failure in
    // its message gets the connection sentence too.
    return friendlyCloudError(error.message());
}

QString cloudSummaryTitle(bool hasRow)
{
    return hasRow ? QStringLiteral("نسخة واحدة محفوظة") : QStringLiteral("مساحة النسخ السحابي");
}

QString cloudSummaryText(const std::optional<CloudSnapshotRow> &row)
{
    if (!row)
        return QStringLiteral("ستُحفظ تعديلاتك تلقائيًا في نسخة واحدة، وتُستعاد بياناتك تلقائيًا عند الدخول من هاتف آخر.");
    // An empty or unreadable time gives an invalid QDateTime, and the card then shows a line
    // without a date.
    const QDateTime updated = QDateTime::fromString(row->updatedAt.trimmed(), Qt::ISODateWithMs);
    if (!updated.isValid())
        return QStringLiteral("تُحفظ تعديلاتك تلقائيًا، وتظهر بياناتك عند تسجيل الدخول من هاتف آخر.");
    // A time with a zone is moved to this computer's: 12:40 UTC at three hours ahead is 15:40 and
    // reads 3:40 مساءً. A time without a zone is already taken as local.
    return lastUpdateText(updated.toLocalTime());
}

QString cloudMomentText(const QDateTime &local)
{
    const QTime time = local.time();
    // Hours 0 and 12 both leave remainder 0 and are written as 12; only the suffix tells them
    // apart. So 00:05 reads "12:05 صباحًا", with the minute padded to two digits, and 15:40 reads
    // "3:40 مساءً".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return local.date().toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" — ") + QString::number(hour)
        + QLatin1Char(':') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ')
        + (time.hour() >= 12 ? QStringLiteral("مساءً") : QStringLiteral("صباحًا"));
}

QString lastUpdateText(const QDateTime &local)
{
    return QStringLiteral("آخر تحديث: ") + cloudMomentText(local);
}

QString localCopyTitle(const LocalSnapshotCopy &copy)
{
    return cloudMomentText(copy.takenAt.toLocalTime());
}

QString localCopyKindText(LocalSnapshotCopy::Kind kind)
{
    // BeforeRestore leaves the switch for the return below it, which also gives a value outside
    // the named kinds a text.
    switch (kind) {
    case LocalSnapshotCopy::Kind::CloudCopy: return QStringLiteral("نسخة من السحابة");
    case LocalSnapshotCopy::Kind::BeforeChoice: return QStringLiteral("قبل اعتماد بيانات السحابة");
    case LocalSnapshotCopy::Kind::BeforeRestore: break;
    }
    return QStringLiteral("قبل الاستعادة");
}

QString localCopySizeText(qint64 bytes)
{
    constexpr qint64 kKilobyte = 1024;
    constexpr qint64 kMegabyte = 1024 * kKilobyte;
    // Rounded up: a copy of a few bytes is never "0 KB".
    const qint64 kilobytes = std::max<qint64>(1, (std::max<qint64>(0, bytes) + kKilobyte - 1) / kKilobyte);
    // Tested on the rounded figure, so "1024 KB" does not appear: 1,047,552 bytes are 1023 KB,
    // while one byte more rounds up to 1024 and is written as "1 MB" below.
    if (kilobytes < kKilobyte)
        return QStringLiteral("%1 KB").arg(kilobytes);
    QString megabytes = QString::number(double(bytes) / double(kMegabyte), 'f', 1);
    // QString::number writes a point whatever the locale, so this test holds: 2,097,152 bytes give
    // "2.0" and then "2", while 1,572,864 stay "1.5".
    if (megabytes.endsWith(QLatin1String(".0")))
        megabytes.chop(2);
    return megabytes + QStringLiteral(" MB");
}

QString localCopyCountsText(const SnapshotCounts &counts)
{
    return countedText(counts.customers, Counted::Customer) + QStringLiteral("، ")
        + countedText(counts.movements, Counted::Movement) + QStringLiteral("، ")
        + countedText(counts.notebooks, Counted::Notebook);
}

QString localCopyDetailText(const LocalSnapshotCopy &copy)
{
    return localCopyKindText(copy.kind) + QStringLiteral(" • ") + leftToRight(localCopySizeText(copy.bytes));
}

} // namespace varnelo
