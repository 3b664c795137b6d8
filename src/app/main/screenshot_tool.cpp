#include "main/screenshot_tool.h"

#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "documents/customer_statement.h"
#include "documents/notebook_document.h"
#include "documents/page_images.h"
#include "main/main_window.h"
#include "models/currency_option.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/home_shell.h"
#include "screens/information_screen.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "screens/reports_screen.h"
#include "screens/settings_screen.h"
#include "screens/welcome_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/color_code_dialog.h"
#include "widgets/currency_dialog.h"
#include "widgets/ledger_glyph_metrics.h"
#include "widgets/ledger_page_view.h"
#include "widgets/link_spotlight.h"
#include "widgets/linked_total_row.h"
#include "widgets/lock_screen.h"
#include "widgets/movement_form_dialog.h"
#include "widgets/pin_setup_dialog.h"
#include "widgets/rgb_color_picker_dialog.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kSettleLimitMs = 5000;

// True when no animation that ends is running in any window (looping ones, like the overview
// card's sheen or the link button's pulse, never end and do not count).
bool animationsSettled()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (const QAbstractAnimation *animation : top->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return false;
    return true;
}

// True when no screen in a window is still reading its data.
bool screensLoaded()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (const auto *account : top->findChildren<CustomerDetailScreen *>())
            if (account->loading())
                return false;
        for (const auto *editor : top->findChildren<NotebookEditorPage *>())
            if (editor->loading())
                return false;
        for (const auto *reports : top->findChildren<ReportsScreen *>())
            if (reports->loading())
                return false;
    }
    return LedgerGlyphMetrics::shared().pendingCount() == 0;
}

// Runs the event loop until the screens have loaded, the animations have ended and `ready` (when
// given) holds, looking again after every turn of events; a picture is taken as soon as the
// window is still, not after a guessed pause.
void settle(const std::function<bool()> &ready = {})
{
    const auto still = [&] { return screensLoaded() && animationsSettled() && (!ready || ready()); };
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (still())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(kSettleLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::processEvents(); // the last frame is painted
}

// The dialog on screen, once one shows.
QDialog *visibleDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A customer's account beside the list, the same account pushed as a page, and its movement form.
QStringList renderAccountScreenshots(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    auto *shell = qobject_cast<HomeShell *>(window.navigator()->widget(0));
    auto *accounts = shell ? qobject_cast<AccountsScreen *>(shell->tabScreen(1)) : nullptr;
    if (!accounts || state.customers().isEmpty())
        return written;
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    state.setTab(1);
    const qint64 first = state.customers().first().id;
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        window.resize(size);
        settle();
        accounts->openCustomer(first);
        settle();
        const QString path = QDir(folder).filePath(
            QStringLiteral("account_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(theme));
        window.grab().save(path);
        written.append(path);
        if (size.width() == 1280 && accounts->detailScreen()) {
            auto form = showMovementForm(
                accounts->detailScreen(), Theme::fromState(state), std::nullopt, state.defaultCurrency());
            settle([] { return visibleDialog() != nullptr; });
            if (QDialog *dialog = visibleDialog()) {
                const QString formPath = QDir(folder).filePath(QStringLiteral("movement_form_%1.png").arg(theme));
                dialog->grab().save(formPath);
                written.append(formPath);
                dialog->reject();
            }
            settle();
            // The statement's options.
            accounts->detailScreen()->statement(CustomerDetailScreen::StatementMode::Pdf);
            settle([] { return visibleDialog() != nullptr; });
            if (QDialog *dialog = visibleDialog()) {
                const QString optionsPath
                    = QDir(folder).filePath(QStringLiteral("statement_options_%1.png").arg(theme));
                dialog->grab().save(optionsPath);
                written.append(optionsPath);
                dialog->reject();
            }
            settle();
        }
        window.navigator()->popToHome();
        settle();
    }
    state.setTab(0);
    return written;
}

QStringList renderNotebookScreenshots(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    auto *shell = qobject_cast<HomeShell *>(window.navigator()->widget(0));
    auto *list = shell ? qobject_cast<NotebookListScreen *>(shell->tabScreen(0)) : nullptr;
    if (!list || state.notebooks().isEmpty())
        return written;
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const bool wasContinuous = state.continuousNotebook();
    state.setTab(0);
    const qint64 first = state.notebooks().first().id;
    struct Shot {
        const char *name;
        QSize size;
        bool continuous;
    };
    // 1280 wide: the spread beside the list; 1000 wide: one page beside the list; 420 wide: pushed.
    const Shot shots[] = {{"spread", {1280, 800}, false}, {"paged", {1000, 800}, false}, {"paged", {420, 800}, false},
        {"continuous", {1280, 800}, true}, {"continuous", {420, 800}, true}};
    for (const Shot &shot : shots) {
        blockingWait(state.setContinuousNotebook(shot.continuous));
        window.resize(shot.size);
        settle();
        list->openNotebook(first);
        settle();
        const QString path = QDir(folder).filePath(QStringLiteral("notebook_%1_%2x%3_%4.png")
                                                       .arg(QLatin1String(shot.name))
                                                       .arg(shot.size.width())
                                                       .arg(shot.size.height())
                                                       .arg(theme));
        window.grab().save(path);
        written.append(path);
        window.navigator()->popToHome();
        settle();
    }
    blockingWait(state.setContinuousNotebook(wasContinuous));
    return written;
}

QStringList renderCellScreenshots(AppState &state, const QString &folder)
{
    // A page of Arabic items and numbers at the lowest and the highest rows, drawn at 2× zoom with
    // the text placed by its font metrics ("before") and with its ink centred ("after").
    QList<LedgerEntry> rows;
    const char16_t *items[]
        = {u"سكر", u"زيت طعام", u"أرز بسمتي", u"شاي", u"بن", u"جبنة بيضاء", u"صابون غسيل", u"فول مصري"};
    for (int i = 0; i < kRowsPerPage; ++i) {
        LedgerEntry row;
        row.notebookId = 1;
        row.rowIndex = i;
        row.itemName = QString::fromUtf16(items[i % 8]);
        row.quantity = 1 + i % 4 + (i % 3 == 0 ? 0.5 : 0);
        row.unitPriceMinor = (i + 1) * 12500;
        rows.append(row);
    }
    const NotebookPages pages(1, {1}, rows);
    QStringList written;
    LedgerGlyphMetrics &metrics = LedgerGlyphMetrics::shared();
    for (const int rowHeight : {16, 32}) {
        for (const bool centred : {false, true}) {
            metrics.clear();
            metrics.setEnabled(centred);
            QWidget window;
            auto *view = new LedgerPageView(&window);
            view->applyTheme(Theme::fromState(state), state.inkColor());
            const QSize size(560, ledger_metrics::kReservedHeight + kRowsPerPage * rowHeight);
            window.resize(size);
            view->resize(size);
            view->showPage(pages, 1, true);
            window.show();
            settle();
            QImage image(size * 2, QImage::Format_ARGB32);
            image.setDevicePixelRatio(2);
            image.fill(Theme::fromState(state).background);
            view->render(&image);
            const QString path = QDir(folder).filePath(
                QStringLiteral("ledger_cells_%1px_%2.png").arg(rowHeight).arg(centred ? "centred" : "metrics"));
            image.save(path);
            written.append(path);
        }
    }
    metrics.setEnabled(true);
    metrics.clear();
    return written;
}

QStringList renderLinkScreenshots(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The button's three states and the introduction's expanded pill, at 2×.
    {
        QWidget card;
        card.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&card);
        const struct {
            LedgerLinkStatus status;
            bool introduce;
        } states[] = {{LedgerLinkStatus::Unlinked, false}, {LedgerLinkStatus::Linked, false},
            {LedgerLinkStatus::Broken, false}, {LedgerLinkStatus::Unlinked, true}};
        for (const auto &entry : states) {
            auto *row = new LinkedTotalRow(&card);
            row->applyTheme(Theme::fromState(state));
            row->setContent(QStringLiteral("المجموع الكلي للدفتر"), QStringLiteral("230,650"), true);
            row->claimIntroduction = [introduce = entry.introduce] { return introduce; };
            row->setLink(entry.status, true);
            layout->addWidget(row);
        }
        card.resize(420, 4 * (LinkedTotalRow::kHeight + 8) + 20);
        card.show();
        // The last row introduces itself: taken once it has widened.
        settle([&card] {
            const auto buttons = card.findChildren<LedgerLinkButton *>();
            return !buttons.isEmpty() && buttons.last()->expanded();
        });
        QImage image(card.size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        card.render(&image);
        const QString path = QDir(folder).filePath(QStringLiteral("link_button_states_%1.png").arg(theme));
        image.save(path);
        written.append(path);
    }
    // The spotlight over the notebooks tab, around the link button of the open notebook.
    auto *shell = qobject_cast<HomeShell *>(window.navigator()->widget(0));
    auto *list = shell ? qobject_cast<NotebookListScreen *>(shell->tabScreen(0)) : nullptr;
    if (!list || state.notebooks().isEmpty())
        return written;
    state.setTab(0);
    window.resize(1280, 800);
    settle();
    list->openNotebook(state.notebooks().first().id);
    settle();
    if (NotebookEditorPage *editor = list->editor()) {
        const auto rows = editor->findChildren<LinkedTotalRow *>();
        for (LinkedTotalRow *row : rows) {
            if (!row->isVisible())
                continue;
            QWidget *button = row->linkButton();
            auto *spotlight = new LinkSpotlight(&window, QRect(button->mapTo(&window, QPoint()), button->size()));
            spotlight->show();
            settle();
            const QString path = QDir(folder).filePath(QStringLiteral("link_spotlight_%1.png").arg(theme));
            window.grab().save(path);
            written.append(path);
            delete spotlight;
            break;
        }
    }
    return written;
}

} // namespace

// Statement pages as printed: the first customer's whole statement (first page, continuation,
// second currency) and one of a period without movements (an empty section), at 100 dpi.
QStringList renderStatementScreenshots(AppState &state, const QString &folder)
{
    QStringList written;
    if (state.customers().isEmpty())
        return written;
    const CustomerRecord customer = state.customers().first();
    StatementInput input;
    input.customer = customer;
    input.movements = blockingWait(state.database().transactionsForCustomer(customer.id, QString()));
    input.defaultCurrency = state.defaultCurrency();
    input.storeDescription = state.storeDescription();
    input.storePhone = state.storePhone();
    input.storeCountry = state.storeCountry();
    input.storeLogo = state.storeLogo();
    const auto render = [&](const StatementInput &statement, const QString &name, int maxPages) {
        QTemporaryFile pdf;
        if (!pdf.open() || pdf.write(customerStatement(statement)) < 0 || !pdf.flush())
            return;
        rasterisePdf(pdf.fileName(), 100, [&](int number, const QImage &page) {
            if (number > maxPages)
                return;
            const QString path = QDir(folder).filePath(QStringLiteral("statement_%1_page%2.png").arg(name).arg(number));
            flattenOnWhite(page).save(path);
            written.append(path);
        });
    };
    render(input, QStringLiteral("all"), 4);
    StatementInput empty = input;
    empty.currencyFilter = CurrencyOption::usd().code;
    empty.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    empty.to = QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59));
    render(empty, QStringLiteral("empty_period"), 1);
    return written;
}

// The first notebook printed, with a logo, a long store description and an item name too long for
// its box (it must shrink, not overflow): the first paged page, and the first two pages of the
// continuous print-out.
QStringList renderNotebookPrintScreenshots(AppState &state, const QString &folder)
{
    QStringList written;
    if (state.notebooks().isEmpty())
        return written;
    NotebookPrintInput input;
    input.notebook = state.notebooks().first();
    input.entries = blockingWait(state.database().allEntries(input.notebook.id));
    LedgerEntry longName;
    longName.notebookId = input.notebook.id;
    longName.rowIndex = 1;
    longName.itemName = QStringLiteral("زيت سمسم صافي معصور على البارد عبوة كبيرة من المعصرة الشمالية");
    longName.quantity = 2;
    longName.unitPriceMinor = 1250000;
    input.entries.removeIf([](const LedgerEntry &e) { return e.pageNumber == 1 && e.rowIndex == 1; });
    input.entries.append(longName);
    input.pageTotals = blockingWait(state.database().pageTotals(input.notebook.id));
    input.grandTotal = blockingWait(state.database().notebookTotal(input.notebook.id));
    input.showGrandTotal = true;
    input.storeDescription = QStringLiteral("بقالة النيل الكبرى، مواد غذائية وأدوات منزلية");
    input.storePhone = QStringLiteral("0912345678");
    input.storeCountry = QStringLiteral("حي النصر - أم درمان");
    QImage logo(240, 240, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        QSvgRenderer(QStringLiteral(":/branding/varnelo_logo.svg")).render(&painter);
    }
    QByteArray logoBytes;
    QBuffer buffer(&logoBytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    input.storeLogo = logoBytes;
    const auto render = [&](const NotebookPrintInput &print, const QString &name, int maxPages) {
        QTemporaryFile pdf;
        if (!pdf.open() || pdf.write(buildNotebookPdf(print)) < 0 || !pdf.flush())
            return;
        rasterisePdf(pdf.fileName(), 100, [&](int number, const QImage &page) {
            if (number > maxPages)
                return;
            const QString path
                = QDir(folder).filePath(QStringLiteral("notebook_print_%1_page%2.png").arg(name).arg(number));
            flattenOnWhite(page).save(path);
            written.append(path);
        });
    };
    NotebookPrintInput paged = input;
    paged.pageNumbers = {1};
    render(paged, QStringLiteral("paged"), 1);
    NotebookPrintInput continuous = input;
    continuous.continuous = true;
    render(continuous, QStringLiteral("continuous"), 2);
    return written;
}

// The store's print settings sheet, opened from the settings tab's header button.
QStringList renderStoreSheetScreenshot(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    window.resize(1280, 800);
    state.setTab(3);
    settle();
    auto *store = window.findChild<QToolButton *>(QStringLiteral("storePrintSettings"));
    if (!store)
        return written;
    store->click();
    settle([] { return visibleDialog() != nullptr; });
    if (QDialog *dialog = visibleDialog()) {
        const QString path
            = QDir(folder).filePath(QStringLiteral("store_print_settings_%1.png").arg(dark ? "dark" : "light"));
        dialog->grab().save(path);
        written.append(path);
        dialog->reject();
    }
    settle();
    state.setTab(0);
    return written;
}

// The whole length of the settings column, at both widths.
QStringList renderSettingsScreenshots(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    state.setTab(3);
    for (const int width : {1280, 420}) {
        window.resize(width, 800);
        settle();
        auto *scroll = window.findChild<SettingsScreen *>()->findChild<QScrollArea *>();
        QWidget *content = scroll->widget();
        const QSize viewport = content->size();
        content->resize(viewport.width(),
            content->heightForWidth(viewport.width()) > 0 ? content->heightForWidth(viewport.width())
                                                          : content->sizeHint().height());
        const QString path
            = QDir(folder).filePath(QStringLiteral("settings_full_%1_%2.png").arg(width).arg(dark ? "dark" : "light"));
        content->grab().save(path);
        written.append(path);
        content->resize(viewport);
    }
    // The other tabs after the primary colour and the font size were changed from the settings.
    const QColor primary = state.primaryColor();
    const double scale = state.fontScale();
    window.resize(1280, 800);
    blockingWait(state.setPrimaryColor(QColor(0xFF6F40DF)));
    blockingWait(state.setFontScale(AppState::kMaxFontScale));
    for (const int tab : {0, 1, 2}) {
        state.setTab(tab);
        settle();
        const QString path
            = QDir(folder).filePath(QStringLiteral("restyled_tab%1_%2.png").arg(tab).arg(dark ? "dark" : "light"));
        window.grab().save(path);
        written.append(path);
    }
    blockingWait(state.setPrimaryColor(primary));
    blockingWait(state.setFontScale(scale));
    settle();
    state.setTab(0);
    return written;
}

// The colour and currency pickers of the settings, and an information page pushed over the home.
QStringList renderPickerScreenshots(MainWindow &window, AppState &state, const QString &folder, bool dark)
{
    QStringList written;
    Navigator *navigator = window.navigator();
    const ScreenContext *context = window.screenContext();
    if (!navigator || !context)
        return written;
    window.resize(1280, 800);
    settle();
    const Theme theme = Theme::fromState(state);
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // Takes the dialog on screen after `prepare` has filled it in, then closes it.
    const auto shoot = [&](const QString &name, const std::function<void(QDialog *)> &prepare = {}) {
        settle([] { return visibleDialog() != nullptr; });
        QDialog *dialog = visibleDialog();
        if (!dialog)
            return;
        if (prepare)
            prepare(dialog);
        settle();
        const QString path = QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(name, mode));
        dialog->grab().save(path);
        written.append(path);
        dialog->reject();
        settle([] { return visibleDialog() == nullptr; });
    };
    auto colorCode = showColorCodeDialog(navigator, theme, QStringLiteral("إضافة لون للتطبيق"));
    shoot(QStringLiteral("color_code_dialog"), [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("code"))->setText(QStringLiteral("#F4511E"));
    });
    auto wheel = showRgbColorPickerDialog(navigator, theme, QColor::fromRgba(0xFF4F7942));
    shoot(QStringLiteral("rgb_color_picker"));
    auto currency = showCurrencyDialog(navigator, theme, CurrencyOption::all());
    shoot(QStringLiteral("currency_dialog"));
    // The same dialog refusing an entry, with a message under each field.
    auto refused = showCurrencyDialog(navigator, theme, CurrencyOption::all());
    shoot(QStringLiteral("currency_dialog_errors"), [](QDialog *dialog) {
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("إضافة"))
                button->click();
    });

    // The PIN dialogs of the lock: set-up with two digits typed and a refused confirmation, and
    // the question that switching the lock off asks.
    auto pinSetUp = showPinSetupDialog(navigator, theme);
    shoot(QStringLiteral("pin_setup_dialog"), [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(QStringLiteral("1357"));
        dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("13"));
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("حفظ"))
                button->click();
    });
    auto pinEntry = showPinEntryDialog(navigator, theme, QStringLiteral("إيقاف قفل التطبيق"),
        QStringLiteral("أدخل رمزك السري لإيقاف القفل على هذا الكمبيوتر."), QStringLiteral("إيقاف القفل"));
    shoot(QStringLiteral("pin_entry_dialog"));

    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        window.resize(size);
        navigator->openPage(context->routes.informationPage(InformationPage::privacy));
        settle();
        const QString path = QDir(folder).filePath(
            QStringLiteral("information_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(mode));
        window.grab().save(path);
        written.append(path);
        navigator->popToHome();
        settle();
    }
    return written;
}

// The app lock's screen on its own (the demo has no lock): in PIN mode as it first shows, narrow
// after a wrong PIN with two digits typed again, and in biometric mode while the prompt is open.
QStringList renderLockScreenshots(AppState &state, const QString &folder, bool dark)
{
    struct Shot {
        const char *name;
        QSize size;
        bool biometric;
        bool busy;
        std::optional<QString> message;
        QString typed;
    };
    const Shot shots[] = {{"pin", {1280, 800}, false, false, std::nullopt, {}},
        {"pin", {420, 800}, false, false, QStringLiteral("الرمز غير صحيح. حاول مرة أخرى."), QStringLiteral("25")},
        {"biometric_busy", {420, 800}, true, true, std::nullopt, {}}};
    QStringList written;
    const Theme theme = Theme::fromState(state);
    for (const Shot &shot : shots) {
        LockScreen screen;
        screen.applyTheme(theme);
        screen.showState({shot.biometric, false, std::nullopt, false, std::nullopt});
        screen.resize(shot.size);
        screen.show();
        screen.showState({shot.biometric, shot.busy, shot.message, false,
            shot.biometric ? std::nullopt : std::optional<QString>(QStringLiteral("نسيت الرمز؟"))});
        screen.pinField()->setText(shot.typed);
        screen.focusInput();
        settle();
        const QString path = QDir(folder).filePath(QStringLiteral("lock_%1_%2x%3_%4.png")
                                                       .arg(QLatin1String(shot.name))
                                                       .arg(shot.size.width())
                                                       .arg(shot.size.height())
                                                       .arg(dark ? "dark" : "light"));
        screen.grab().save(path);
        written.append(path);
    }
    return written;
}

// The welcome screen of signed-out users, on its own, ready to sign in and without the settings
// that make signing in possible.
QStringList renderWelcomeScreenshots(MainWindow &window, const QString &folder, bool dark)
{
    QStringList written;
    const ScreenContext *context = window.screenContext();
    if (!context)
        return written;
    for (const auto &[size, configured] :
        {std::pair{QSize(1280, 800), true}, std::pair{QSize(420, 800), true}, std::pair{QSize(420, 800), false}}) {
        WelcomeScreen screen(
            *context, [] { return QCoro::Task<>(); }, [] {}, configured);
        screen.resize(size);
        screen.show();
        settle();
        const QString path = QDir(folder).filePath(QStringLiteral("welcome_%1x%2_%3%4.png")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(dark ? "dark" : "light")
                                                       .arg(configured ? "" : "_unconfigured"));
        screen.grab().save(path);
        written.append(path);
    }
    return written;
}

QStringList renderScreenshots(MainWindow &window, AppState &state, const QString &folder)
{
    QDir().mkpath(folder);
    QStringList written;
    const bool wasDark = state.darkMode();
    for (const bool dark : {false, true}) {
        blockingWait(state.setDarkMode(dark));
        for (const int tab : {0, 1, 2, 3}) {
            state.setTab(tab);
            // The light/dark transition and the tab's fade end before the pictures are taken.
            settle();
            // The reports and settings tabs also at the width that shows their side panels.
            QList<QSize> sizes{QSize(1280, 800), QSize(420, 800)};
            if (tab >= 2)
                sizes.append(QSize(1600, 900));
            for (const QSize size : std::as_const(sizes)) {
                window.resize(size);
                settle();
                static const char *const names[] = {"notebooks", "accounts", "reports", "settings"};
                const QString path = QDir(folder).filePath(QStringLiteral("%1_%2x%3_%4.png")
                                                               .arg(QLatin1String(names[tab]))
                                                               .arg(size.width())
                                                               .arg(size.height())
                                                               .arg(dark ? "dark" : "light"));
                window.grab().save(path);
                written.append(path);
            }
        }
        state.setTab(0);
        written += renderAccountScreenshots(window, state, folder, dark);
        written += renderNotebookScreenshots(window, state, folder, dark);
        written += renderLinkScreenshots(window, state, folder, dark);
        written += renderStoreSheetScreenshot(window, state, folder, dark);
        written += renderSettingsScreenshots(window, state, folder, dark);
        written += renderPickerScreenshots(window, state, folder, dark);
        written += renderLockScreenshots(state, folder, dark);
        written += renderWelcomeScreenshots(window, folder, dark);
    }
    blockingWait(state.setDarkMode(wasDark));
    written += renderCellScreenshots(state, folder);
    written += renderStatementScreenshots(state, folder);
    written += renderNotebookPrintScreenshots(state, folder);
    return written;
}

} // namespace varnelo
