/*
 * Shows the accounts' figures for an optional span of days: net totals by currency, the largest
 * balances and the newest movements. A chosen date, a refresh or a change of the data leads to
 * load(), which reads the database and leaves its result in m_overview or its error text in
 * m_failure; rebuild() then empties the column and draws it anew from those members. While the tab
 * is hidden, a due drawing waits in m_undrawn and a due read in m_stale until showEvent() makes up
 * for them. The guide card floats outside the column: applyTheme() fills it and placeGuide()
 * positions it.
 */
#include "screens/reports_screen.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/counted_noun.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "models/movement_kind.h"
#include "models/timestamp.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/fitted_label.h"
#include "widgets/open_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace varnelo {

namespace {

constexpr int kColumnWidth = 760;
// The guide takes 280 + 24 = 304 px at the start side. The centred 760 px column leaves that much
// free on either side from a tab width of 760 + 2 * 304 = 1368, scroll bar aside.
constexpr int kGuideWidth = 280;
constexpr int kGuideInset = 24;
constexpr int kDateButtonHeight = 46;
const QDate kFirstPickableDay(2000, 1, 1);
const QDate kLastPickableDay(2100, 1, 1);

// Year first and padded, so 5 March 2024 reads 2024/03/05 on the date buttons and in the movement
// tiles alike.
QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

// The unfocused border is transparent rather than absent: it holds the 2 px that the focus colour
// fills, so a tile's contents do not shift when focus comes and goes.
QString tileStyle(const Theme &theme)
{
    return QStringLiteral("QFrame#reportTile { background: %1; border-radius: %2px; border: 2px solid transparent; }"
                          "QFrame#reportTile:focus { border-color: %3; }")
        .arg(theme.card.name())
        .arg(Radius::field)
        .arg(theme.primaryInk.name());
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, bool figure = false)
{
    // A figure draws itself smaller rather than be cut where its box is narrow.
    auto *l = figure ? new FittedLabel(text, parent) : new QLabel(text, parent);
    l->setFont(font);
    // HexArgb keeps the alpha of a half-transparent colour, which the plain name() drops.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The two sums of a currency card side by side while both fit at their size, one under the other
// when the card is narrower, so that large figures keep a size that reads.
class StackWhenNarrow final : public QObject {
public:
    // The card is the parent, so the filter goes when the card goes; the row is borrowed and
    // belongs to the card's layout.
    StackWhenNarrow(QBoxLayout *row, QWidget *card) : QObject(card), m_row(row), m_card(card) { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The card already has its new width when the event arrives. Say the spacing is 8 and the
        // row holds parts wanting 180 and 200 and a stretch: wanted is 8 * 2 + 380 = 396. A card
        // of 420 with side margins of 16 has room for 388, so the sums are stacked; at 428 the
        // room is 396 and they stand side by side.
        if (event->type() == QEvent::Resize) {
            int wanted = m_row->spacing() * (m_row->count() - 1);
            // Size hints are summed, not present widths, because those already depend on the
            // direction being decided. The stretch has no widget and adds nothing here, though it
            // counts in the spacing above.
            for (int i = 0; i < m_row->count(); ++i)
                if (QWidget *part = m_row->itemAt(i)->widget())
                    wanted += part->sizeHint().width();
            const QMargins margins = m_card->layout()->contentsMargins();
            const int room = m_card->width() - margins.left() - margins.right();
            m_row->setDirection(wanted > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        }
        // The resize is watched, not consumed: the card and its layout still have to receive it.
        return false;
    }

private:
    QBoxLayout *m_row;
    QWidget *m_card;
};

// An icon in a circle tinted with its colour.
QLabel *roundIcon(const QString &resource, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    QColor circle = color;
    circle.setAlphaF(0.12);
    icon->setFixedSize(38, 38);
    icon->setAlignment(Qt::AlignCenter);
    // The radius is half the label's fixed 38 px side, which makes the square a circle; change the
    // two together. HexArgb carries the 12% alpha into the style sheet.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 19px;").arg(circle.name(QColor::HexArgb)));
    icon->setPixmap(tintedIcon(resource, color, 40).pixmap(20, 20));
    return icon;
}

// A tile: icon, title over subtitle, and the amount at the end.
OpenRow *recordTile(const Theme &theme, const QString &icon, const QColor &iconColor, const QString &title,
    const QString &subtitle, const QString &amount, const QColor &amountColor, QWidget *parent)
{
    auto *tile = new OpenRow(QStringLiteral("فتح الحساب"), QStringLiteral("reportTile"), parent);
    tile->setStyleSheet(tileStyle(theme));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(Spacing::m, Spacing::s, Spacing::m, Spacing::s);
    row->addWidget(roundIcon(icon, iconColor, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = label(title, theme.font(TypeScale::bodyStrong, true), theme.onSurface, tile);
    // Titles and subtitles carry customer names and descriptions; plain text keeps a name that
    // looks like markup from being drawn as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    // Ignored lets a long title be squeezed instead of widening the tile and, with it, the column.
    // The texts' stretch of 1 then gives them what the icon and the amount leave.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(titleLabel);
    auto *subtitleLabel = label(subtitle, theme.font(TypeScale::small), theme.hint, tile);
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(label(amount, theme.font(TypeScale::bodyStrong, true), amountColor, tile, true));
    // The tile is one control made of several labels, so its spoken name joins their texts: title,
    // subtitle, amount.
    tile->setAccessibleName(QStringList{title, subtitle, amount}.join(QStringLiteral("، ")));
    return tile;
}

// A card with a message, for an empty section.
QWidget *noteCard(const Theme &theme, const QString &text, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("noteCard"));
    // The object name limits the style to the card. QLabel is itself a QFrame, so a bare QFrame
    // rule would give the message inside a background and rounded corners too.
    card->setStyleSheet(QStringLiteral("QFrame#noteCard { background: %1; border-radius: %2px; }")
                            .arg(theme.card.name())
                            .arg(Radius::tile));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    auto *message = label(text, theme.font(TypeScale::body), theme.hint, card);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    return card;
}

} // namespace

ReportsScreen::ReportsScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_scroll(new QScrollArea(this)), m_content(new QWidget),
      m_layout(new QVBoxLayout), m_guide(new QFrame(this)), m_guideBalances(new QLabel), m_guideMovements(new QLabel)
{
    setObjectName(QStringLiteral("screen"));
    // A plain QWidget subclass does not paint a style sheet's background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content->setObjectName(QStringLiteral("screen"));
    // The list stands in a centred column of at most 760 px.
    auto *centred = new QHBoxLayout(m_content);
    centred->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::xl);
    auto *column = new QWidget(m_content);
    column->setMaximumWidth(kColumnWidth);
    column->setLayout(m_layout);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::m);
    centred->addWidget(column);
    m_scroll->setWidget(m_content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // The guide card of wide windows floats over the start corner.
    m_guide->setObjectName(QStringLiteral("guide"));
    m_guide->setFixedWidth(kGuideWidth);
    // The two figure labels belong to the guide from here on and outlive its layouts: applyTheme()
    // clears the card around them and rebuild() keeps writing to them.
    m_guideBalances->setParent(m_guide);
    m_guideMovements->setParent(m_guide);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut answers while the focus is on this screen or inside it, so pressing refresh
    // elsewhere in the window does not read the reports.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { load(false); });
    // Colours and currencies follow the state; the figures are read again when the data changed.
    // A hidden tab (typing in another tab's search changes the state at every key) only notes
    // that it must be drawn or read again when it shows.
    connect(&m_context.state, &AppState::changed, this, &ReportsScreen::rebuild);
    connect(&m_context.state, &AppState::listsRefreshed, this, [this] {
        if (isVisible())
            load(false);
        else
            m_stale = true;
    });
    connect(&m_context.theme, &ThemeController::themeChanged, this, &ReportsScreen::applyTheme);
    // themeChanged reports changes, so the first theme is applied by hand. This also lays out the
    // guide before load() can reach rebuild() and placeGuide().
    applyTheme(m_context.theme.theme());
    load();
}

// The first moment of a day as ISO text: 5 March 2024 gives 2024-03-05T00:00:00.000. The dashes
// matter, as dayText()'s slashes are for display.
QString ReportsScreen::lowerBound(QDate day)
{
    return day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
}

// The closing counterpart of lowerBound(): 2024-03-05T23:59:59.000, so a period from a day to the
// same day spans that day and not a single instant.
QString ReportsScreen::upperBound(QDate day)
{
    return day.toString(Qt::ISODate) + QStringLiteral("T23:59:59.000");
}

// Reads the overview for the current period and redraws. With `showLoading` the busy indicator
// replaces the column meanwhile; without it the figures on screen stay until the new ones are in,
// which is what the refresh paths ask for.
QCoro::Task<> ReportsScreen::load(bool showLoading)
{
    QPointer<ReportsScreen> self(this);
    // A later load (a new period, a refresh) wins over one still under way.
    const quint64 generation = ++m_loadGeneration;
    if (showLoading) {
        m_loading = true;
        rebuild();
    }
    // The bounds are turned into text before the first suspension, so the read keeps the period it
    // was started with even if m_from or m_to change meanwhile. A missing day is passed as nullopt
    // and sets no bound on that side.
    const std::optional<QString> from = m_from ? std::optional(lowerBound(*m_from)) : std::nullopt;
    const std::optional<QString> to = m_to ? std::optional(upperBound(*m_to)) : std::nullopt;
    try {
        auto read = m_context.state.database().reportOverview(from, to, kShownMovements, kShownBalances);
        ReportOverview overview = co_await std::move(read);
        // `self` comes first, since m_loadGeneration may not be touched once the screen is gone.
        // If load 5 is overtaken by load 6, its result finds 5 != 6 and is dropped, in whichever
        // order the reads finish.
        if (!self || generation != m_loadGeneration)
            co_return;
        m_overview = std::move(overview);
        m_failure.clear();
    } catch (const AppError &error) {
        if (!self || generation != m_loadGeneration)
            co_return;
        // The earlier overview is kept, but rebuild() gives a failure text precedence over it. The
        // next successful read clears the text.
        m_failure = error.message();
    }
    // An overtaken load never gets here, so the newest one ends the busy state, even if it was a
    // quiet refresh that overtook a load showing the indicator.
    m_loading = false;
    rebuild();
}

// Asks for one bound of the period, `from` telling which. A dialog closed without a choice leaves
// the period as it was; removing bounds is showAllPeriods()'s part.
QCoro::Task<> ReportsScreen::pickDate(bool from)
{
    QPointer<ReportsScreen> self(this);
    const std::optional<QDate> current = from ? m_from : m_to;
    // The namespace is spelled out because this method's own name hides the free function. The
    // picker opens on the bound's present day, or on today when it has none.
    auto picking = varnelo::pickDate(
        this, m_context.theme.theme(), current.value_or(QDate::currentDate()), kFirstPickableDay, kLastPickableDay);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    // The other bound is read now, after the wait, so a change made to it while the picker was
    // open is kept.
    if (from)
        setPeriod(chosen, m_to);
    else
        setPeriod(m_from, chosen);
}

// The days are taken by value, as callers pass m_from or m_to themselves. Both are set before
// load(), which reads them at once.
void ReportsScreen::setPeriod(std::optional<QDate> from, std::optional<QDate> to)
{
    m_from = from;
    m_to = to;
    load();
}

void ReportsScreen::showAllPeriods()
{
    setPeriod(std::nullopt, std::nullopt);
}

// Asks isHidden() rather than isVisible(): the answer is placeGuide()'s last decision and holds
// even while the tab itself is not showing.
bool ReportsScreen::guideShown() const
{
    return !m_guide->isHidden();
}

void ReportsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGuide();
}

void ReportsScreen::placeGuide()
{
    // The start corner is the right, in right to left. Like the tabs' layouts, the card follows
    // the window's width, not what the rail leaves the tab.
    const bool wide = window()->width() >= kGuideWindowWidth;
    m_guide->setVisible(wide);
    if (!wide)
        return;
    // The width is fixed, so this settles the height for the present texts.
    m_guide->adjustSize();
    // The x is counted from the right edge: a tab 1200 px wide puts the card at 1200 - 24 - 280 =
    // 896, ending 24 px short of the edge. It has to be recomputed on resize, as no layout holds
    // the card.
    m_guide->move(width() - kGuideInset - kGuideWidth, kGuideInset);
    // The scroll area fills the whole tab and would otherwise be able to cover the card.
    m_guide->raise();
}

// The column widget that m_layout is set on. What rebuild() draws is created with this as its
// parent, so it is owned and inside the window from the start.
QWidget *ReportsScreen::host() const
{
    return m_layout->parentWidget();
}

void ReportsScreen::openCustomer(qint64 customerId)
{
    m_context.navigator.openPage(m_context.routes.customerAccount({customerId}));
}

// Restyles the guide by building its contents again and then has the list redrawn. It serves both
// the first call from the constructor, when the guide has no layout yet, and later theme changes.
void ReportsScreen::applyTheme(const Theme &theme)
{
    m_guide->setStyleSheet(QStringLiteral("QFrame#guide { background: %1; border-radius: %2px; border: 1px solid %3; }")
                               .arg(theme.card.name())
                               .arg(Radius::tile)
                               .arg(theme.divider.name(QColor::HexArgb)));
    // The card is built again in the new colours; its two figures stay.
    delete m_guide->layout();
    const QObjectList children = m_guide->children(); // a copy: deleting changes the list
    // Deleting the layout did not delete the widgets it arranged, so the old icons and texts are
    // removed here. The two figure labels are members used again below and must survive.
    for (QObject *child : children)
        if (child != m_guideBalances && child != m_guideMovements && child->isWidgetType())
            delete child;
    // This works because the old layout is already gone: Qt refuses a second layout on a widget
    // that still has one.
    auto *layout = new QVBoxLayout(m_guide);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::s);
    layout->addWidget(roundIcon(QStringLiteral(":/icons/reports/insights.svg"), theme.primary, m_guide));
    layout->addWidget(
        label(QStringLiteral("صورة أوضح لتجارتك"), theme.font(TypeScale::heading, true), theme.onSurface, m_guide));
    auto *text = label(QStringLiteral("تابع الأرصدة والحركات خلال أي فترة، وحدد التاريخ لتراجع التفاصيل بسهولة."),
        theme.font(TypeScale::label), theme.hint, m_guide);
    text->setWordWrap(true);
    layout->addWidget(text);
    const struct {
        const char *icon;
        QString name;
        QLabel *value;
    } metrics[] = {{":/icons/tabs/accounts.svg", QStringLiteral("حسابات ظاهرة"), m_guideBalances},
        {":/icons/accounts/receipt.svg", QStringLiteral("حركات في القائمة"), m_guideMovements}};
    for (const auto &metric : metrics) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(m_guide);
        icon->setPixmap(tintedIcon(QString::fromLatin1(metric.icon), theme.primary, 36).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(label(metric.name, theme.font(TypeScale::label), theme.onSurface, m_guide), 1);
        // These labels were not built anew, so they would keep the previous theme's font and
        // colour unless both are set again.
        metric.value->setFont(theme.font(TypeScale::bodyStrong, true));
        metric.value->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
        row->addWidget(metric.value);
        layout->addLayout(row);
    }
    rebuild();
}

void ReportsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The read goes first because its load() ends in rebuild(), which also settles a waiting
    // drawing. Drawing now as well would show figures known to be out of date.
    if (m_stale) {
        m_stale = false;
        load(false);
    } else if (m_undrawn) {
        rebuild();
    }
}

// Draws the whole column from the current members and reads nothing itself, so it may be called
// whenever the theme, the state or a load's result changes.
void ReportsScreen::rebuild()
{
    // A hidden tab keeps its old widgets and leaves the work to showEvent(). The guide is placed
    // all the same, so guideShown() stays right for the window's width.
    if (!isVisible()) {
        m_undrawn = true;
        placeGuide();
        return;
    }
    m_undrawn = false;
    const Theme theme = m_context.theme.theme();
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    // Before the first successful read both figures are 0. During a later load they keep the
    // previous overview's counts, as m_overview is replaced when the new one arrives.
    m_guideBalances->setText(QString::number(m_overview ? m_overview->balanceCount : 0));
    m_guideMovements->setText(QString::number(m_overview ? m_overview->movementCount : 0));
    placeGuide();

    // While loading, the indicator stands alone between two stretches: the date row is left out
    // too, so the period cannot be changed from there until the read ends.
    if (m_loading) {
        auto *busy = new BusyIndicator(40, host());
        busy->setColor(theme.primary);
        m_layout->addStretch();
        m_layout->addWidget(busy, 0, Qt::AlignCenter);
        m_layout->addStretch();
        return;
    }
    // The date row comes before the failure check, so another period can still be chosen when a
    // read has failed.
    m_layout->addWidget(buildDateRow(theme));
    if (!m_failure.isEmpty() || !m_overview) {
        addFailure(theme);
        m_layout->addStretch();
        return;
    }
    // From here m_overview holds a value. The three methods below dereference it without a check
    // and must not be called before the test above.
    addTotals(theme);
    addLargestBalances(theme);
    addMovements(theme);
    m_layout->addStretch();
}

// Builds the two date buttons, the refresh button and, with a period set, the button that clears
// it. The row is made anew at each drawing, so its texts come straight from m_from and m_to.
QWidget *ReportsScreen::buildDateRow(const Theme &theme)
{
    auto *box = new QWidget(host());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xs);
    auto *row = new QHBoxLayout;
    row->setSpacing(Spacing::s);
    const QString outlined = QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; padding: 0 12px;"
                                            " color: %3; background: transparent; text-align: right; }"
                                            "QPushButton:focus { border: 1.5px solid %4; }")
                                 .arg(theme.divider.name(QColor::HexArgb))
                                 .arg(Radius::control)
                                 .arg(theme.onSurface.name(), theme.primaryInk.name());
    const struct {
        bool from;
        const char *icon;
        QString empty;
        std::optional<QDate> value;
    } bounds[] = {{true, ":/icons/reports/calendar.svg", QStringLiteral("من تاريخ"), m_from},
        {false, ":/icons/reports/event.svg", QStringLiteral("إلى تاريخ"), m_to}};
    for (const auto &bound : bounds) {
        auto *button = new QPushButton(bound.value ? dayText(*bound.value) : bound.empty, box);
        button->setObjectName(bound.from ? QStringLiteral("fromDate") : QStringLiteral("toDate"));
        // Once a day is chosen, the button's face shows the date alone and no longer says which
        // bound it is. The spoken name keeps the bound's words in front of the date.
        button->setAccessibleName(
            bound.value ? bound.empty + QStringLiteral(" ") + dayText(*bound.value) : bound.empty);
        button->setIcon(tintedIcon(QString::fromLatin1(bound.icon), theme.primary));
        button->setFixedHeight(kDateButtonHeight);
        button->setFont(theme.font(TypeScale::body, true));
        button->setStyleSheet(outlined);
        button->setAutoDefault(false);
        // `from` is copied into the lambda, since `bounds` is local and gone by the time of a
        // click. The capture of m_from's value is not needed: pickDate() reads the member afresh.
        connect(button, &QPushButton::clicked, this, [this, from = bound.from] { pickDate(from); });
        row->addWidget(button, 1);
    }
    auto *refresh = new QToolButton(box);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("تحديث (F5)"));
    refresh->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/refresh.svg"), theme.onSurface));
    refresh->setFixedSize(kDateButtonHeight, kDateButtonHeight);
    connect(refresh, &QToolButton::clicked, this, [this] { load(false); });
    row->addWidget(refresh);
    column->addLayout(row);
    // One bound is enough to make a period, so the button appears with either day set.
    if (m_from || m_to) {
        auto *all = new QToolButton(box);
        all->setObjectName(QStringLiteral("allPeriods"));
        all->setText(QStringLiteral("عرض كل الفترات"));
        all->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.primary));
        all->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        all->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryInk.name()));
        connect(all, &QToolButton::clicked, this, &ReportsScreen::showAllPeriods);
        column->addWidget(all, 0, Qt::AlignTrailing); // at the end side
    }
    return box;
}

// Takes the place of the three sections when a read has failed or there is no overview to draw.
// Its retry reads the same period again, as m_from and m_to are untouched by a failure.
void ReportsScreen::addFailure(const Theme &theme)
{
    auto *card = new QFrame(host());
    card->setObjectName(QStringLiteral("failureCard"));
    card->setStyleSheet(QStringLiteral("QFrame#failureCard { background: %1; border-radius: %2px; }")
                            .arg(theme.card.name())
                            .arg(Radius::tile));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->addWidget(
        label(QStringLiteral("تعذر تحميل التقارير"), theme.font(TypeScale::heading, true), theme.error, card));
    auto *reason = label(m_failure, theme.font(TypeScale::label), theme.hint, card);
    reason->setWordWrap(true);
    layout->addWidget(reason);
    auto *retry = new QPushButton(QStringLiteral("إعادة المحاولة"), card);
    retry->setObjectName(QStringLiteral("filled"));
    retry->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/refresh.svg"), theme.onPrimary));
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    layout->addWidget(retry, 0, Qt::AlignLeading);
    m_layout->addWidget(card);
}

// An empty `count` leaves the title without a label at its end; the totals section uses it so.
void ReportsScreen::addSectionTitle(const Theme &theme, const QString &text, const QString &count)
{
    auto *title = new SectionLabel(text, count.isEmpty() ? nullptr : new QLabel(count, host()), host());
    title->applyTheme(theme);
    m_layout->addWidget(title);
}

void ReportsScreen::addTotals(const Theme &theme)
{
    // A single bound already counts as a period. The wording then speaks of movements within it
    // instead of the current position.
    const bool ranged = m_from || m_to;
    addSectionTitle(theme, ranged ? QStringLiteral("صافي الحركات في الفترة") : QStringLiteral("إجمالي الموقف الحالي"));
    if (m_overview->totals.isEmpty()) {
        m_layout->addWidget(noteCard(theme, QStringLiteral("لا توجد حركات مالية ضمن الفترة المحددة."), host()));
        return;
    }
    // One card for each entry of the totals, as amounts in different currencies are not added
    // together; the entry's own code formats its three figures.
    for (const CustomerBalance &totals : m_overview->totals) {
        auto *card = new QFrame(host());
        card->setObjectName(QStringLiteral("currencyCard"));
        card->setStyleSheet(QStringLiteral("QFrame#currencyCard { background: %1; border-radius: %2px; }")
                                .arg(theme.card.name())
                                .arg(Radius::tile));
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
        layout->setSpacing(Spacing::xs);
        auto *top = new QHBoxLayout;
        top->addWidget(label(CurrencyOption::byCode(totals.currencyCode).name, theme.font(TypeScale::label, true),
                           theme.onSurface, card),
            1);
        top->addWidget(label(ranged ? QStringLiteral("الصافي") : QStringLiteral("الصافي الحالي"),
            theme.font(TypeScale::caption), theme.hint, card));
        layout->addLayout(top);
        // A right-to-left mark keeps "6,873 $" at the start side like the Arabic lines around it.
        auto *net = label(QChar(0x200F) + formatMinor(totals.net(), totals.currencyCode),
            theme.font(TypeScale::figure, true), theme.primaryInk, card, true);
        net->setObjectName(QStringLiteral("net"));
        layout->addWidget(net);
        // Left to right is the starting direction; the filter installed below turns the row into a
        // column when the card is too narrow.
        auto *sums = new QBoxLayout(QBoxLayout::LeftToRight);
        // What customers owe takes the colour of movement kind 1 and what is owed to them that of
        // kind 2, the same pair the balance tiles use for their signs.
        sums->addWidget(label((ranged ? QStringLiteral("حركات لنا ") : QStringLiteral("لنا على العملاء "))
                + formatMinor(totals.receivable, totals.currencyCode),
            theme.font(TypeScale::small, true), movementKindColor(1), card, true));
        sums->addWidget(label((ranged ? QStringLiteral("حركات علينا ") : QStringLiteral("علينا للعملاء "))
                + formatMinor(totals.payable, totals.currencyCode),
            theme.font(TypeScale::small, true), movementKindColor(2), card, true));
        // The stretch takes the spare width, so the two sums stay together at the start of the row
        // instead of spreading over the card.
        sums->addStretch();
        layout->addLayout(sums);
        // Installed before the card joins the column, so the filter sees the resize that first
        // gives the card its width there.
        card->installEventFilter(new StackWhenNarrow(sums, card));
        m_layout->addWidget(card);
    }
}

void ReportsScreen::addLargestBalances(const Theme &theme)
{
    // The number in the title is the overview's balanceCount, not the length of the list drawn
    // below it.
    addSectionTitle(
        theme, QStringLiteral("أكبر الأرصدة حسب العميل"), countedText(m_overview->balanceCount, Counted::Record));
    if (m_overview->largestBalances.isEmpty()) {
        m_layout->addWidget(
            noteCard(theme, QStringLiteral("ستظهر هنا الحسابات الأكبر بعد تسجيل حركات مالية."), host()));
        return;
    }
    for (const CustomerCurrencyBalance &balance : m_overview->largestBalances) {
        const MinorUnits net = balance.net();
        // Only a net below zero takes the kind 2 colour and the falling icon: -300 does, while 0
        // is drawn like a positive balance.
        const QColor color = net < 0 ? movementKindColor(2) : movementKindColor(1);
        auto *tile = recordTile(theme,
            net < 0 ? QStringLiteral(":/icons/reports/trend_down.svg") : QStringLiteral(":/icons/reports/trend_up.svg"),
            color, balance.customerName, CurrencyOption::byCode(balance.currencyCode).name,
            formatMinor(net, balance.currencyCode), color, host());
        tile->setProperty("row", QStringLiteral("balance"));
        // The id is copied because `balance` lies inside m_overview, which a later read replaces
        // while this tile may still be on screen.
        tile->onOpen = [this, id = balance.customerId] { openCustomer(id); };
        m_layout->addWidget(tile);
    }
}

void ReportsScreen::addMovements(const Theme &theme)
{
    addSectionTitle(
        theme, QStringLiteral("حركة الحساب خلال الفترة"), countedText(m_overview->movementCount, Counted::Movement));
    if (m_overview->newestMovements.isEmpty()) {
        m_layout->addWidget(noteCard(theme, QStringLiteral("لا توجد حركات ضمن الفترة المحددة."), host()));
        return;
    }
    for (const ReportMovement &item : m_overview->newestMovements) {
        const FinancialMovement &m = item.movement;
        // A movement without a customer name gets the general word for a customer, which then
        // serves in the subtitle and, where needed, the title.
        const QString name = item.customerName.isEmpty() ? QStringLiteral("عميل") : item.customerName;
        const QDateTime when = parseTimestampText(m.date);
        // A date text that cannot be parsed leaves the place after the dot empty instead of
        // printing a wrong day.
        const QString subtitle = name + QStringLiteral(" • ") + (when.isValid() ? dayText(when.date()) : QString());
        // Kinds 3 and 4 share the payments icon and other kinds get the receipt; the colour is
        // still chosen by the exact kind.
        const bool payment = m.kind == 3 || m.kind == 4;
        const QColor color = movementKindColor(m.kind);
        auto *tile = recordTile(theme,
            payment ? QStringLiteral(":/icons/accounts/payments.svg") : QStringLiteral(":/icons/accounts/receipt.svg"),
            color, m.description.isEmpty() ? name : m.description, subtitle, formatMinor(m.amountMinor, m.currencyCode),
            color, host());
        tile->setProperty("row", QStringLiteral("movement"));
        tile->onOpen = [this, id = item.customerId] { openCustomer(id); };
        m_layout->addWidget(tile);
    }
    // Drawn when movements are left out, so a count equal to kShownMovements gets no note. The
    // sentence spells out 100 itself and has to be changed along with that constant.
    if (m_overview->movementCount > kShownMovements) {
        auto *note = label(
            QStringLiteral("تُعرض أحدث 100 حركة في هذه القائمة."), theme.font(TypeScale::small), theme.hint, host());
        note->setObjectName(QStringLiteral("moreNote"));
        note->setAlignment(Qt::AlignCenter);
        m_layout->addWidget(note);
    }
}

} // namespace varnelo
