/*
 * Runs the settings actions as coroutines between the dialogs, the app state, the database and the
 * cloud service. An action typically asks the user, awaits one change in the state and turns an
 * AppError into a message. The parent widget can be destroyed at any suspension, so a QPointer to
 * it is taken at the start and tested after a dialog, before anything else uses the parent. The
 * context is held by reference across the awaits and has to outlive them, while colours, codes and
 * currencies are passed by value so that the coroutine owns them.
 */
#include "screens/settings_actions.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "cloud/varnelo_saas_service.h"
#include "data/app_database.h"
#include "data/backup_folder.h"
#include "models/app_error.h"
#include "models/color_setting.h"
#include "platform/bounded_read.h"
#include "platform/file_picker.h"
#include "platform/share_service.h"
#include "screens/screen_context.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/color_code_dialog.h"
#include "widgets/currency_dialog.h"

#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace varnelo::settings {

namespace {

// Shows `text` unless the settings screen has gone in the meantime.
void tell(const ScreenContext &context, const QPointer<QWidget> &parent, const QString &text)
{
    // The QPointer turns null when the widget is destroyed, so a late result is dropped instead of
    // appearing over another screen.
    if (parent)
        context.messages.showMessage(text);
}

} // namespace

// Success shows no message here; only a failure is reported. The colour is a copy because the
// caller's own may be gone by the time the await ends.
QCoro::Task<> pickPrimaryColor(const ScreenContext &context, QWidget *parent, QColor color)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setPrimaryColor(color);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير اللون: ") + error.message());
    }
}

QCoro::Task<> removePaletteColor(const ScreenContext &context, QWidget *parent, QColor color)
{
    QPointer<QWidget> guard(parent);
    // Both refusals come before the question, so the user is not asked to confirm a removal that
    // cannot happen.
    if (AppState::isDefaultPaletteColor(color)) {
        tell(context, guard, QStringLiteral("الألوان الافتراضية ثابتة ولا يمكن حذفها."));
        co_return;
    }
    // At least three colours stay in the palette: with four the removal goes on and leaves three,
    // with three it is refused.
    if (context.state.palette().size() <= 3) {
        tell(context, guard, QStringLiteral("أضف لونًا آخر قبل حذف هذا اللون."));
        co_return;
    }
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("حذف هذا اللون؟"),
        QStringLiteral("سيُزال اللون من قائمة الاختيار."), QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(confirm);
    // The screen may have closed while the question was open, so the answer counts only if the
    // parent still exists.
    if (!guard || !confirmed)
        co_return;
    try {
        auto remove = context.state.removeCustomColor(color);
        co_await std::move(remove);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حذف اللون: ") + error.message());
    }
}

QCoro::Task<> addPaletteColor(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showColorCodeDialog(parent, context.theme.theme(), QStringLiteral("إضافة لون للتطبيق"));
    const std::optional<QColor> color = co_await std::move(dialog);
    // Closing the dialog without a colour ends the action with no message.
    if (!guard || !color)
        co_return;
    try {
        auto add = context.state.addCustomColor(*color);
        co_await std::move(add);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر إضافة اللون: ") + error.message());
    }
}

QCoro::Task<> chooseInkColor(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showColorCodeDialog(parent, context.theme.theme(), QStringLiteral("لون النص والأيقونات"));
    const std::optional<QColor> color = co_await std::move(dialog);
    if (!guard || !color)
        co_return;
    try {
        // The second argument is the automatic flag, so picking a colour by hand also switches the
        // automatic contrast off.
        auto store = context.state.setInkColor(*color, false);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير لون النص: ") + error.message());
    }
}

QCoro::Task<> setAutomaticInk(const ScreenContext &context, QWidget *parent, bool automatic)
{
    QPointer<QWidget> guard(parent);
    // The colour the user chose stays stored under the automatic rule and comes back with it off.
    const QColor chosen = colorFromSetting(
        context.state.settings().value(QStringLiteral("ink_color")), QColor::fromRgba(AppState::kDefaultInk));
    try {
        // Only the flag changes: the stored colour goes back in unchanged, with true when the
        // automatic rule is switched on and with false when it is switched off.
        auto store = context.state.setInkColor(chosen, automatic);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير التباين: ") + error.message());
    }
}

// The screen is not touched after the await except through tell, so the setting is still stored if
// the user leaves meanwhile.
QCoro::Task<> setContinuousNotebook(const ScreenContext &context, QWidget *parent, bool on)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setContinuousNotebook(on);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ الإعداد: ") + error.message());
    }
}

QCoro::Task<> setDarkMode(const ScreenContext &context, QWidget *parent, bool on)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setDarkMode(on);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ الإعداد: ") + error.message());
    }
}

// The family is held by value, as the state's task may still be running after the caller's string
// has gone.
QCoro::Task<> chooseFontFamily(const ScreenContext &context, QWidget *parent, QString family)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setSystemFont(family);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير الخط: ") + error.message());
    }
}

// Reads the chosen file off the interface thread, then hands its bytes and extension to the state,
// which applies the font. The parent is tested after the chooser and again after the read, so
// leaving the screen before the import begins leaves the font as it was.
QCoro::Task<> importFont(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    const std::optional<QString> path = context.documents.files.openFile(
        QStringLiteral("اختر ملف الخط من الكمبيوتر"), {QStringLiteral("ملفات الخطوط (*.ttf *.otf)")});
    // The chooser returns its result directly rather than through an await, but the screen may
    // still close while it is open.
    if (!guard || !path)
        co_return;
    const QFileInfo file(*path);
    // suffix() takes what follows the last dot, and lower case makes "Naskh.Bold.OTF" give "otf".
    // A name without a suffix is treated as "ttf".
    QString extension = file.suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("ttf");
    try {
        // A font file is small; anything larger than this is not one.
        constexpr qsizetype kMaxFontBytes = 64 * 1024 * 1024;
        // The lambda owns a copy of the path, so the worker does not depend on this coroutine's
        // variables. The limit works out at 67,108,864 bytes.
        auto read = onWorkerThread([path = *path] { return readFileBounded(path, kMaxFontBytes); });
        QByteArray bytes = co_await std::move(read);
        if (!guard)
            co_return;
        auto import = context.state.importFontBytes(std::move(bytes), extension);
        co_await std::move(import);
        // Reached only after the import has finished without an error; the message shows the
        // file's name without its folder.
        tell(context, guard, QStringLiteral("تم تطبيق الخط %1 على التطبيق.").arg(file.fileName()));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تحميل الخط: ") + error.message());
    }
}

QCoro::Task<> setFontScale(const ScreenContext &context, QWidget *parent, double scale)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setFontScale(scale);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير حجم الخط: ") + error.message());
    }
}

// The dialog is given the currencies that exist now, but the state has the last word on whether
// the new one can be added.
QCoro::Task<> addCurrency(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showCurrencyDialog(parent, context.theme.theme(), CurrencyOption::all());
    const std::optional<CurrencyOption> currency = co_await std::move(dialog);
    if (!guard || !currency)
        co_return;
    try {
        auto add = context.state.addCurrency(*currency);
        // False is an ordinary outcome, not an error: the code is already taken and nothing was
        // added.
        const bool added = co_await std::move(add);
        tell(context, guard,
            added ? QStringLiteral("أضيفت العملة %1.").arg(currency->name)
                  : QStringLiteral("رمز العملة مستخدم بالفعل."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر إضافة العملة: ") + error.message());
    }
}

QCoro::Task<> chooseDefaultCurrency(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    // One copy of the list serves both the rows and the lookup afterwards, so the row index keeps
    // pointing to the right currency even if the list changes while the sheet is open.
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    QList<SheetAction> rows;
    // Rows must be appended in list order, with none skipped: choosing row 2 picks currencies[2].
    for (const CurrencyOption &currency : currencies) {
        const bool current = currency.code == context.state.defaultCurrency();
        rows.append({QStringLiteral("%1 (%2)").arg(currency.name, currency.symbol),
            current ? QStringLiteral(":/icons/settings/check.svg") : QStringLiteral(":/icons/settings/currency.svg"),
            current ? QStringLiteral("العملة الأساسية الآن") : QString()});
    }
    auto sheet = showActionSheet(parent, context.theme.theme(), QStringLiteral("العملة الأساسية"), rows,
        SheetHeader{QStringLiteral(":/icons/settings/star.svg"), context.theme.theme().primary,
            QStringLiteral("تظهر أولاً في الأرصدة وتُستخدم افتراضياً في الحركات")});
    const int chosen = co_await std::move(sheet);
    // A negative index means that no row was chosen; the upper bound protects the lookup below.
    if (!guard || chosen < 0 || chosen >= currencies.size())
        co_return;
    // No try block is needed around this call, as setDefaultCurrency catches AppError and reports
    // it itself.
    auto store = setDefaultCurrency(context, parent, currencies[chosen].code);
    co_await std::move(store);
}

QCoro::Task<> setDefaultCurrency(const ScreenContext &context, QWidget *parent, QString code)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setDefaultCurrency(code);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير العملة الأساسية: ") + error.message());
    }
}

// The currency is a copy because its name and code are still needed after the confirmation and the
// removal.
QCoro::Task<> removeCurrency(const ScreenContext &context, QWidget *parent, CurrencyOption currency)
{
    QPointer<QWidget> guard(parent);
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("حذف %1؟").arg(currency.name),
        QStringLiteral("لن تظهر هذه العملة عند إضافة الحركات بعد الآن."), QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(confirm);
    if (!guard || !confirmed)
        co_return;
    try {
        auto remove = context.state.removeCurrency(currency.code);
        // The state may decline without throwing: a text here is the reason and is shown as it
        // stands, while an empty optional means the currency was removed.
        const std::optional<QString> refusal = co_await std::move(remove);
        tell(context, guard, refusal.value_or(QStringLiteral("حُذفت %1.").arg(currency.name)));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حذف العملة: ") + error.message());
    }
}

// The data is exported before the folder is asked for, so the file holds the books as they were
// when the action began. Only the writing runs on a worker thread.
QCoro::Task<> saveBackup(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    try {
        auto read = context.state.database().exportBackup();
        // The worker's lambda shares ownership of the document, which keeps it alive for the write
        // without copying the whole backup.
        auto document = std::make_shared<BackupDocument>(co_await std::move(read));
        if (!guard)
            co_return;
        const std::optional<QString> folder
            = context.documents.files.chooseFolder(QStringLiteral("اختر مجلداً لحفظ النسخة الاحتياطية"));
        // Tested apart from the missing folder: a closed screen ends silently, while a cancelled
        // choice gets a message.
        if (!guard)
            co_return;
        if (!folder) {
            tell(context, guard, QStringLiteral("تم إلغاء حفظ النسخة الاحتياطية."));
            co_return;
        }
        auto write = onWorkerThread([folder = *folder, document] { writeBackupFile(folder, *document); });
        co_await std::move(write);
        tell(context, guard, QStringLiteral("حُفظت النسخة الاحتياطية في المكان الذي اخترته."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ النسخة الاحتياطية: ") + error.message());
    }
}

// Confirms, finds the file, reads it, replaces the data and reloads the state, in that order.
// Nothing is changed until the bytes are read, so stopping at an earlier step leaves the books
// untouched.
QCoro::Task<> restoreBackup(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("استعادة نسخة احتياطية"),
        QStringLiteral("ستُستبدل البيانات الحالية ببيانات الملف المختار. احفظ نسخة من البيانات الحالية أولاً إذا كنت "
                       "تحتاجها."),
        QStringLiteral("اختيار ملف"), false);
    const bool confirmed = co_await std::move(confirm);
    if (!guard || !confirmed)
        co_return;
    // The chooser lists the files, so the folder holding varnelo_backup.json can be told apart.
    auto choosing = context.documents.files.chooseFolderShowingFiles(QStringLiteral("اختر مجلد النسخة الاحتياطية"));
    const std::optional<QString> folder = co_await std::move(choosing);
    if (!guard || !folder)
        co_return;
    // isFile() is also false for a folder of that name, so a wrong choice gets its own message
    // before any reading starts.
    if (!QFileInfo(backupFilePath(*folder)).isFile()) {
        tell(context, guard, QStringLiteral("لم يُعثر على varnelo_backup.json داخل المجلد المحدد."));
        co_return;
    }
    try {
        auto read = onWorkerThread([folder = *folder] { return readBackupFile(folder); });
        // The parent is not tested from here on: closing the screen does not stop the restore, and
        // the reload still follows it.
        QByteArray bytes = co_await std::move(read);
        // The store checks the whole document before it changes anything: a refused file leaves
        // the data as it was.
        // The app lock is not in the file's settings: it belongs to this computer's secure store,
        // so a restore never switches it on or off.
        auto restore = context.state.database().restoreBackupBytes(std::move(bytes));
        co_await std::move(restore);
        // The state was loaded from the data just replaced, so it has to be initialized again
        // before success is reported.
        auto reload = context.state.initialize();
        co_await std::move(reload);
        tell(context, guard, QStringLiteral("تمت استعادة النسخة الاحتياطية."));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذرت استعادة النسخة: ") + error.message());
    }
}

// ShareButton has its own function with these steps, so a change to the text or the waiting here
// does not reach that button.
QCoro::Task<> shareApp(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    // The address the backend publishes, when it answers within 4 s; the built-in one otherwise.
    QString address = kDownloadPage.toString();
    // Without a cloud service the waiting is skipped and the built-in address is used.
    if (QPointer<VarneloSaasService> cloud = context.cloud) {
        try {
            QCoro::Task<std::optional<std::optional<QUrl>>> loading
                = resultWithin(cloud->loadDownloadUrl(), std::chrono::seconds(4));
            const std::optional<std::optional<QUrl>> published = co_await std::move(loading);
            // Two checks for two cases: the outer optional is empty when no answer came in time,
            // the inner one when the answer holds no address.
            if (published && *published)
                address = (*published)->toString();
        } catch (const AppError &) {
            // Offline or not set up: the built-in address.
        }
        if (!guard)
            co_return;
    }
    const QString text = QStringLiteral("جربت فارنيلو وقلت أشاركك بيه 💚\n"
                                        "بدل الدفاتر الورقية والحسابات المبعثرة، رتّب دفاترك وديونك في مكان واحد على "
                                        "الموبايل والكمبيوتر.\n")
        + address;
    const QString said = context.documents.share.shareText(text);
    tell(context, guard, said.isEmpty() ? QStringLiteral("ما قدرنا نفتح المشاركة. جرّب مرة ثانية.") : said);
    co_return;
}

QCoro::Task<> signOut(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    // The service is watched like the parent, as it too can be destroyed while the question is
    // open. Without one there is nothing to sign out of, and the action ends silently.
    QPointer<VarneloSaasService> cloud(context.cloud);
    if (!cloud)
        co_return;
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("تسجيل الخروج؟"),
        QStringLiteral("ستبقى دفاترك المحلية على هذا الجهاز، ويمكنك تسجيل الدخول مرة أخرى بحسابك."),
        QStringLiteral("تسجيل الخروج"));
    const bool confirmed = co_await std::move(confirm);
    // All three are tested again before the call, since the await above gave other code time to
    // run.
    if (!guard || !confirmed || !cloud)
        co_return;
    try {
        auto signingOut = cloud->signOut();
        co_await std::move(signingOut);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تسجيل الخروج: ") + error.message());
    }
}

} // namespace varnelo::settings
