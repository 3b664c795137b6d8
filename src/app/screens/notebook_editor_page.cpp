#include "screens/notebook_editor_page.h"

#include "app_state/app_state.h"
#include "app_state/notebook_session.h"
#include "async/when_destroyed.h"
#include "models/app_error.h"
#include "screens/notebook_link_flow.h"
#include "screens/notebook_print_flow.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/choice_dialog.h"
#include "widgets/continuous_ledger_view.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_page_view.h"
#include "widgets/ledger_pager.h"
#include "widgets/linked_total_row.h"
#include "widgets/page_strip.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

QToolButton *toolButton(const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIconSize(QSize(22, 22));
    button->setFocusPolicy(Qt::TabFocus); // Tab reaches it; a click never takes the focus from a cell
    return button;
}

} // namespace

NotebookEditorPage::NotebookEditorPage(const ScreenContext &context, qint64 notebookId, bool embedded, QWidget *parent)
    : QWidget(parent), m_context(context), m_notebookId(notebookId), m_embedded(embedded),
      m_root(new QStackedWidget(this)), m_progress(new BusyIndicator), m_content(new QWidget),
      m_topBar(new QWidget(m_content)), m_toolbar(new QWidget(m_content)), m_titleBar(new QWidget(m_content)),
      m_back(toolButton(QStringLiteral("رجوع"), m_topBar)),
      m_addPage(toolButton(QStringLiteral("إضافة صفحة"), m_topBar)),
      m_toolbarAddPage(toolButton(QStringLiteral("إضافة صفحة"), m_toolbar)), m_title(new QLabel(m_topBar)),
      m_subtitle(new QLabel(QStringLiteral("دفتر المعاملات"), m_topBar)), m_titleBarText(new QLabel(m_titleBar)),
      m_titleBarPage(new QLabel(m_titleBar)), m_titleBarIcon(new QLabel(m_titleBar)), m_strip(new PageStrip(m_content)),
      m_toolbarSpacer(new QWidget(m_toolbar)), m_views(new QStackedWidget(m_content)),
      m_pager(new LedgerPager(m_views)), m_spread(new QWidget(m_views)), m_continuous(new ContinuousLedgerView(m_views))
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
    buildBars();
    buildSpread();
    connectParts();
    connect(&m_context.theme, &ThemeController::themeChanged, this, &NotebookEditorPage::applyTheme);
    applyTheme(m_context.theme.theme());
    m_root->setCurrentIndex(0);
    rebuild(false);
    load();
}

// The progress page, the top bar of a pushed editor or the toolbar of an embedded one, the page
// strip and the title bar above the views.
void NotebookEditorPage::buildBars()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_root);

    auto *progressPage = new QWidget;
    auto *progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_root->addWidget(progressPage);
    m_root->addWidget(m_content);

    // Top bar of a pushed editor: back, title over "دفتر المعاملات", add page.
    auto *top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(10, 8, 10, 4);
    top->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addLayout(titles, 1);
    if (!m_embedded) {
        top->addWidget(m_printFlow->shareButton());
        top->addWidget(m_printFlow->printButton());
    }
    top->addWidget(m_addPage);

    // Toolbar of an editor beside the list: the page strip (or a spacer) and add page.
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(8, 6, 8, 2);
    bar->addWidget(m_toolbarSpacer, 1);
    if (m_embedded) {
        bar->addWidget(m_strip, 1);
        bar->addWidget(m_printFlow->shareButton());
        bar->addWidget(m_printFlow->printButton());
    }
    bar->addWidget(m_toolbarAddPage);

    auto *titleBar = new QHBoxLayout(m_titleBar);
    titleBar->setContentsMargins(16, 2, 16, 2);
    titleBar->addWidget(m_titleBarIcon);
    titleBar->addWidget(m_titleBarText, 1);
    titleBar->addWidget(m_titleBarPage);
    m_titleBarText->setTextFormat(Qt::PlainText);
    m_titleBarText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(Spacing::xs);
    content->addWidget(m_topBar);
    content->addWidget(m_toolbar);
    if (!m_embedded) {
        auto *stripRow = new QHBoxLayout;
        stripRow->setContentsMargins(10, 0, 10, 0);
        stripRow->addWidget(m_strip);
        content->addLayout(stripRow);
    }
    content->addWidget(m_titleBar);
    auto *viewsRow = new QHBoxLayout;
    viewsRow->setContentsMargins(m_embedded ? 12 : 10, 0, m_embedded ? 12 : 10, 8);
    viewsRow->addWidget(m_views);
    content->addLayout(viewsRow, 1);
    m_topBar->setVisible(!m_embedded);
    m_toolbar->setVisible(m_embedded);
    m_strip->setFades(m_embedded);
}

void NotebookEditorPage::buildSpread()
{
    // The two-page spread: two halves side by side, the current page at the right.
    auto *spread = new QHBoxLayout(m_spread);
    spread->setContentsMargins(0, Spacing::xs, 0, 0);
    spread->setSpacing(14);
    for (int half = 0; half < 2; ++half) {
        SpreadHalf &h = m_halves[half];
        h.box = new QWidget(m_spread);
        auto *column = new QVBoxLayout(h.box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::xs);
        auto *heading = new QHBoxLayout;
        h.heading = new QLabel(h.box);
        h.remove = new QToolButton(h.box);
        h.remove->setText(QStringLiteral("حذف"));
        h.remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        h.remove->setFocusPolicy(Qt::TabFocus);
        heading->addWidget(h.heading, 1);
        heading->addWidget(h.remove);
        column->addLayout(heading);
        h.view = new LedgerPageView(h.box);
        column->addWidget(h.view, 1);
        connectView(h.view);
        connect(h.remove, &QToolButton::clicked, this, [this, half] {
            if (m_halves[half].pageIndex)
                deletePage(*m_halves[half].pageIndex);
        });
        // With one page only, the second half invites to add a page.
        h.onePageCard = new QWidget(h.box);
        h.onePageCard->setObjectName(QStringLiteral("onePageCard"));
        auto *card = new QVBoxLayout(h.onePageCard);
        card->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        card->addStretch();
        auto *sparkle = new QLabel(h.onePageCard);
        sparkle->setObjectName(QStringLiteral("sparkle"));
        card->addWidget(sparkle, 0, Qt::AlignHCenter);
        auto *cardTitle = new QLabel(QStringLiteral("كل صفحاتك مرتبة في مكان واحد"), h.onePageCard);
        cardTitle->setObjectName(QStringLiteral("cardTitle"));
        cardTitle->setAlignment(Qt::AlignCenter);
        cardTitle->setWordWrap(true);
        auto *cardText = new QLabel(
            QStringLiteral("أضف صفحة جديدة عندما تحتاج مساحة إضافية، وتابع معاملاتك بوضوح مع فارنيلو."), h.onePageCard);
        cardText->setObjectName(QStringLiteral("cardText"));
        cardText->setAlignment(Qt::AlignCenter);
        cardText->setWordWrap(true);
        auto *cardAdd = new QPushButton(QStringLiteral("إضافة صفحة"), h.onePageCard);
        cardAdd->setObjectName(QStringLiteral("filled"));
        card->addWidget(cardTitle);
        card->addWidget(cardText);
        card->addWidget(cardAdd, 0, Qt::AlignHCenter);
        card->addStretch();
        column->addWidget(h.onePageCard, 1);
        connect(cardAdd, &QPushButton::clicked, this, [this] { addPage(); });
        spread->addWidget(h.box, 1);
    }
}

// The views in their stack, and what each part of the editor answers to.
void NotebookEditorPage::connectParts()
{
    m_views->addWidget(m_pager);
    m_views->addWidget(m_spread);
    m_views->addWidget(m_continuous);
    connectView(m_pager->view());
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
    connect(m_back, &QToolButton::clicked, this, &NotebookEditorPage::closeRequested);
    connect(m_addPage, &QToolButton::clicked, this, [this] { addPage(); });
    connect(m_toolbarAddPage, &QToolButton::clicked, this, [this] { addPage(); });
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
    const QString title = notebook() ? notebook()->title : QString();
    m_title->setText(title);
    m_titleBarText->setText(title);

    View view = View::Paged;
    if (m_context.state.continuousNotebook())
        view = View::Continuous;
    else if (m_embedded && width() >= kSpreadWidth)
        view = View::Spread;
    const bool viewChanged = view != m_view;
    m_view = view;
    const bool paged = view != View::Continuous;
    m_strip->setVisible(paged);
    m_toolbarSpacer->setVisible(!paged);
    m_addPage->setVisible(paged);
    m_toolbarAddPage->setVisible(paged);
    m_titleBar->setVisible(paged && !m_embedded);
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
    for (auto &half : m_halves) {
        half.view->applyTheme(theme, m_context.state.inkColor());
        half.heading->setFont(theme.font(TypeScale::label, true));
        half.remove->setFont(theme.font(TypeScale::small));
        half.remove->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
        half.remove->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; padding: 2px 8px; }").arg(theme.error.name()));
        half.onePageCard->setStyleSheet(
            QStringLiteral("QWidget#onePageCard { background: %1; border: 1px solid %2; border-radius: %5px; }"
                           "QLabel#cardTitle { color: %3; } QLabel#cardText { color: %4; }")
                .arg(theme.card.name(), theme.divider.name(QColor::HexArgb), theme.onSurface.name(),
                    theme.hint.name(QColor::HexArgb))
                .arg(Radius::tile));
        half.onePageCard->findChild<QLabel *>(QStringLiteral("cardTitle"))->setFont(theme.font(TypeScale::title, true));
        half.onePageCard->findChild<QLabel *>(QStringLiteral("cardText"))->setFont(theme.font(TypeScale::body));
        half.onePageCard->findChild<QLabel *>(QStringLiteral("sparkle"))
            ->setPixmap(tintedIcon(QStringLiteral(":/icons/notebook/sparkle.svg"), theme.primary, 96).pixmap(44, 44));
    }
    m_continuous->applyTheme(theme, m_context.state.inkColor());
    m_strip->applyTheme(theme, m_context.state.inkColor());
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    const QIcon addIcon = tintedIcon(QStringLiteral(":/icons/notebook/note_add.svg"), theme.primary);
    m_addPage->setIcon(addIcon);
    m_toolbarAddPage->setIcon(addIcon);
    m_title->setFont(theme.font(TypeScale::titleLarge, true));
    m_subtitle->setFont(theme.font(TypeScale::caption));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    m_titleBarIcon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/notebook/bookmark.svg"), theme.primary, 36).pixmap(18, 18));
    m_titleBarText->setFont(theme.font(TypeScale::bodyStrong, true));
    m_titleBarPage->setFont(theme.font(TypeScale::label, true));
    m_titleBarPage->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primary.name()));
    m_progress->setColor(theme.primary);
    update(); // the embedded card is painted
}

void NotebookEditorPage::showViews(bool force, bool animate)
{
    if (pages().pages().isEmpty())
        return;
    m_titleBarPage->setText(QStringLiteral("ص ") + QString::number(pages().pages().value(m_current)));
    switch (m_view) {
    case View::Paged: m_pager->showIndex(pages(), m_current, animate, force); break;
    case View::Spread: {
        const int count = int(pages().pages().size());
        if (count == 1) {
            fillSpreadHalf(0, 0);
            fillSpreadHalf(1, std::nullopt);
        } else {
            // The current page and the next; the last page shows with the one before it.
            const int first = m_current == count - 1 ? m_current - 1 : m_current;
            fillSpreadHalf(0, first);
            fillSpreadHalf(1, first + 1);
        }
        for (auto &half : m_halves)
            if (half.pageIndex)
                half.view->showPage(pages(), pages().pages()[*half.pageIndex], force);
        break;
    }
    case View::Continuous:
        m_continuous->setNarrow(!m_embedded && width() < kNarrowPageWidth);
        updateContinuousRows(force);
        break;
    }
    updateLinkRows();
}

void NotebookEditorPage::fillSpreadHalf(int half, std::optional<int> pageIndex)
{
    SpreadHalf &h = m_halves[half];
    h.pageIndex = pageIndex;
    h.heading->setVisible(pageIndex.has_value());
    h.remove->setVisible(pageIndex.has_value());
    h.view->setVisible(pageIndex.has_value());
    h.onePageCard->setVisible(!pageIndex);
    if (pageIndex)
        h.heading->setText(QStringLiteral("صفحة ") + QString::number(pages().pages()[*pageIndex]));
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
    case View::Spread:
        for (auto &half : m_halves)
            if (half.pageIndex)
                half.view->updateFigures(pages());
        break;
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

// ---- pages

void NotebookEditorPage::selectPage(int index)
{
    if (index < 0 || index >= pages().pages().size() || m_loading)
        return;
    const bool animate = index != m_current && m_view == View::Paged;
    m_current = index;
    m_strip->setPages(pages().pages(), m_current);
    m_strip->scrollToCurrent();
    showViews(false, animate);
}

QCoro::Task<> NotebookEditorPage::addPage()
{
    QPointer<NotebookEditorPage> self(this);
    try {
        auto add = m_session->addPage();
        const int added = co_await std::move(add);
        if (!self)
            co_return;
        const int index = int(pages().pages().indexOf(added));
        const int previous = m_current;
        m_current = index >= 0 ? index : int(pages().pages().size()) - 1;
        m_strip->setPages(pages().pages(), m_current);
        showViews(false, m_view == View::Paged && previous != m_current);
        m_strip->scrollToCurrent();
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر إضافة الصفحة: ") + error.message());
    }
}

QCoro::Task<> NotebookEditorPage::deletePage(int index)
{
    if (index < 0 || index >= pages().pages().size() || m_loading)
        co_return;
    QPointer<NotebookEditorPage> self(this);
    const int pageNumber = pages().pages()[index];
    const Theme theme = m_context.theme.theme();
    const bool several = pages().pages().size() > 1;
    QList<Choice> choices{{QStringLiteral("إلغاء")}};
    if (several)
        choices.append({QStringLiteral("حذف الصفحة"), Choice::Style::Destructive});
    auto ask = askChoice(this, theme, QStringLiteral(":/icons/notebook/delete.svg"), theme.error,
        QStringLiteral("حذف الصفحة؟"),
        several ? QStringLiteral("سيتم حذف الصفحة ") + QString::number(pageNumber)
                + QStringLiteral(" وكل الحركات الموجودة فيها.")
                : QStringLiteral("لا يمكن حذف الصفحة الوحيدة في الدفتر."),
        choices);
    const int choice = co_await std::move(ask);
    if (!self || choice != 1)
        co_return;
    try {
        setLoading(true);
        auto drained = m_session->waitForSaves();
        co_await std::move(drained);
        if (!self)
            co_return;
        // A link of this very page asks what happens to its movement; a whole-notebook link follows the total.
        bool deleteMovements = false;
        if (std::any_of(
                links().cbegin(), links().cend(), [&](const NotebookLink &l) { return l.page == pageNumber; })) {
            auto choose = linkedDeleteChoice(this, theme);
            const auto chosen = co_await std::move(choose);
            if (!self)
                co_return;
            if (!chosen) {
                setLoading(false);
                co_return;
            }
            deleteMovements = *chosen;
        }
        auto remove = m_session->deletePage(pageNumber, deleteMovements);
        const bool deleted = co_await std::move(remove);
        if (!self)
            co_return;
        if (!deleted) {
            setLoading(false);
            m_context.messages.showMessage(QStringLiteral("يجب أن يحتوي الدفتر على صفحة واحدة على الأقل."));
            co_return;
        }
        m_current = std::clamp(m_current, 0, std::max(0, int(pages().pages().size()) - 1));
        m_loading = false;
        rebuild(true);
        m_strip->scrollToCurrent(false);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        setLoading(false);
        rebuild(false);
        m_context.messages.showMessage(QStringLiteral("تعذر حذف الصفحة: ") + error.message());
    }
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
    return {
        m_pager->view()->summary(), m_halves[0].view->summary(), m_halves[1].view->summary(), m_continuous->summary()};
}

void NotebookEditorPage::updateLinkRows()
{
    const LedgerLinkStatus status = m_linkFlow->status();
    auto totalUnder = [this](LedgerPageView *view) {
        return pages().lastPage() == view->page() ? pages().notebookTotal() : pages().pageTotal(view->page());
    };
    m_pager->view()->summary()->setLink(status, totalUnder(m_pager->view()) > 0);
    for (const auto &half : m_halves)
        half.view->summary()->setLink(status, half.pageIndex && totalUnder(half.view) > 0);
    m_continuous->summary()->setLink(status, pages().notebookTotal() > 0);
}

} // namespace varnelo
