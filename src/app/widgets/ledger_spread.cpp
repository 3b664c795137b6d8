/*
 * Shows two notebook pages side by side, or one page beside a card that offers to add another.
 * Both halves are built alike, with a page view and a card sharing the same space, and fillHalf
 * switches between them through the half's pageIndex. An empty pageIndex means the half shows no
 * page, and shownViews, updateFigures and the delete button all go by it. Deleting and adding are
 * only requested through signals, so the spread changes when showPages is called again.
 */
#include "widgets/ledger_spread.h"

#include "ui/theme.h"
#include "widgets/ledger_page_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnelo {

LedgerSpread::LedgerSpread(QWidget *parent) : QWidget(parent)
{
    auto *spread = new QHBoxLayout(this);
    spread->setContentsMargins(0, Spacing::xs, 0, 0);
    spread->setSpacing(14);
    // Half 0 is added first, and QHBoxLayout follows the layout direction, so it sits at the right
    // only in a right-to-left layout.
    for (int half = 0; half < 2; ++half) {
        Half &h = m_halves[half];
        h.box = new QWidget(this);
        auto *column = new QVBoxLayout(h.box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::xs);
        auto *heading = new QHBoxLayout;
        h.heading = new QLabel(h.box);
        h.remove = new QToolButton(h.box);
        h.remove->setText(QStringLiteral("حذف"));
        h.remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A mouse press on the button leaves the keyboard focus where it was, while Tab still
        // reaches it.
        h.remove->setFocusPolicy(Qt::TabFocus);
        heading->addWidget(h.heading, 1);
        heading->addWidget(h.remove);
        column->addLayout(heading);
        h.view = new LedgerPageView(h.box);
        column->addWidget(h.view, 1);
        // The index is looked up at the click, since showPages gives the half other pages over
        // time. The check matters because reading an empty optional is undefined.
        connect(h.remove, &QToolButton::clicked, this, [this, half] {
            if (m_halves[half].pageIndex)
                Q_EMIT deleteRequested(*m_halves[half].pageIndex);
        });
        h.onePageCard = new QWidget(h.box);
        // applyTheme finds the card and its labels by these object names, in the style sheet and
        // through findChild, whose result it uses without a null check. Rename them in both
        // places.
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
        // View and card have the same stretch, so whichever is visible fills the half below the
        // heading.
        column->addWidget(h.onePageCard, 1);
        connect(cardAdd, &QPushButton::clicked, this, &LedgerSpread::addPageRequested);
        spread->addWidget(h.box, 1);
    }
}

// The views live as long as the spread, so these pointers stay the same whichever pages are shown.
QList<LedgerPageView *> LedgerSpread::halfViews() const
{
    return {m_halves[0].view, m_halves[1].view};
}

QList<LedgerPageView *> LedgerSpread::shownViews() const
{
    QList<LedgerPageView *> views;
    for (const auto &half : m_halves)
        if (half.pageIndex)
            views.append(half.view);
    return views;
}

// Expects at least one page and a current index within the list. With 5 pages, index 1 shows 1 and
// 2, while index 4 shows 3 and 4.
void LedgerSpread::showPages(const NotebookPages &pages, int current, bool force)
{
    const int count = int(pages.pages().size());
    if (count == 1) {
        fillHalf(m_halves[0], pages, 0);
        fillHalf(m_halves[1], pages, std::nullopt);
    } else {
        // The current page and the next; the last page shows with the one before it.
        const int first = current == count - 1 ? current - 1 : current;
        fillHalf(m_halves[0], pages, first);
        // Stays within the list, because first is at most count - 2 here.
        fillHalf(m_halves[1], pages, first + 1);
    }
    // Runs after both halves have their index, and skips a half that shows the card.
    for (auto &half : m_halves)
        if (half.pageIndex)
            half.view->showPage(pages, pages.pages()[*half.pageIndex], force);
}

void LedgerSpread::fillHalf(Half &half, const NotebookPages &pages, std::optional<int> pageIndex)
{
    half.pageIndex = pageIndex;
    half.heading->setVisible(pageIndex.has_value());
    half.remove->setVisible(pageIndex.has_value());
    half.view->setVisible(pageIndex.has_value());
    half.onePageCard->setVisible(!pageIndex);
    // The heading shows the number stored in the list, not the position in it; deleteRequested
    // carries the position.
    if (pageIndex)
        half.heading->setText(QStringLiteral("صفحة ") + QString::number(pages.pages()[*pageIndex]));
}

void LedgerSpread::updateFigures(const NotebookPages &pages)
{
    for (LedgerPageView *view : shownViews())
        view->updateFigures(pages);
}

void LedgerSpread::applyTheme(const Theme &theme, const QColor &ink)
{
    // A hidden view or card is styled as well, so it is ready when showPages reveals it.
    for (auto &half : m_halves) {
        half.view->applyTheme(theme, ink);
        half.heading->setFont(theme.font(TypeScale::label, true));
        half.remove->setFont(theme.font(TypeScale::small));
        half.remove->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
        half.remove->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; padding: 2px 8px; }").arg(theme.error.name()));
        // The first arg call fills %1 to %4 in one pass, and the second fills the one marker left,
        // %5. HexArgb keeps the alpha of the divider and hint colours, which a plain name() would
        // drop.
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
}

} // namespace varnelo
