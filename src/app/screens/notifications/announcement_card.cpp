/*
 * Draws one announcement as a single painted widget and turns clicks, keys and menu choices into
 * two callbacks, onOpen and onMarkRead, which the owner fills in. The texts are not child widgets:
 * sizeHint reserves the height from the theme's fonts, and paintEvent lays the same rows out
 * inside textArea. Positions are worked out from left to right and mirrored just before drawing.
 * The announcement is not changed after construction, so a new read state needs a new card.
 */
#include "screens/notifications/announcement_card.h"

#include "ui/painting.h"
#include "widgets/common.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

namespace varnelo {

namespace {

constexpr int kPadding = 14;
constexpr int kTile = 46;
constexpr int kTileIcon = 24;
constexpr int kGap = 12;
constexpr int kDot = 8;
constexpr int kChevron = 14;
const QString kReadDetails = QStringLiteral("اقرأ التفاصيل");

} // namespace

QString announcementDateText(const QString &createdAt)
{
    QDateTime time = QDateTime::fromString(createdAt.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(createdAt.trimmed(), Qt::ISODate);
    if (!time.isValid())
        return {};
    // Converted to local time before the day is taken: 22:30 UTC shows as the next day in a zone
    // three hours ahead.
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
}

AnnouncementCard::AnnouncementCard(Announcement announcement, const Theme &theme, QWidget *parent)
    : QWidget(parent), m_announcement(std::move(announcement)), m_theme(theme)
{
    setObjectName(QStringLiteral("announcementCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_announcement.title);
    setAccessibleDescription(m_announcement.summary);
    // Sets the fixed height too, which depends on the theme's fonts.
    applyTheme(theme);
}

void AnnouncementCard::applyTheme(const Theme &theme)
{
    // Stored first, because sizeHint measures with m_theme.
    m_theme = theme;
    setFixedHeight(sizeHint().height());
    update();
}

QSize AnnouncementCard::sizeHint() const
{
    // Measured in bold even when the card is read, and with two summary lines even when there are
    // fewer, so the height depends on the theme and not on the announcement.
    const qreal title = QFontMetricsF(m_theme.font(TypeScale::emphasis, true)).height();
    const qreal summary = QFontMetricsF(m_theme.font(TypeScale::small)).lineSpacing() * 2;
    const qreal bottom = QFontMetricsF(m_theme.font(TypeScale::caption)).height();
    const int height = int(std::ceil(2 * kPadding + title + 4 + summary + 6 + bottom));
    // The tile sets the floor: 46 + 2 * 14 = 74 pixels, however small the fonts are.
    return {480, std::max(height, kTile + 2 * kPadding)};
}

QSize AnnouncementCard::minimumSizeHint() const
{
    return {kTile + 3 * kPadding + 80, sizeHint().height()};
}

// On a card 480 wide the area starts at 14 + 46 + 12 = 72 and is 394 wide, ending at 466, one
// padding short of the edge.
QRectF AnnouncementCard::textArea() const
{
    // In left-to-right terms: the tile first, then the texts; mirrored when drawn.
    return QRectF(kPadding + kTile + kGap, kPadding, width() - 2 * kPadding - kTile - kGap, height() - 2 * kPadding);
}

// Lets QTextLayout break only the first line and elides whatever is left into the second. With
// "a", "b" and "c" on three lines the result is "a" and "b c". A blank summary or a width of zero
// or less gives no lines.
QStringList AnnouncementCard::summaryLines(qreal width) const
{
    // QTextLayout breaks at a line separator, not at "\n", so the author's line breaks are
    // converted first.
    const QString text = QString(m_announcement.summary).replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (text.trimmed().isEmpty() || width <= 0)
        return {};
    const QFont font = m_theme.font(TypeScale::small);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    QStringList lines{text.mid(0, firstEnd).trimmed()};
    const QString rest = text.mid(firstEnd).trimmed();
    if (!rest.isEmpty()) {
        // The second line takes the rest, cut at its end.
        QString flat = rest;
        flat.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines << QFontMetricsF(font).elidedText(flat, Qt::ElideRight, width);
    }
    return lines;
}

void AnnouncementCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel, since the focus pen is 2 wide and reaches one pixel outside the path.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath ground;
    ground.addRoundedRect(card, Radius::tile, Radius::tile);
    painter.fillPath(ground, m_theme.card);
    if (hasFocus()) {
        painter.setPen(QPen(m_theme.primaryInk, 2));
        painter.drawPath(ground);
    }
    // Mirrors a rectangle within the card when the layout runs right to left: the tile at x 14, 46
    // wide, lands at 480 - 14 - 46 = 420 on a card 480 wide. Rectangles are widened to whole
    // pixels first.
    const auto visual = [this](const QRectF &logical) {
        return QRectF(QStyle::visualRect(layoutDirection(), rect(), logical.toAlignedRect()));
    };

    // The square tile with the megaphone.
    const QRectF tile = visual(QRectF(kPadding, (height() - kTile) / 2.0, kTile, kTile));
    QColor soft = m_theme.primary;
    soft.setAlphaF(0.11);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, Radius::pill, Radius::pill);
    painter.fillPath(tilePath, soft);
    const QIcon megaphone = tintedIcon(QStringLiteral(":/icons/notifications/megaphone.svg"), m_theme.primary);
    megaphone.paint(&painter,
        QRectF(tile.center() - QPointF(kTileIcon / 2.0, kTileIcon / 2.0), QSizeF(kTileIcon, kTileIcon)).toRect());

    const QRectF area = textArea();
    const bool unread = !m_announcement.isRead;
    qreal y = area.top();

    // The title, and the dot after it while unread.
    const QFont titleFont = m_theme.font(TypeScale::emphasis, unread);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(m_theme.onSurface);
    // Room is kept for the dot before the title gets its width. In an area of 394 the title takes
    // at most 380, and 6 of gap plus 8 of dot end exactly at the edge.
    const qreal dotRoom = unread ? kDot + 6 : 0;
    const qreal titleWidth = std::min(area.width() - dotRoom, titleMetrics.horizontalAdvance(m_announcement.title) + 1);
    const QRectF titleRect(area.left(), y, std::max<qreal>(0, titleWidth), titleMetrics.height());
    drawLeadingText(painter, visual(titleRect), m_announcement.title);
    if (unread) {
        const QRectF dot = visual(
            QRectF(titleRect.right() + 6, y + (titleMetrics.height() - kDot) / 2.0, kDot, kDot).toAlignedRect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.error);
        painter.drawEllipse(dot);
    }
    y += titleMetrics.height() + 4;

    // The summary, at most two lines.
    const QFont summaryFont = m_theme.font(TypeScale::small);
    const qreal lineSpacing = QFontMetricsF(summaryFont).lineSpacing();
    painter.setFont(summaryFont);
    painter.setPen(m_theme.hint);
    for (const QString &line : summaryLines(area.width())) {
        drawLeadingText(painter, visual(QRectF(area.left(), y, area.width(), lineSpacing)), line);
        y += lineSpacing;
    }

    // The date at the start, "اقرأ التفاصيل" with its chevron at the end.
    const QFont bottomFont = m_theme.font(TypeScale::caption);
    const QFontMetricsF bottomMetrics(bottomFont);
    // Measured up from the bottom of the area and not from y, so a short or empty summary does not
    // move this row.
    const qreal bottomTop = area.bottom() - bottomMetrics.height();
    painter.setFont(bottomFont);
    const qreal moreWidth = bottomMetrics.horizontalAdvance(kReadDetails) + 2;
    const QRectF chevron(
        area.right() - kChevron, bottomTop + (bottomMetrics.height() - kChevron) / 2.0, kChevron, kChevron);
    // Placed backwards from the chevron; the date then gets what is left, less one gap.
    const QRectF more(chevron.left() - 2 - moreWidth, bottomTop, moreWidth, bottomMetrics.height());
    painter.setPen(m_theme.hint);
    const QString date = announcementDateText(m_announcement.createdAt);
    if (!date.isEmpty())
        drawLeftToRightText(
            painter, visual(QRectF(area.left(), bottomTop, more.left() - area.left() - kGap, more.height())), date);
    painter.setPen(m_theme.primaryInk);
    drawLeadingText(painter, visual(more), kReadDetails);
    // The chevron points onwards: to the left in right to left.
    tintedIcon(QStringLiteral(":/icons/settings/chevron.svg"), m_theme.primaryInk)
        .paint(&painter, visual(chevron).toRect());
}

void AnnouncementCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The release goes to the widget that was pressed, so sliding off the card before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen)
        onOpen();
}

void AnnouncementCard::keyPressEvent(QKeyEvent *event)
{
    if (activatesItem(event) && onOpen) {
        onOpen();
        return;
    }
    // Other keys go on to QWidget, which leaves them to the parent widgets.
    QWidget::keyPressEvent(event);
}

void AnnouncementCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): the list may be rebuilt while the menu is open, and the card with it.
    auto *menu = new QMenu(this);
    // The menu is the card's child, so it goes with the card; this attribute frees it earlier,
    // once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("فتح"), this, [this] {
        if (onOpen)
            onOpen();
    });
    // Taken once, so the action does what its label says.
    const bool read = m_announcement.isRead;
    menu->addAction(read ? QStringLiteral("تمييز كغير مقروء") : QStringLiteral("تمييز كمقروء"), this, [this, read] {
        if (onMarkRead)
            onMarkRead(!read);
    });
    // The menu key has no pointer position of its own to use, so the menu then opens at the card's
    // centre.
    menu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
}

} // namespace varnelo
