#pragma once

#include "app_state/announcement_backend.h"
#include "ui/theme.h"

#include <QWidget>

#include <functional>

namespace varnelo {

// The creation date as the cards show it, year/month/day in local time; empty when it does not
// parse.
QString announcementDateText(const QString &createdAt);

// One announcement of the list: the megaphone tile, the title on one line (bold, with a red dot,
// while unread), the summary on at most two lines, the date and "اقرأ التفاصيل". A click, Enter or
// Space opens it; its context menu opens it or marks it read or unread.
class AnnouncementCard : public QWidget {
    Q_OBJECT
public:
    AnnouncementCard(Announcement announcement, const Theme &theme, QWidget *parent = nullptr);

    const Announcement &announcement() const { return m_announcement; }
    void applyTheme(const Theme &theme);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The summary's lines as drawn in `width` pixels of text: at most two, the second cut at its end.
    QStringList summaryLines(qreal width) const;

    std::function<void()> onOpen;
    std::function<void(bool read)> onMarkRead;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QRectF textArea() const;

    Announcement m_announcement;
    Theme m_theme;
};

} // namespace varnelo
