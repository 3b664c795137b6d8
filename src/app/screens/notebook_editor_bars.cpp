#include "screens/notebook_editor_bars.h"

#include "ui/theme.h"
#include "widgets/page_strip.h"

#include <QHBoxLayout>
#include <QLabel>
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

NotebookEditorBars::NotebookEditorBars(bool embedded, QWidget *parent)
    : QObject(parent), m_embedded(embedded), m_topBar(new QWidget(parent)), m_toolbar(new QWidget(parent)),
      m_titleBar(new QWidget(parent)), m_back(toolButton(QStringLiteral("رجوع"), m_topBar)),
      m_addPage(toolButton(QStringLiteral("إضافة صفحة"), m_topBar)),
      m_toolbarAddPage(toolButton(QStringLiteral("إضافة صفحة"), m_toolbar)), m_title(new QLabel(m_topBar)),
      m_subtitle(new QLabel(QStringLiteral("دفتر المعاملات"), m_topBar)), m_titleBarText(new QLabel(m_titleBar)),
      m_titleBarPage(new QLabel(m_titleBar)), m_titleBarIcon(new QLabel(m_titleBar)),
      m_toolbarSpacer(new QWidget(m_toolbar))
{
    connect(m_back, &QToolButton::clicked, this, &NotebookEditorBars::backRequested);
    connect(m_addPage, &QToolButton::clicked, this, &NotebookEditorBars::addPageRequested);
    connect(m_toolbarAddPage, &QToolButton::clicked, this, &NotebookEditorBars::addPageRequested);
}

void NotebookEditorBars::layOut(PageStrip *strip, QWidget *assistant, QToolButton *share, QToolButton *print)
{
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
        top->addWidget(assistant);
        top->addWidget(share);
        top->addWidget(print);
    }
    top->addWidget(m_addPage);

    // Toolbar of an editor beside the list: the page strip (or a spacer) and add page.
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(8, 6, 8, 2);
    bar->addWidget(m_toolbarSpacer, 1);
    if (m_embedded) {
        bar->addWidget(strip, 1);
        bar->addWidget(assistant);
        bar->addWidget(share);
        bar->addWidget(print);
    }
    bar->addWidget(m_toolbarAddPage);

    auto *titleBar = new QHBoxLayout(m_titleBar);
    titleBar->setContentsMargins(16, 2, 16, 2);
    titleBar->addWidget(m_titleBarIcon);
    titleBar->addWidget(m_titleBarText, 1);
    titleBar->addWidget(m_titleBarPage);
    m_titleBarText->setTextFormat(Qt::PlainText);
    m_titleBarText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void NotebookEditorBars::showKind()
{
    m_topBar->setVisible(!m_embedded);
    m_toolbar->setVisible(m_embedded);
}

void NotebookEditorBars::setTitle(const QString &title)
{
    m_title->setText(title);
    m_titleBarText->setText(title);
}

void NotebookEditorBars::setPageNumber(int page)
{
    m_titleBarPage->setText(QStringLiteral("ص ") + QString::number(page));
}

void NotebookEditorBars::setPaged(bool paged)
{
    m_toolbarSpacer->setVisible(!paged);
    m_addPage->setVisible(paged);
    m_toolbarAddPage->setVisible(paged);
    m_titleBar->setVisible(paged && !m_embedded);
}

void NotebookEditorBars::applyTheme(const Theme &theme)
{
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
    m_titleBarPage->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryInk.name()));
}

} // namespace varnelo
