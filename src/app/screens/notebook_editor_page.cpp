#include "screens/notebook_editor_page.h"

#include "app_state/app_state.h"
#include "app_state/notebook_session.h"
#include "models/app_error.h"
#include "screens/ai/ai_assistant_sheet.h"
#include "screens/notebook_editor_bars.h"
#include "screens/notebook_link_flow.h"
#include "screens/notebook_print_flow.h"
#include "ui/message_bar.h"
#include "ui/theme_controller.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/busy_indicator.h"
#include "widgets/continuous_ledger_view.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_page_view.h"
#include "widgets/ledger_pager.h"
#include "widgets/ledger_spread.h"
#include "widgets/linked_total_row.h"
#include "widgets/page_strip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace varnelo {

NotebookEditorPage::NotebookEditorPage(const ScreenContext &context, qint64 notebookId, bool embedded, QWidget *parent)
    : QWidget(parent), m_context(context), m_notebookId(notebookId), m_embedded(embedded),
      m_root(new QStackedWidget(this)), m_progress(new BusyIndicator), m_content(new QWidget),
      m_bars(new NotebookEditorBars(embedded, m_content)), m_strip(new PageStrip(m_content)),
      m_views(new QStackedWidget(m_content)), m_pager(new LedgerPager(m_views)),
      m_continuous(new ContinuousLedgerView(m_views))
{
    setProperty("notebookId", notebookId);
    // Row writes outlive the editor; their failures go to the message bar while it exists.
    m_session = new NotebookSession(
        m_context.state, notebookId,
        [messages = QPointer<MessageBar>(&m_context.messages)](const QString &message) {
            if (messages)
                messages->showMessage(message);
        },
        this);
    m_linkFlow = new NotebookLinkFlow(m_context, *m_session, this);
    connect(m_linkFlow, &NotebookLinkFlow::linksChanged, this, &NotebookEditorPage::updateLinkRows);
    connect(m_linkFlow, &NotebookLinkFlow::reloadRequested, this, [this] { load(); });
    // The rows on screen are read again when the data was replaced whole (from the cloud or a
    // local copy): typing into a row that looks empty must never overwrite one that came since.
    connect(&m_context.state.cloudSync(), &CloudSync::dataReplaced, this, [this] { load(); });
    m_printFlow = new NotebookPrintFlow(
        m_context, *m_session, [this] { return pages().pages().value(m_current, 1); }, this);
    // Ctrl+P anywhere in the editor prints the whole notebook.
    auto *printAll = new QShortcut(QKeySequence::Print, this);
    printAll->setContext(Qt::WidgetWithChildrenShortcut);
    connect(
        printAll, &QShortcut::activated, this, [this] { m_printFlow->print(NotebookPrintFlow::Print::WholeNotebook); });
    buildLayout();
    connectParts();
    connect(&m_context.theme, &ThemeController::themeChanged, this, &NotebookEditorPage::applyTheme);
    applyTheme(m_context.theme.theme());
    m_root->setCurrentIndex(0);
    rebuild(false);
    load();
}

// The progress page, the bars, the page strip (in the toolbar of an embedded editor, in a row of
// its own otherwise) and the views.
void NotebookEditorPage::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_root);

    auto *progressPage = new QWidget;
    auto *progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_root->addWidget(progressPage);
    m_root->addWidget(m_content);
    // Both wait until the content is in the editor. The spread's cells then follow the other views'
    // in the focus chain, which decides where the focus lands when the window shows; the print
    // buttons, laid out in a bar, keep their place in that chain.
    m_spread = new LedgerSpread(m_views);
    // The assistant opened on this notebook and the page in view; a confirmed write reads it again.
    m_assistant = new AiAppBarButton(m_content);
    connect(m_assistant, &AiAppBarButton::clicked, this, [this] {
        AiScope scope;
        scope.mode = AiMode::Notebook;
        scope.notebookId = m_notebookId;
        scope.notebookTitle = notebook() ? notebook()->title.trimmed() : QString();
        if (!pages().pages().isEmpty())
            scope.currentPage = pages().pages().value(m_current);
        showAiAssistant(m_context, scope, [self = QPointer<NotebookEditorPage>(this)] {
            if (self)
                self->load();
        });
    });
    m_bars->layOut(m_strip, m_assistant, m_printFlow->shareButton(), m_printFlow->printButton());

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(Spacing::xs);
    content->addWidget(m_bars->topBar());
    content->addWidget(m_bars->toolbar());
    if (!m_embedded) {
        auto *stripRow = new QHBoxLayout;
        stripRow->setContentsMargins(10, 0, 10, 0);
        stripRow->addWidget(m_strip);
        content->addLayout(stripRow);
    }
    content->addWidget(m_bars->titleBar());
    auto *viewsRow = new QHBoxLayout;
    viewsRow->setContentsMargins(m_embedded ? 12 : 10, 0, m_embedded ? 12 : 10, 8);
    viewsRow->addWidget(m_views);
    content->addLayout(viewsRow, 1);
    m_bars->showKind();
    m_strip->setFades(m_embedded);
}

// The views in their stack, and what each part of the editor answers to.
void NotebookEditorPage::connectParts()
{
    m_views->addWidget(m_pager);
    m_views->addWidget(m_spread);
    m_views->addWidget(m_continuous);
    connectView(m_pager->view());
    for (LedgerPageView *half : m_spread->halfViews())
        connectView(half);
    connectView(m_continuous);
    m_continuous->setStorageKey(QStringLiteral("connected-notebook-") + QString::number(m_notebookId));
    connect(m_continuous, &ContinuousLedgerView::cellFocusLeft, this, [this] {
        // The row being typed into may leave the sheet (it became empty) once the focus moved on.
        QTimer::singleShot(0, this, [this] {
            m_pinnedRow.reset();
            if (m_view == View::Continuous)
                updateContinuousRows(false);
        });
    });
    connect(m_pager, &LedgerPager::swipeRequested, this, [this](int step) { selectPage(m_current + step); });
    connect(m_strip, &PageStrip::pageSelected, this, &NotebookEditorPage::selectPage);
    connect(m_strip, &PageStrip::deleteRequested, this, [this](int index) { deletePage(index); });
    connect(m_spread, &LedgerSpread::deleteRequested, this, [this](int index) { deletePage(index); });
    connect(m_spread, &LedgerSpread::addPageRequested, this, [this] { addPage(); });
    connect(m_bars, &NotebookEditorBars::backRequested, this, &NotebookEditorPage::closeRequested);
    connect(m_bars, &NotebookEditorBars::addPageRequested, this, [this] { addPage(); });
    connect(&m_context.state, &AppState::changed, this, [this] { rebuild(false); });
    for (LinkedTotalRow *row : summaryRows()) {
        row->claimIntroduction = [this] { return m_linkFlow->claimIntroduction(); };
        row->claimSpotlight = [this] { return m_linkFlow->claimSpotlight(); };
        connect(row, &LinkedTotalRow::linkPressed, this, [this] { onLinkPressed(); });
    }
}

void NotebookEditorPage::connectView(QObject *view)
{
    // Page views and the continuous sheet speak the same three signals.
    if (auto *page = qobject_cast<LedgerPageView *>(view)) {
        connect(page, &LedgerPageView::cellEdited, this, &NotebookEditorPage::saveCell);
        connect(page, &LedgerPageView::cellSubmitted, this, &NotebookEditorPage::advanceCellFocus);
        connect(page, &LedgerPageView::verticalMoveRequested, this, &NotebookEditorPage::moveCellFocus);
    } else if (auto *sheet = qobject_cast<ContinuousLedgerView *>(view)) {
        connect(sheet, &ContinuousLedgerView::cellEdited, this, &NotebookEditorPage::saveCell);
        connect(sheet, &ContinuousLedgerView::cellSubmitted, this, &NotebookEditorPage::advanceCellFocus);
        connect(sheet, &ContinuousLedgerView::verticalMoveRequested, this, &NotebookEditorPage::moveCellFocus);
    }
}

// ---- loading

QCoro::Task<> NotebookEditorPage::load()
{
    QPointer<NotebookEditorPage> self(this);
    try {
        auto read = m_session->load();
        const bool found = co_await std::move(read);
        if (!self)
            co_return;
        if (!found) {
            // Gone (archived elsewhere, or another account): a pushed editor closes, an embedded one waits.
            if (!m_embedded)
                Q_EMIT closeRequested();
            co_return;
        }
        if (m_current < 0 || m_current >= pages().pages().size())
            m_current = 0;
        m_loading = false;
        rebuild(true);
        m_strip->scrollToCurrent();
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر فتح الدفتر: ") + error.message());
    }
}

void NotebookEditorPage::setLoading(bool on)
{
    m_loading = on;
    m_root->setCurrentIndex(on ? 0 : 1);
}

// ---- building what is shown

void NotebookEditorPage::rebuild(bool force)
{
    if (m_loading) {
        m_root->setCurrentIndex(0);
        return;
    }
    m_root->setCurrentIndex(1);
    // The title follows edits made from the list while the editor is open.
    for (const auto &listed : m_context.state.notebooks())
        if (listed.id == m_notebookId)
            m_session->followTitle(listed.title);
    m_bars->setTitle(notebook() ? notebook()->title : QString());

    View view = View::Paged;
    if (m_context.state.continuousNotebook())
        view = View::Continuous;
    else if (m_embedded && width() >= kSpreadWidth)
        view = View::Spread;
    const bool viewChanged = view != m_view;
    m_view = view;
    const bool paged = view != View::Continuous;
    m_strip->setVisible(paged);
    m_bars->setPaged(paged);
    m_strip->setPages(pages().pages(), m_current);
    m_views->setCurrentWidget(view == View::Paged ? static_cast<QWidget *>(m_pager)
            : view == View::Spread                ? m_spread
                                                  : static_cast<QWidget *>(m_continuous));
    showViews(force || viewChanged, false);
}

void NotebookEditorPage::applyTheme(const Theme &theme)
{
    m_printFlow->applyTheme();
    m_pager->view()->applyTheme(theme, m_context.state.inkColor());
    m_spread->applyTheme(theme, m_context.state.inkColor());
    m_continuous->applyTheme(theme, m_context.state.inkColor());
    m_strip->applyTheme(theme, m_context.state.inkColor());
    m_bars->applyTheme(theme);
    m_assistant->setPrimary(theme.primary);
    m_progress->setColor(theme.primary);
    update(); // the embedded card is painted
}

void NotebookEditorPage::showViews(bool force, bool animate)
{
    if (pages().pages().isEmpty())
        return;
    m_bars->setPageNumber(pages().pages().value(m_current));
    switch (m_view) {
    case View::Paged: m_pager->showIndex(pages(), m_current, animate, force); break;
    case View::Spread: m_spread->showPages(pages(), m_current, force); break;
    case View::Continuous:
        m_continuous->setNarrow(!m_embedded && width() < kNarrowPageWidth);
        updateContinuousRows(force);
        break;
    }
    updateLinkRows();
}

void NotebookEditorPage::updateContinuousRows(bool force)
{
    QList<RowPosition> positions = pages().continuousPositions();
    // The row being typed into stays in the sheet until the focus leaves it, even when it became empty.
    if (m_pinnedRow && !positions.contains(*m_pinnedRow)) {
        const auto at = std::lower_bound(positions.begin(), positions.end(), *m_pinnedRow,
            [](RowPosition a, RowPosition b) { return std::pair(a.page, a.row) < std::pair(b.page, b.row); });
        positions.insert(at, *m_pinnedRow);
    }
    m_continuous->showRows(&pages(), positions, force);
}

void NotebookEditorPage::updateFigures()
{
    switch (m_view) {
    case View::Paged: m_pager->view()->updateFigures(pages()); break;
    case View::Spread: m_spread->updateFigures(pages()); break;
    case View::Continuous: updateContinuousRows(false); break;
    }
    updateLinkRows();
}

void NotebookEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_loading)
        rebuild(false);
}

void NotebookEditorPage::paintEvent(QPaintEvent *)
{
    // Beside the list the editor stands on a card of its own.
    if (!m_embedded)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_context.theme.theme().card);
    painter.drawRoundedRect(QRectF(rect()), Radius::sheet, Radius::sheet);
}

// ---- typing and saving

void NotebookEditorPage::saveCell(RowPosition at, LedgerField field, const QString &text)
{
    if (m_loading || !m_session->loaded())
        return;
    const int knownLastPage = pages().lastPage();
    try {
        m_session->applyCell(at, field, text);
    } catch (const StateError &refused) {
        // An absurd number: the cell goes back to what is stored and says why.
        if (LedgerCell *typed = cell(at, field))
            typed->showValue(fieldText(pages().entry(at), field), true);
        m_context.messages.showMessage(refused.message());
        return;
    }
    if (m_view == View::Continuous)
        m_pinnedRow = at;
    if (pages().lastPage() != knownLastPage)
        rebuild(false); // the continuous sheet wrote below the last page
    updateFigures();
}

QCoro::Task<> NotebookEditorPage::waitForSaves()
{
    return m_session->waitForSaves();
}

// ---- links to customers' accounts

QList<LinkedTotalRow *> NotebookEditorPage::summaryRows() const
{
    QList<LinkedTotalRow *> rows{m_pager->view()->summary()};
    for (LedgerPageView *half : m_spread->halfViews())
        rows.append(half->summary());
    rows.append(m_continuous->summary());
    return rows;
}

void NotebookEditorPage::updateLinkRows()
{
    const LedgerLinkStatus status = m_linkFlow->status();
    auto totalUnder = [this](LedgerPageView *view) {
        return pages().lastPage() == view->page() ? pages().notebookTotal() : pages().pageTotal(view->page());
    };
    m_pager->view()->summary()->setLink(status, totalUnder(m_pager->view()) > 0);
    const QList<LedgerPageView *> shown = m_spread->shownViews();
    for (LedgerPageView *half : m_spread->halfViews())
        half->summary()->setLink(status, shown.contains(half) && totalUnder(half) > 0);
    m_continuous->summary()->setLink(status, pages().notebookTotal() > 0);
}

} // namespace varnelo
