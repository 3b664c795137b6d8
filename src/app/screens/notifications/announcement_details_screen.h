#pragma once

#include "app_state/announcement_backend.h"
#include "screens/screen_context.h"

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class OpenRow;
struct Theme;

// One announcement in full: the megaphone and the title in a band, the body as selectable text,
// and its links ("روابط مهمة"), each handed to the program's link opener. Back, Esc and Alt+Left
// close it.
class AnnouncementDetailsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 720;

    AnnouncementDetailsScreen(const ScreenContext &context, Announcement announcement, QWidget *parent = nullptr);

    const Announcement &announcement() const { return m_announcement; }
    QList<OpenRow *> linkRows() const { return m_linkRows; }

Q_SIGNALS:
    void closeRequested();

private:
    void applyTheme(const Theme &theme);

    const ScreenContext m_context;
    Announcement m_announcement;
    QToolButton *m_back;
    QLabel *m_barTitle;
    QWidget *m_band;
    QLabel *m_bandIcon;
    QLabel *m_title;
    QLabel *m_body;
    QLabel *m_linksHeading;
    QList<OpenRow *> m_linkRows;
    QList<QLabel *> m_linkIcons, m_linkArrows;
};

} // namespace varnelo
