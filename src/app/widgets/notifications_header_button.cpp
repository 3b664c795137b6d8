#include "widgets/notifications_header_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace varnelo {

NotificationsHeaderButton::NotificationsHeaderButton(QWidget *parent) : AnimatedHeaderIconButton(parent)
{
    setObjectName(QStringLiteral("notifications"));
    setToolTip(QStringLiteral("الإشعارات"));
    setAccessibleName(toolTip());
}

QString NotificationsHeaderButton::badgeTextFor(int count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void NotificationsHeaderButton::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    const bool grew = count > m_count;
    m_count = count;
    // Screen readers hear the count with the name.
    setAccessibleDescription(badgeText());
    update();
    if (grew)
        pulse();
}

void NotificationsHeaderButton::setBadgeLook(const QColor &fill, const QColor &text, const QFont &font)
{
    m_fill = fill;
    m_text = text;
    m_font = font;
    m_font.setBold(true);
    update();
}

void NotificationsHeaderButton::paintEvent(QPaintEvent *event)
{
    AnimatedHeaderIconButton::paintEvent(event);
    const QString text = badgeText();
    if (text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    // Small enough to leave most of the bell in view.
    const qreal height = std::ceil(metrics.capHeight() * 2.0);
    const qreal width = std::max(height, metrics.horizontalAdvance(text) + height * 0.5);
    // Over the bell's top trailing corner: the left in right to left.
    const qreal x = isRightToLeft() ? 1.0 : this->width() - width - 1.0;
    const QRectF badge(x, 1.0, width, height);
    QPainterPath pill;
    pill.addRoundedRect(badge, height / 2, height / 2);
    painter.fillPath(pill, m_fill);
    painter.setPen(m_text);
    // "99+" reads left to right, whatever the window's direction.
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(badge, text, option);
}

} // namespace varnelo
