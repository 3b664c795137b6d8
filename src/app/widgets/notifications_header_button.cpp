#include "widgets/notifications_header_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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
    const qreal height = std::ceil(metrics.height()) + 2;
    const qreal width = std::max(height, metrics.horizontalAdvance(text) + height * 0.6);
    // Over the bell's top trailing corner: the left in right to left.
    const qreal x = isRightToLeft() ? 2.0 : this->width() - width - 2.0;
    const QRectF badge(x, 2.0, width, height);
    QPainterPath pill;
    pill.addRoundedRect(badge, height / 2, height / 2);
    painter.fillPath(pill, m_fill);
    painter.setPen(m_text);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace varnelo
