/*
 * Puts a print menu and a share menu on two tool buttons and turns the chosen entry into a PDF
 * that is printed, saved or shared. print and share reduce the choice to a Job, and prepare
 * carries it out: it waits for pending saves, reads the rows, builds the PDF on a worker thread
 * and then delivers it. m_printing admits one job at a time and disables both buttons meanwhile.
 * Because the host can vanish during an await, prepare tests a guard pointer before it touches
 * members again.
 */
#include "screens/notebook_print_flow.h"

#include "app_state/app_state.h"
#include "app_state/notebook_session.h"
#include "async/on_worker_thread.h"
#include "data/app_database.h"
#include "documents/notebook_document.h"
#include "documents/share_document.h"
#include "models/app_error.h"
#include "models/bidi_text.h"
#include "platform/atomic_file.h"
#include "platform/file_picker.h"
#include "platform/printing_service.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"

#include <QDebug>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace varnelo {

namespace {

constexpr int kButtonIcon = 22;
const QString kSaveAction = QStringLiteral("حفظ PDF");

QToolButton *menuButton(const QString &tooltip, const char *name, QWidget *host)
{
    auto *button = new QToolButton(host);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIconSize(QSize(kButtonIcon, kButtonIcon));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::TabFocus); // Tab reaches it; a click leaves the cell being typed into
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    return button;
}

} // namespace

// What one action takes out of the notebook.
struct NotebookPrintFlow::Job {
    // With all three at their defaults the job prints the current page. share and save are not set
    // together: print() fills only save, and share() fills only share.
    bool allPages = false;
    std::optional<Share> share;
    bool save = false;
};

QString notebookPdfFileName(const QString &title, std::optional<int> page)
{
    const QString name = fileNamePart(title);
    if (page)
        return name + QStringLiteral("-صفحة-") + QString::number(*page) + QStringLiteral(".pdf");
    return name + QStringLiteral("-دفتر.pdf");
}

// Takes the services it needs and not the flow, so that a message bar action can call it after the
// flow has gone. A cancelled folder choice ends silently; a failed write is reported in place of
// the success message.
void saveNotebookPdf(FilePicker &files, MessageBar &messages, const QByteArray &pdf, const QString &fileName)
{
    const std::optional<QString> folder = files.chooseFolder(QStringLiteral("اختر مجلداً لحفظ ملف PDF"));
    if (!folder)
        return;
    const QString path = QDir(*folder).filePath(fileName);
    try {
        writeFileAtomically(path, pdf);
    } catch (const AppError &error) {
        messages.showMessage(QStringLiteral("تعذر حفظ ملف PDF: ") + error.message());
        return;
    }
    // The path is marked left to right, or its parts could be reordered inside the Arabic
    // sentence.
    messages.showMessage(QStringLiteral("تم حفظ ملف PDF: ") + leftToRight(QDir::toNativeSeparators(path)));
}

NotebookPrintFlow::NotebookPrintFlow(
    const ScreenContext &context, NotebookSession &session, std::function<int()> currentPage, QWidget *host)
    : QObject(host), m_context(context), m_session(session), m_currentPage(std::move(currentPage)),
      m_printButton(menuButton(QStringLiteral("طباعة الدفتر"), "printNotebook", host)),
      m_shareButton(menuButton(QStringLiteral("مشاركة الدفتر"), "shareNotebook", host)),
      m_printMenu(new QMenu(m_printButton)), m_shareMenu(new QMenu(m_shareButton)),
      m_progress(new BusyIndicator(16, m_printButton))
{
    m_printButton->setMenu(m_printMenu);
    m_shareButton->setMenu(m_shareMenu);
    m_progress->hide();
    connect(&m_context.state, &AppState::changed, this, &NotebookPrintFlow::updateMenus);
    updateMenus();
    applyTheme();
}

// Runs on every state change but rebuilds only when the paged setting has flipped; the value last
// built for is kept as a property on the print menu. The property is invalid on the first call,
// which therefore builds. Paged mode gives four print entries and three share entries, continuous
// mode two of each.
void NotebookPrintFlow::updateMenus()
{
    const bool paged = !m_context.state.continuousNotebook();
    if (m_printMenu->property("paged").isValid() && m_printMenu->property("paged").toBool() == paged)
        return;
    m_printMenu->setProperty("paged", paged);
    m_printMenu->clear();
    m_shareMenu->clear();
    const auto addPrint = [this](const QString &text, const char *name, Print action) {
        QAction *entry = m_printMenu->addAction(text, this, [this, action] { print(action); });
        entry->setObjectName(QLatin1String(name));
    };
    const auto addShare = [this](const QString &text, const char *name, Share kind) {
        QAction *entry = m_shareMenu->addAction(text, this, [this, kind] { share(kind); });
        entry->setObjectName(QLatin1String(name));
    };
    if (paged)
        addPrint(QStringLiteral("طباعة الصفحة الحالية"), "print_current", Print::CurrentPage);
    addPrint(paged ? QStringLiteral("طباعة الدفتر كاملاً") : QStringLiteral("طباعة الدفتر"), "print_all",
        Print::WholeNotebook);
    if (paged)
        addPrint(QStringLiteral("حفظ الصفحة الحالية PDF"), "save_current", Print::SaveCurrentPage);
    addPrint(QStringLiteral("حفظ الدفتر PDF"), "save_all", Print::SaveWholeNotebook);
    if (paged)
        addShare(QStringLiteral("مشاركة الصفحة الحالية كصورة"), "page", Share::PageAsImages);
    addShare(QStringLiteral("مشاركة كل الصفحات كصور"), "all", Share::AllAsImages);
    addShare(QStringLiteral("مشاركة الدفتر PDF"), "pdf", Share::Pdf);
}

// Also called by setPrinting, since the print icon is taken away while m_printing is set and the
// progress indicator has the button to itself.
void NotebookPrintFlow::applyTheme()
{
    const Theme &theme = m_context.theme.theme();
    m_printButton->setIcon(
        m_printing ? QIcon() : tintedIcon(QStringLiteral(":/icons/documents/print.svg"), theme.primary));
    m_shareButton->setIcon(tintedIcon(QStringLiteral(":/icons/documents/share.svg"), theme.onSurface));
    m_progress->setColor(theme.primary);
}

// Sharing and saving come through here too, so both buttons are disabled during such a job and the
// indicator shows on the print button.
void NotebookPrintFlow::setPrinting(bool on)
{
    m_printing = on;
    m_printButton->setEnabled(!on);
    m_shareButton->setEnabled(!on);
    // Centred anew on each call because layout can resize the button after construction: a 36 wide
    // button and a 16 wide indicator give an offset of 10.
    m_progress->move(
        (m_printButton->width() - m_progress->width()) / 2, (m_printButton->height() - m_progress->height()) / 2);
    m_progress->setVisible(on);
    applyTheme();
}

// Not a coroutine itself: it hands on prepare's task, with the job copied. SaveWholeNotebook sets
// both flags, CurrentPage neither.
QCoro::Task<> NotebookPrintFlow::print(Print action)
{
    Job job;
    job.allPages = action == Print::WholeNotebook || action == Print::SaveWholeNotebook;
    job.save = action == Print::SaveCurrentPage || action == Print::SaveWholeNotebook;
    return prepare(job);
}

QCoro::Task<> NotebookPrintFlow::share(Share kind)
{
    Job job;
    job.allPages = kind != Share::PageAsImages;
    job.share = kind;
    return prepare(job);
}

// A call during a running job returns at once, as does one before the session has loaded its
// notebook. The flag is set before the first await, so a second call cannot slip in between. From
// then on each exit with the object alive must call setPrinting(false), or both buttons stay
// disabled.
QCoro::Task<> NotebookPrintFlow::prepare(Job job)
{
    if (m_printing || !m_session.loaded() || !m_session.notebook())
        co_return;
    QPointer<NotebookPrintFlow> self(this);
    setPrinting(true);
    const ScreenContext &context = m_context; // the editor's: touched only while `self` lives
    // Page, id and mode are fixed before the first await, so turning a page while saves finish
    // does not change the job.
    const int page = m_currentPage();
    const qint64 notebookId = m_session.notebookId();
    const bool continuous = context.state.continuousNotebook();
    std::optional<QByteArray> pdf;
    QString fileName;
    try {
        // The row typed just before is written first.
        auto saving = m_session.waitForSaves();
        co_await std::move(saving);
        if (!self)
            co_return;
        auto reading = m_session.database().allEntries(notebookId);
        QList<LedgerEntry> rows = co_await std::move(reading);
        if (!self)
            co_return;
        // Read after the saves, with no further await until the input is filled, so that page
        // list, totals and record come from one moment.
        const NotebookPages &pages = m_session.pages();
        NotebookPrintInput input;
        input.continuous = continuous;
        if (!continuous && !job.allPages)
            rows.removeIf([page](const LedgerEntry &row) { return row.pageNumber != page; });
        input.entries = rows;
        input.pageNumbers = job.allPages ? pages.pages() : QList<int>{page};
        // Printing page 2 of 5 omits the grand total; page 5, the whole notebook or continuous
        // mode shows it. Sharing shows it in continuous mode only.
        input.showGrandTotal = job.share ? continuous : continuous || job.allPages || page == pages.lastPage();
        input.grandTotal = pages.notebookTotal();
        input.pageTotals = pages.pageTotals();
        input.notebook = *m_session.notebook();
        // Pages added while the editor is open are not in the record read with it.
        input.notebook.pageCount = pages.lastPage();
        input.storeCountry = context.state.storeCountry();
        input.storeDescription = context.state.storeDescription();
        input.storeLogo = context.state.storeLogo();
        input.storePhone = context.state.storePhone();
        fileName = notebookPdfFileName(input.notebook.title, job.allPages ? std::nullopt : std::optional<int>(page));
        // The worker gets its own copy of the input and so does not reach into the session from
        // another thread.
        auto building = onWorkerThread([input] { return buildNotebookPdf(input); });
        pdf = co_await std::move(building);
        if (!self)
            co_return;
        if (job.share) {
            auto sharing = shareDocument(*pdf, QStringLiteral("دفتر-") + QString::number(notebookId),
                *job.share != Share::Pdf, context.documents.share, context.documents.temporaryFolder);
            const QString said = co_await std::move(sharing);
            if (!self)
                co_return;
            context.messages.showMessage(said);
            setPrinting(false);
            co_return;
        }
        if (job.save) {
            saveNotebookPdf(context.documents.files, context.messages, *pdf, fileName);
            if (self) // the folder chooser is modal: the editor may have gone meanwhile
                setPrinting(false);
            co_return;
        }
    } catch (const std::exception &error) {
        if (self) {
            const auto *appError = dynamic_cast<const AppError *>(&error);
            context.messages.showMessage(
                QStringLiteral("تعذرت الطباعة: ") + (appError ? appError->message() : QString::fromUtf8(error.what())));
            setPrinting(false);
        }
        co_return;
    }

    // Printing: a computer without printers is offered the PDF instead of an empty dialog.
    const QByteArray bytes = *pdf;
    // The action captures copies and pointers to the two services, not the flow, because the
    // message can outlast the editor. The services themselves must live as long as the message.
    const auto offerSaving = [&context, bytes, fileName](const QString &text) {
        FilePicker *files = &context.documents.files;
        MessageBar *messages = &context.messages;
        messages->showPersistent(text, kSaveAction,
            [files, messages, bytes, fileName] { saveNotebookPdf(*files, *messages, bytes, fileName); });
    };
    // Three outcomes: no value means the question failed and the dialog is tried anyway, an empty
    // list leads to the offer to save, and a filled list goes on to the dialog.
    std::optional<QStringList> printers;
    try {
        auto asking = context.documents.printing.printerNames();
        printers = co_await std::move(asking);
    } catch (const std::exception &) {
        printers.reset(); // a failed question says nothing either way
    }
    if (!self)
        co_return;
    if (printers && printers->isEmpty()) {
        offerSaving(QStringLiteral("لا توجد طابعة مثبتة في ويندوز. يمكنك حفظ الدفتر PDF."));
        setPrinting(false);
        co_return;
    }
    try {
        auto printing = context.documents.printing.printPdf(bytes, fileName);
        const PrintOutcome outcome = co_await std::move(printing);
        if (!self)
            co_return;
        // A cancel is the user's own choice: nothing is said.
        if (const QString said = printOutcomeText(outcome); !said.isEmpty())
            context.messages.showMessage(said);
    } catch (const std::exception &error) {
        // Logged even when the object has gone; the offer needs it alive, since context refers to
        // its member.
        qWarning().noquote() << "Windows print dialog failed:" << error.what();
        if (self)
            offerSaving(QStringLiteral("تعذر فتح نافذة الطباعة. يمكنك حفظ الدفتر PDF."));
    }
    if (self)
        setPrinting(false);
}

} // namespace varnelo
