/*
 * Draws one row of the customer list as a card, reading its texts and numbers from the index's
 * model roles. Painting goes from back to front: card ground, selection tint, focus ring, pill and
 * chevron, then the texts. The net is measured and painted before the name and phone, because the
 * width it took decides where their column begins. Row height and card geometry share the tile
 * constants, so the space between two cards belongs to the rows themselves.
 */
#include "screens/customer_tile_delegate.h"

#include "screens/customer_list_model.h"
#include "ui/painting.h"
#include "widgets/common.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace varnelo {

namespace {

// The net takes at most this share of the text column before its type shrinks; below the
// smallest size it takes more room from the name instead (a figure is never cut, a name is).
constexpr double kNetShare = 0.45;
constexpr double kSmallestNetScale = 0.6;
constexpr double kNetGap = 10;

} // namespace

QSize CustomerTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height includes the gap: 76 + 8 = 84 pixels a row, of which paint() leaves 4 free above
    // the card and 4 below.
    return {200, kTileHeight + kTileGap};
}

void CustomerTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(2, kTileGap / 2, -2, -kTileGap / 2);
    // With `selected` unset no row is tinted, whatever its id.
    const bool isSelected = selected && *selected == index.data(CustomerListModel::IdRole).toLongLong();
    QColor fill = m_theme.card;
    if (isSelected) {
        // The tint is nearly transparent, so the card colour goes down first; without it the
        // list's own background would show through the selected tile.
        QColor tint = m_theme.primary;
        tint.setAlphaF(0.10);
        painter->setBrush(fill);
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(card, Radius::tile, Radius::tile);
        fill = tint;
    }
    painter->setBrush(fill);
    painter->setPen(Qt::NoPen);
    painter->drawRoundedRect(card, Radius::tile, Radius::tile);
    drawFocusRing(*painter, option, card, Radius::tile, m_theme.primaryInk);

    // Positions are computed for right to left: the pill at the right, the chevron at the left.
    const QRect pill(card.right() - 14 - 42, card.center().y() - 21, 42, 42);
    QColor pillFill = m_theme.primary;
    pillFill.setAlphaF(0.11);
    painter->setBrush(pillFill);
    painter->drawRoundedRect(pill, Radius::pill, Radius::pill);
    painter->drawPixmap(pill.center().x() - 10, pill.center().y() - 10,
        tintedIcon(QStringLiteral(":/icons/accounts/book.svg"), m_theme.primary, 40).pixmap(20, 20));
    painter->drawPixmap(card.left() + 14, card.center().y() - 9,
        tintedIcon(QStringLiteral(":/icons/accounts/chevron.svg"), m_theme.hint, 36).pixmap(18, 18));

    // The 40 at the left is 14 margin, 18 chevron and 8 space; at the other end 12 pixels stay
    // free before the pill.
    QRectF text(card.left() + 40, card.top() + 12, pill.left() - 12 - (card.left() + 40), card.height() - 24);
    const double netWidth = paintNet(*painter, index, text);
    // A width of 0 means that no net was painted, so the name keeps the full column and no gap is
    // taken.
    if (netWidth > 0)
        text.setLeft(text.left() + netWidth + kNetGap);

    painter->setPen(m_theme.onSurface);
    painter->setFont(m_theme.font(TypeScale::emphasis, true));
    drawLeadingText(*painter, QRectF(text.left(), text.top(), text.width(), text.height() / 2),
        index.data(Qt::DisplayRole).toString());
    const QString phone = index.data(CustomerListModel::PhoneRole).toString();
    painter->setPen(m_theme.hint);
    painter->setFont(m_theme.font(TypeScale::small));
    const QRectF second(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2);
    if (phone.isEmpty()) {
        drawLeadingText(*painter, second, phoneLineText(phone));
    } else {
        drawLeftToRightText(*painter, second, phone); // a phone number reads left to right
    }
    painter->restore();
}

// Paints at the left end of `area`, the trailing one in right to left. The width returned is that
// of the wider of the two lines, so the caller can move both the name and the phone past it.
double CustomerTileDelegate::paintNet(QPainter &painter, const QModelIndex &index, const QRectF &area) const
{
    const QString net = index.data(CustomerListModel::NetTextRole).toString();
    if (net.isEmpty())
        return 0;
    const int tone = index.data(CustomerListModel::ToneRole).toInt();
    const QColor colour = tone > 0 ? m_theme.inFavour : tone < 0 ? m_theme.against : m_theme.hint;

    QFont netFont = m_theme.font(TypeScale::emphasis, true);
    const double cap = area.width() * kNetShare;
    double width = QFontMetricsF(netFont).horizontalAdvance(net);
    // In a column of 200 the cap is 90. A net 120 wide is scaled by 0.75 and fits; one 180 wide
    // would need 0.5, is held at 0.6 and ends about 108 wide, over the cap.
    if (width > cap) {
        netFont.setPointSizeF(netFont.pointSizeF() * std::max(kSmallestNetScale, cap / width));
        // Measured again, as text need not scale exactly with its point size.
        width = QFontMetricsF(netFont).horizontalAdvance(net);
    }
    const QFont captionFont = m_theme.font(TypeScale::small, true);
    const QString side = index.data(CustomerListModel::SideRole).toString();
    const QString more = index.data(CustomerListModel::MoreCurrenciesRole).toString();
    const QFontMetricsF caption(captionFont);
    const double moreWidth = more.isEmpty() ? 0 : caption.horizontalAdvance(more);
    const double sideWidth = side.isEmpty() ? 0 : caption.horizontalAdvance(side);
    const double gap = more.isEmpty() || side.isEmpty() ? 0 : Spacing::xs;
    // The caption line counts too and is not held to the cap. Rounding up keeps a fraction of a
    // pixel from being missing when the text is drawn.
    width = std::ceil(std::max(width, moreWidth + gap + sideWidth));

    const QRectF column(area.left(), area.top(), width, area.height());
    const QRectF first(column.left(), column.top(), column.width(), column.height() / 2);
    const QRectF second(column.left(), first.bottom(), column.width(), column.height() / 2);
    painter.setPen(colour);
    painter.setFont(netFont);
    drawTrailingLeftToRightText(painter, first, net); // an amount reads left to right
    // Under it, from the trailing edge: "+1" for further currencies, then the side of the net.
    painter.setFont(captionFont);
    if (!more.isEmpty()) {
        painter.setPen(m_theme.hint);
        drawTrailingLeftToRightText(painter, QRectF(second.left(), second.top(), moreWidth, second.height()), more);
    }
    if (!side.isEmpty()) {
        painter.setPen(colour);
        painter.drawText(QRectF(second.left() + moreWidth + gap, second.top(), sideWidth, second.height()),
            Qt::AlignTrailing | Qt::AlignVCenter, side);
    }
    return width;
}

} // namespace varnelo
