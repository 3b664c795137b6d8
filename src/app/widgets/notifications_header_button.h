#pragma once

#include "widgets/animated_header_icon_button.h"

#include <QColor>
#include <QFont>

namespace varnelo {

// The header's notifications button: the bell with a red badge of the unread count at its top
// trailing corner, hidden at 0 and "99+" from 100. It pulses when the count grows above 0.
class NotificationsHeaderButton : public AnimatedHeaderIconButton {
    Q_OBJECT
public:
    explicit NotificationsHeaderButton(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // What the badge reads; empty when it is hidden.
    QString badgeText() const { return badgeTextFor(m_count); }
    static QString badgeTextFor(int count);
    void setBadgeLook(const QColor &fill, const QColor &text, const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
    QColor m_fill = Qt::red, m_text = Qt::white;
    QFont m_font;
};

} // namespace varnelo
