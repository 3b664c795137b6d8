#pragma once

class QCalendarWidget;

namespace varnelo {

struct Theme;

// A calendar as the trader's week is: Arabic month and day names, the week starting on Saturday,
// Friday and Saturday marked as the weekend (Sunday is a working day). Gives the width the calendar
// needs so that no day's name is cut (Arabic short day names are whole words), for its holder.
int setUpShopCalendar(QCalendarWidget *calendar, const Theme &theme);

} // namespace varnelo
