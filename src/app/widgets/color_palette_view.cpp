/*
 * Shows colours as a wrapping grid of round swatches and reports what the user wants done with
 * them, without changing the list itself. Item indices run from 0 to the number of colours, and
 * the last one is the "+"; painting, hit testing, the keyboard and the menu all share this
 * numbering through itemRect() and m_focused. A press records an item and may start the long-press
 * timer, and the release decides whether it was a click. The owner answers the signals and passes
 * the new state in through setPalette().
 */
#include "widgets/color_palette_view.h"

#include "ui/theme.h"
#include "widgets/common.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace varnelo {

namespace {
constexpr int kFocusMargin = 3; // room for the focus ring around the outer swatches

// Upper case without the alpha, such as "#F4511E".
QString codeOf(const QColor &color)
{
    return color.name(QColor::HexRgb).toUpper();
}
} // namespace

ColorPaletteView::ColorPaletteView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // setPalette() may have shortened the list between the press and this timeout.
        if (m_pressed < 0 || m_pressed >= m_colors.size())
            return;
        // Set before the signal, because directly connected slots run inside the emit and the
        // release must already find the press used up.
        m_longPressed = true;
        Q_EMIT removeRequested(m_colors[m_pressed]);
    });
}

void ColorPaletteView::setPalette(const QList<QColor> &colors, const QColor &current, const QColor &checkInk)
{
    m_colors = colors;
    m_current = current;
    m_checkInk = checkInk;
    // The upper bound is the "+", so after a removal the focus still rests on an existing item,
    // even in an empty palette.
    m_focused = std::clamp(m_focused, 0, int(m_colors.size()));
    // Another number of colours can mean another number of rows, so the layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

void ColorPaletteView::applyTheme(const Theme &theme)
{
    m_ring = theme.onSurface;
    m_plusColor = theme.primary;
    m_plusBackground = theme.input;
    m_focusColor = theme.primaryInk;
    update();
}

int ColorPaletteView::perRow(int width) const
{
    // One gap is added to the width because the last swatch in a row needs none after it. For 440
    // px this is (440 - 6 + 12) / 55 = 8. The minimum of 1 keeps the divisions by this value valid
    // in a very narrow widget.
    return std::max(1, (width - 2 * kFocusMargin + kGap) / (kSwatch + kGap));
}

int ColorPaletteView::heightForWidth(int width) const
{
    const int items = m_colors.size() + 1;
    // Rounds up, counting the "+". Eight colours at 440 px make 9 items and (9 + 7) / 8 = 2 rows,
    // so the height is 2 * 43 + 12 + 6 = 104.
    const int rows = (items + perRow(width) - 1) / perRow(width);
    return rows * kSwatch + (rows - 1) * kGap + 2 * kFocusMargin;
}

QSize ColorPaletteView::sizeHint() const
{
    return {8 * (kSwatch + kGap), heightForWidth(8 * (kSwatch + kGap))};
}

QRect ColorPaletteView::itemRect(int index) const
{
    const int columns = perRow(width());
    const int row = index / columns;
    const int column = index % columns;
    // Measured from the start side. In a widget 440 px wide the first column begins at x = 3, or
    // at 440 - 3 - 43 = 394 when mirrored.
    const int fromStart = kFocusMargin + column * (kSwatch + kGap);
    // Rows run from the start side: the right in right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - fromStart - kSwatch : fromStart;
    return {x, kFocusMargin + row * (kSwatch + kGap), kSwatch, kSwatch};
}

int ColorPaletteView::itemAt(const QPoint &point) const
{
    for (int i = 0; i <= m_colors.size(); ++i) {
        const QRect box = itemRect(i);
        const QPointF offset = QPointF(point) - QRectF(box).center();
        // Only the disc counts, so a click in the corner of the square or in a gap hits nothing
        // and gives -1.
        if (std::hypot(offset.x(), offset.y()) <= kSwatch / 2.0)
            return i;
    }
    return -1;
}

void ColorPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i <= m_colors.size(); ++i) {
        const QRectF box = itemRect(i);
        if (hasFocus() && i == m_focused) {
            painter.setPen(QPen(m_focusColor, 2, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(-2.5, -2.5, 2.5, 2.5));
        }
        if (i == m_colors.size()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_plusBackground);
            painter.drawEllipse(box);
            painter.setPen(QPen(m_plusColor, 2.4, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = box.center();
            painter.drawLine(c - QPointF(8, 0), c + QPointF(8, 0));
            painter.drawLine(c - QPointF(0, 8), c + QPointF(0, 8));
            continue;
        }
        const QColor color = m_colors[i];
        // Compared by value, alpha included, so equal entries in the list are all marked as
        // current.
        const bool current = color.rgba() == m_current.rgba();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The current swatch shrinks by 4 px on each side. The ring takes up the outer 2.5 px,
        // which leaves a gap of 1.5 px between them.
        painter.drawEllipse(current ? box.adjusted(4, 4, -4, -4) : box);
        if (!current)
            continue;
        painter.setPen(QPen(m_ring, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(1.25, 1.25, -1.25, -1.25));
        QPainterPath check;
        const QPointF c = box.center();
        check.moveTo(c + QPointF(-7, 0.5));
        check.lineTo(c + QPointF(-2.2, 5.2));
        check.lineTo(c + QPointF(7.5, -5));
        painter.setPen(QPen(m_checkInk, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    }
}

void ColorPaletteView::mousePressEvent(QMouseEvent *event)
{
    const int index = itemAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = index;
    m_focused = index;
    m_longPressed = false;
    // The "+" cannot be removed, so holding it starts no timer and its release still counts as a
    // click.
    if (index < m_colors.size())
        m_longPress.start();
    update();
}

void ColorPaletteView::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped first, so that a short click cannot turn into a removal request afterwards.
    m_longPress.stop();
    // Cleared before activate() emits, so slots that rebuild the palette find no press pending.
    const int pressed = std::exchange(m_pressed, -1);
    // A held press has already asked to remove; its release picks nothing.
    if (event->button() != Qt::LeftButton || pressed < 0 || m_longPressed) {
        m_longPressed = false;
        return;
    }
    // Releasing over another item, or outside them all, cancels the click.
    if (itemAt(event->position().toPoint()) == pressed)
        activate(pressed);
}

void ColorPaletteView::activate(int index)
{
    if (index == m_colors.size())
        Q_EMIT addRequested();
    else if (index >= 0 && index < m_colors.size())
        Q_EMIT colorPicked(m_colors[index]);
}

void ColorPaletteView::keyPressEvent(QKeyEvent *event)
{
    const int last = m_colors.size();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    // The arrows follow the screen, not the index: in right to left, Left goes to the next item.
    // The clamp stops at both ends instead of wrapping round.
    case Qt::Key_Left: m_focused = std::clamp(m_focused + (rightToLeft ? 1 : -1), 0, last); break;
    case Qt::Key_Right: m_focused = std::clamp(m_focused + (rightToLeft ? -1 : 1), 0, last); break;
    case Qt::Key_Home: m_focused = 0; break;
    case Qt::Key_End: m_focused = last; break;
    case Qt::Key_Delete:
        // On the "+" there is nothing to remove, and the key does nothing.
        if (m_focused < m_colors.size())
            Q_EMIT removeRequested(m_colors[m_focused]);
        return;
    default:
        if (activatesItem(event)) {
            activate(m_focused);
            return;
        }
        // Keys not used here go to the base class, which lets the parent handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

void ColorPaletteView::contextMenuEvent(QContextMenuEvent *event)
{
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const int index = fromKeyboard ? m_focused : itemAt(event->pos());
    if (index < 0)
        return;
    m_focused = index;
    update();
    // A menu opened from the keyboard has no useful mouse position, so it appears at the centre of
    // the focused item.
    showMenu(index, fromKeyboard ? mapToGlobal(itemRect(index).center()) : event->globalPos());
}

void ColorPaletteView::showMenu(int index, const QPoint &globalPos)
{
    // Not exec(): the palette may be rebuilt while the menu is open.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (index == m_colors.size()) {
        menu->addAction(QStringLiteral("إضافة لون"), this, &ColorPaletteView::addRequested);
    } else {
        // The actions capture the colour rather than the index, which could point to another
        // swatch if the palette changes while the menu is open.
        const QColor color = m_colors[index];
        menu->addAction(QStringLiteral("استخدام هذا اللون"), this, [this, color] { Q_EMIT colorPicked(color); });
        menu->addAction(QStringLiteral("حذف اللون"), this, [this, color] { Q_EMIT removeRequested(color); });
    }
    menu->popup(globalPos);
}

bool ColorPaletteView::event(QEvent *event)
{
    // Tooltips are handled here because the text depends on the swatch under the pointer; between
    // swatches an open one is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = itemAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(),
                index < m_colors.size() ? codeOf(m_colors[index]) : QStringLiteral("إضافة لون"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace varnelo
