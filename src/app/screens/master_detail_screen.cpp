#include "screens/master_detail_screen.h"

#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/common.h"
#include "widgets/record_list_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace varnelo {

MasterDetailScreen::MasterDetailScreen(
    const ScreenContext &context, RecordListView *list, const QString &emptyIcon, QWidget *parent)
    : QWidget(parent), m_context(context), m_listPane(new QWidget(this)), m_listLayout(new QVBoxLayout(m_listPane)),
      m_body(new QStackedWidget(m_listPane)), m_empty(new EmptyState(emptyIcon, QString(), QString(), m_body)),
      m_list(list), m_detailPane(new QWidget(this))
{
    m_listLayout->setContentsMargins(Spacing::l, Spacing::xs, Spacing::l, 0);
    m_listLayout->setSpacing(Spacing::m);
    m_body->addWidget(m_empty);
    m_list->setParent(m_body);
    m_body->addWidget(m_list);
    m_listLayout->addWidget(m_body, 1);
    new QVBoxLayout(m_detailPane);
    m_empty->applyTheme(m_context.theme.theme());
    connect(&m_context.theme, &ThemeController::themeChanged, m_empty, &EmptyState::applyTheme);
}

QListView *MasterDetailScreen::listView() const
{
    return m_list;
}

bool MasterDetailScreen::wideLayout() const
{
    return window()->width() >= kWideLayoutWidth;
}

QString MasterDetailScreen::emptyTitle() const
{
    return m_body->currentWidget() == m_empty ? m_empty->title() : QString();
}

int MasterDetailScreen::currentListPaneWidth() const
{
    return m_listPane->width();
}

void MasterDetailScreen::setPlaceholder(QWidget *placeholder)
{
    m_placeholder = placeholder;
    m_detailPane->layout()->addWidget(placeholder);
    m_placeholder->setVisible(!m_detail);
}

void MasterDetailScreen::setDetailMargins(const QMargins &margins)
{
    m_detailPane->layout()->setContentsMargins(margins);
}

void MasterDetailScreen::showRecords(bool any, const QString &emptyTitle, const QString &emptyText)
{
    if (!any)
        m_empty->setTexts(emptyTitle, emptyText);
    m_body->setCurrentWidget(any ? static_cast<QWidget *>(m_list) : m_empty);
}

void MasterDetailScreen::select(qint64 id)
{
    m_selected = id;
    m_selectedVisible = true;
    syncDetail(true);
    m_list->viewport()->update();
}

void MasterDetailScreen::syncSelection(bool visible, bool exists)
{
    if (m_selected && !exists)
        m_selected.reset();
    m_selectedVisible = m_selected && visible;
    syncDetail(m_selectedVisible);
}

void MasterDetailScreen::syncDetail(bool visible)
{
    // Only a listed record is shown, only in the wide layout (a narrow window pushes the record as
    // a page of its own, and a hidden screen beside the list would hold stale rows), and another
    // record gets a fresh screen.
    const bool shown = visible && m_selected && wideLayout();
    if (m_detail && (!shown || detailId(m_detail) != *m_selected)) {
        // Out of sight at once; deleted once the events of its own coroutines have ended.
        m_detailPane->layout()->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (shown && !m_detail) {
        m_detail = createDetail(*m_selected, m_detailPane);
        m_detailPane->layout()->addWidget(m_detail);
    }
    if (m_placeholder)
        m_placeholder->setVisible(!m_detail);
}

void MasterDetailScreen::placePanes()
{
    // Placed by hand: the list pane at the start side (the right, in right to left).
    const bool wide = wideLayout();
    m_detailPane->setVisible(wide);
    if (wide) {
        const int paneWidth = listPaneWidth(window()->width());
        m_listPane->setGeometry(width() - paneWidth, 0, paneWidth, height());
        m_detailPane->setGeometry(0, 0, std::max(0, width() - paneWidth - paneGap()), height());
    } else {
        m_listPane->setGeometry(rect());
    }
    layoutChanged(wide);
}

void MasterDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanes();
    // Crossing into the wide layout shows the selection beside the list again; leaving it drops
    // the screen beside the list.
    syncDetail(m_selectedVisible);
}

} // namespace varnelo
