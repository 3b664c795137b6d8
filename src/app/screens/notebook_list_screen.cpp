/*
 * Shows the trader's notebooks as painted cards and opens the chosen one beside the list or as a
 * separate page. A change of the application state leads to rebuild, which loads the model with
 * the notebooks that match the search, updates the count and the empty text, and hands the
 * selected id to the delegate. The delegate draws each card from the model's roles. Requests from
 * the list enter openNotebook or manageNotebook; the latter awaits an action sheet and continues
 * into editing or deleting. Those coroutines can outlive the screen, so they hold a guard pointer
 * and test it after waiting.
 */
#include "screens/notebook_list_screen.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "platform/reduced_motion.h"
#include "screens/notebook_editor_page.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/theme_controller.h"
#include "widgets/choice_dialog.h"
#include "widgets/common.h"
#include "widgets/living_overview_card.h"
#include "widgets/record_form_dialog.h"
#include "widgets/record_list_view.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace varnelo {

namespace {
// A row is 74 + 8 = 82 high; paint takes half the gap off the top and half off the bottom, which
// leaves a 74 high card and 8 between neighbours.
constexpr int kCardHeight = 74;
constexpr int kCardGap = 8;
constexpr int kPlaceholderMaxWidth = 460;

QString pagesText(int count)
{
    return countedText(count, Counted::Page);
}
} // namespace

// The listed notebooks, one card each.
class NotebookListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    enum Role { IdRole = Qt::UserRole + 1, PhoneRole, PagesRole };

    // The whole list is swapped in one reset, which invalidates the indexes a view holds. The
    // highlighted notebook is therefore remembered by id in the delegate and not by row.
    void setNotebooks(QList<NotebookRecord> notebooks)
    {
        beginResetModel();
        m_notebooks = std::move(notebooks);
        endResetModel();
    }
    const QList<NotebookRecord> &notebooks() const { return m_notebooks; }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_notebooks.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const NotebookRecord &n = m_notebooks.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return n.title;
        case PhoneRole: return n.phone;
        case PagesRole: return n.pageCount;
        case IdRole: return n.id;
        // A screen reader reads the whole card.
        case Qt::AccessibleTextRole:
            return QStringList{n.title, pagesText(n.pageCount), phoneLineText(n.phone)}.join(QStringLiteral("، "));
        default: return {};
        }
    }

private:
    QList<NotebookRecord> m_notebooks;
};

namespace {

// A notebook card: book icon pill, title, phone (left to right) or "لا يوجد رقم هاتف", a pill with
// the page count and a chevron. The selected notebook's card is tinted with a stronger border.
class NotebookCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Stores the theme without repainting; the caller has to update the viewport afterwards.
    void setTheme(const Theme &theme) { m_theme = theme; }
    // Id of the card to tint, refreshed at the end of rebuild; while it is empty, no card is
    // tinted.
    std::optional<qint64> selected;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, kCardHeight + kCardGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(2.5, kCardGap / 2.0, -2.5, -kCardGap / 2.0);
        const bool isSelected = selected && *selected == index.data(NotebookListModel::IdRole).toLongLong();
        painter->setPen(QPen(m_theme.divider, 1));
        painter->setBrush(m_theme.card);
        // The tint is translucent, so the plain card is drawn first and the tint with its stronger
        // border goes over it.
        if (isSelected) {
            QColor tint = m_theme.primary;
            tint.setAlphaF(m_theme.dark ? 0.20 : 0.10);
            painter->drawRoundedRect(card, Radius::tile, Radius::tile);
            painter->setBrush(tint);
            painter->setPen(QPen(m_theme.primaryInk, 1.6));
        }
        painter->drawRoundedRect(card, Radius::tile, Radius::tile);
        drawFocusRing(*painter, option, card, Radius::tile, m_theme.primaryInk);

        // Right to left: the pill at the right, the chevron at the left. Narrow cards (the list beside
        // an open notebook) get a smaller pill so that the phone keeps its room.
        const double pillSize = card.width() < 280 ? 34 : 42;
        // A card 270 wide gets a pill of 34, one 300 wide a pill of 42, both ending 10 before the
        // right edge.
        const QRectF pill(card.right() - 10 - pillSize, card.center().y() - pillSize / 2, pillSize, pillSize);
        QColor pillFill = m_theme.primary;
        pillFill.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pillFill);
        painter->drawRoundedRect(pill, pillSize / 3, pillSize / 3);
        painter->drawPixmap(QPointF(pill.center().x() - 10, pill.center().y() - 10),
            tintedIcon(QStringLiteral(":/icons/accounts/book.svg"), m_theme.primary, 40).pixmap(20, 20));
        painter->drawPixmap(QPointF(card.left() + 8, card.center().y() - 9),
            tintedIcon(QStringLiteral(":/icons/accounts/chevron.svg"), m_theme.hint, 36).pixmap(18, 18));

        // Title on the first line; the phone and, at the end, the page count pill on the second.
        const QRectF text(card.left() + 30, card.top() + 10, pill.left() - 8 - (card.left() + 30), card.height() - 20);
        const QRectF first(text.left(), text.top(), text.width(), text.height() / 2);
        const QRectF second(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2);
        painter->setPen(m_theme.onSurface);
        painter->setFont(m_theme.font(TypeScale::emphasis, true));
        drawLeadingText(*painter, first, index.data(Qt::DisplayRole).toString());

        const QString pages = pagesText(index.data(NotebookListModel::PagesRole).toInt());
        const QFont pagesFont = m_theme.font(TypeScale::micro, true);
        // The pill is as wide as its measured text plus 7 on each side, so a longer count takes
        // room from the phone beside it.
        const double pagesWidth = QFontMetricsF(pagesFont).horizontalAdvance(pages) + 14;
        const QRectF pagesPill(second.left(), second.center().y() - 10, pagesWidth, 20);
        QColor pagesFill = m_theme.primary;
        pagesFill.setAlphaF(m_theme.dark ? 0.22 : 0.10);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pagesFill);
        painter->drawRoundedRect(pagesPill, Radius::chip, Radius::chip);
        painter->setPen(m_theme.dark ? m_theme.onSurface : m_theme.primaryInk);
        painter->setFont(pagesFont);
        painter->drawText(pagesPill, Qt::AlignCenter, pages);

        const QRectF phoneArea(
            pagesPill.right() + 6, second.top(), second.right() - pagesPill.right() - 6, second.height());
        const QString phone = index.data(NotebookListModel::PhoneRole).toString();
        painter->setPen(m_theme.hint);
        painter->setFont(m_theme.font(TypeScale::small));
        if (phone.isEmpty()) {
            drawLeadingText(*painter, phoneArea, phoneLineText(phone));
        } else {
            drawLeftToRightText(*painter, phoneArea, phone); // a phone number reads left to right
        }
        painter->restore();
    }

private:
    Theme m_theme = Theme::startup();
};

} // namespace

// Members are initialised in the order the class declares them, and this list relies on it: m_add
// exists before m_section receives it, m_placeholderArea before m_placeholder, and m_placeholder
// before the three labels it parents.
NotebookListScreen::NotebookListScreen(const ScreenContext &context, std::function<void()> addNotebook, QWidget *parent)
    : MasterDetailScreen(
        context, new RecordListView(NotebookListModel::IdRole), QStringLiteral(":/icons/accounts/book.svg"), parent),
      m_addNotebook(std::move(addNotebook)), m_card(new LivingOverviewCard(listPane())),
      m_add(new QPushButton(QStringLiteral("دفتر جديد"), listPane())),
      m_section(new SectionLabel(QStringLiteral("قائمة الدفاتر"), m_add, listPane())),
      m_model(new NotebookListModel(this)), m_placeholderArea(new QWidget),
      m_placeholder(new QWidget(m_placeholderArea)), m_placeholderIcon(new QLabel(m_placeholder)),
      m_placeholderHeading(new QLabel(QStringLiteral("اختر دفتراً لعرض معاملاته"), m_placeholder)),
      m_placeholderText(
          new QLabel(QStringLiteral("ستبقى قائمة الدفاتر ظاهرة بجانب جدول الدفتر لتسهيل التنقل."), m_placeholder))
{
    // The cast holds because the constructor handed exactly this view to the base class. The
    // delegate has to be set before applyTheme and rebuild run, since both cast the view's
    // delegate to NotebookCardDelegate.
    auto *list = static_cast<RecordListView *>(listView());
    list->setModel(m_model);
    list->setItemDelegate(new NotebookCardDelegate(list));
    list->onOpen = [this](qint64 id) { openNotebook(id); };
    list->onManage = [this](qint64 id) { manageNotebook(id); };
    // Free space after the last card, so that it never sits against the window's edge.
    list->setStyleSheet(QStringLiteral("QListView { padding-bottom: 80px; background: transparent; }"));

    listLayout()->insertWidget(0, m_card);
    listLayout()->insertWidget(1, m_section);

    // The detail pane: the embedded editor, or a card inviting to choose a notebook.
    setDetailMargins(QMargins(0, 8, 8, 8));
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(32, 32, 32, 32);
    placeholder->setSpacing(Spacing::m);
    placeholder->addWidget(m_placeholderIcon, 0, Qt::AlignHCenter);
    placeholder->addWidget(m_placeholderHeading);
    placeholder->addWidget(m_placeholderText);
    m_placeholder->setObjectName(QStringLiteral("placeholderCard"));
    m_placeholder->setMaximumWidth(kPlaceholderMaxWidth);
    m_placeholderHeading->setAlignment(Qt::AlignCenter);
    m_placeholderHeading->setWordWrap(true);
    m_placeholderText->setAlignment(Qt::AlignCenter);
    m_placeholderText->setWordWrap(true);
    auto *centred = new QVBoxLayout(m_placeholderArea);
    centred->addStretch();
    centred->addWidget(m_placeholder, 0, Qt::AlignHCenter);
    centred->addStretch();
    setPlaceholder(m_placeholderArea);

    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_addNotebook)
            m_addNotebook();
    });
    connect(&m_context.state, &AppState::changed, this, &NotebookListScreen::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &NotebookListScreen::updateAnimation);
    placePanes();
    connect(&m_context.theme, &ThemeController::themeChanged, this, &NotebookListScreen::applyTheme);
    // The connections report only later changes, so the current theme and notebooks are applied
    // once here.
    applyTheme(m_context.theme.theme());
    rebuild();
}

// The first step that fits wins: 1400 and up gives 310, 1280 gives 280 and 1000 gives 258.
int NotebookListScreen::listPaneWidthFor(int windowWidth)
{
    return windowWidth >= 1400 ? 310 : windowWidth >= 1100 ? 280 : 258;
}

NotebookEditorPage *NotebookListScreen::editor() const
{
    return static_cast<NotebookEditorPage *>(detail());
}

QWidget *NotebookListScreen::createDetail(qint64 id, QWidget *pane)
{
    auto *editor = new NotebookEditorPage(m_context, id, true, pane);
    editor->setObjectName(QStringLiteral("desktop-notebook-") + QString::number(id));
    return editor;
}

qint64 NotebookListScreen::detailId(QWidget *detail) const
{
    return static_cast<NotebookEditorPage *>(detail)->notebookId();
}

// isVisibleTo asks whether the placeholder would show if this screen did, so the answer also holds
// while the screen itself is hidden. An empty string means that the placeholder is not showing.
QString NotebookListScreen::placeholderHeading() const
{
    return m_placeholder->isVisibleTo(this) ? m_placeholderHeading->text() : QString();
}

// Brings the list, count, empty text and selection in line with the state. It runs on every
// AppState::changed, once at construction, and after openNotebook has selected a notebook in the
// wide layout.
void NotebookListScreen::rebuild()
{
    const QList<NotebookRecord> notebooks = m_context.state.visibleNotebooks();
    m_model->setNotebooks(notebooks);
    const bool searching = !m_context.state.searchText().trimmed().isEmpty();
    // While searching, the pill says how many notebooks the search found, not how many are saved.
    m_card->setCount(int(notebooks.size()), searching ? Counted::MatchingNotebook : Counted::SavedNotebook);
    if (!searching)
        showRecords(!notebooks.isEmpty(), QStringLiteral("ابدأ بدفترك الأول"),
            QStringLiteral("أنشئ دفترًا للشخص أو المحل، ثم أضف الأصناف والأسعار مباشرة في الجدول."));
    else
        showRecords(
            !notebooks.isEmpty(), QStringLiteral("لا توجد نتائج"), QStringLiteral("جرّب كلمة بحث أخرى أو امسح البحث."));
    const auto selected = selectedId();
    const auto isSelected = [&](const NotebookRecord &n) { return n.id == selected; };
    // Two separate answers: whether the selected notebook is in the list as now filtered, and
    // whether it is still among all notebooks. A notebook hidden by the search gives false and
    // true; one found in neither gives false twice.
    syncSelection(selected && std::any_of(notebooks.cbegin(), notebooks.cend(), isSelected),
        selected && std::any_of(m_context.state.notebooks().cbegin(), m_context.state.notebooks().cend(), isSelected));
    // Read again after syncSelection, so that the tint follows whatever selection that call
    // leaves.
    static_cast<NotebookCardDelegate *>(listView()->itemDelegate())->selected = selectedId();
}

void NotebookListScreen::applyTheme(const Theme &theme)
{
    m_card->applyTheme(theme);
    static_cast<NotebookCardDelegate *>(listView()->itemDelegate())->setTheme(theme);
    m_section->applyTheme(theme);
    styleCapsuleButton(m_add, theme);
    m_placeholderIcon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/accounts/book.svg"), theme.primary, 128).pixmap(64, 64));
    m_placeholderHeading->setFont(theme.font(TypeScale::headline, true));
    m_placeholderText->setFont(theme.font(TypeScale::body));
    // The background is tied to the object name, so it applies to the card alone and not to the
    // labels inside. The first arg call fills %1 and %2, the second the remaining %3.
    m_placeholder->setStyleSheet(QStringLiteral("QWidget#placeholderCard { background: %1; border-radius: %3px; }"
                                                "QLabel { color: %2; }")
                                     .arg(theme.card.name(), theme.onSurface.name())
                                     .arg(Radius::card));
    // The label's own style sheet overrides the QLabel colour set on the card; HexArgb keeps the
    // hint colour's alpha.
    m_placeholderText->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    listView()->viewport()->update();
}

void NotebookListScreen::layoutChanged(bool wide)
{
    m_card->setCompact(wide);
    listLayout()->setContentsMargins(wide ? 10 : 16, 4, wide ? 10 : 16, 0);
}

// The card moves only while the screen is visible, the application is active and reduced motion is
// not preferred. The preference is read on each call, so a change to it counts from the next show
// or application state change.
void NotebookListScreen::updateAnimation()
{
    m_card->setAnimated(isVisible() && qGuiApp->applicationState() == Qt::ApplicationActive && !prefersReducedMotion());
}

void NotebookListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void NotebookListScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_card->setAnimated(false);
}

// In the wide layout select comes before rebuild, because rebuild passes the selected id on to the
// delegate. Nothing is awaited on either path, so the work is done when the call returns.
QCoro::Task<> NotebookListScreen::openNotebook(qint64 notebookId)
{
    if (wideLayout()) {
        select(notebookId);
        rebuild();
        co_return;
    }
    // Narrow: the editor is a page of its own; the list follows its changes through the state's
    // delayed refresh.
    m_context.navigator.openPage(m_context.routes.notebookEditor(notebookId));
}

// The guard pointer is checked after the sheet closes, since the screen can be destroyed while it
// is open. Choice 0 edits and 1 deletes, matching the order of the labels; any other value ends
// without action.
QCoro::Task<> NotebookListScreen::manageNotebook(qint64 notebookId)
{
    QPointer<NotebookListScreen> self(this);
    const auto notebooks = m_context.state.notebooks();
    const auto it = std::find_if(
        notebooks.cbegin(), notebooks.cend(), [&](const NotebookRecord &n) { return n.id == notebookId; });
    if (it == notebooks.cend())
        co_return;
    const NotebookRecord notebook = *it;
    auto sheet = showActionSheet(this, m_context.theme.theme(), notebook.title,
        {QStringLiteral("تعديل الدفتر"), QStringLiteral("حذف الدفتر")},
        {QStringLiteral(":/icons/notebook/edit.svg"), QStringLiteral(":/icons/notebook/delete.svg")}, 1);
    const int choice = co_await std::move(sheet);
    if (!self)
        co_return;
    if (choice == 0)
        co_await editNotebook(notebook);
    else if (choice == 1)
        co_await deleteNotebook(notebook);
}

// The record is taken by value, so it lives in the coroutine for as long as the form is open. An
// empty result from the form ends the edit with nothing written.
QCoro::Task<> NotebookListScreen::editNotebook(NotebookRecord notebook)
{
    QPointer<NotebookListScreen> self(this);
    auto form = showRecordFormDialog(this, m_context.theme.theme(), QStringLiteral("تعديل الدفتر"),
        QStringLiteral("اسم الدفتر"), notebook.title, notebook.phone, notebook.notes);
    const auto data = co_await std::move(form);
    if (!self || !data)
        co_return;
    try {
        auto update = m_context.state.updateNotebook(notebook.id, data->name, data->phone, data->notes);
        co_await std::move(update);
    } catch (const AppError &error) {
        // The update may fail after the screen has gone, and m_context is reachable only through
        // the screen.
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر حفظ الدفتر: ") + error.message());
    }
}

// Archives in steps that can each stop it: the confirmation, then, if the notebook has links, the
// choice about their movements. Without links that question is skipped and deleteMovements stays
// false.
QCoro::Task<> NotebookListScreen::deleteNotebook(NotebookRecord notebook)
{
    QPointer<NotebookListScreen> self(this);
    const Theme theme = m_context.theme.theme();
    auto confirm = confirmAction(this, theme, QStringLiteral("حذف الدفتر؟"),
        QStringLiteral("سيتم أرشفة «") + notebook.title + QStringLiteral("» مع صفحاته."), QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(confirm);
    if (!confirmed || !self)
        co_return;
    try {
        // The links are read only after the confirmation. A failed read goes to the same handler
        // as a failed archive, so nothing is archived while the links are unknown.
        auto readLinks = m_context.state.database().notebookLinks(notebook.id);
        const auto links = co_await std::move(readLinks);
        if (!self)
            co_return;
        bool deleteMovements = false;
        if (!links.isEmpty()) {
            auto choose = linkedDeleteChoice(this, theme);
            const auto chosen = co_await std::move(choose);
            // An empty choice cancels the whole deletion, unlike a choice of false, which still
            // archives the notebook and passes false on.
            if (!self || !chosen)
                co_return;
            deleteMovements = *chosen;
        }
        auto archive = m_context.state.archiveNotebook(notebook.id, deleteMovements);
        co_await std::move(archive);
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر حذف الدفتر: ") + error.message());
    }
}

} // namespace varnelo
