#include "widgets/shop_calendar.h"

#include "ui/theme.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QTextCharFormat>

#include <algorithm>

namespace varnelo {

namespace {

constexpr int kDayColumns = 7;
constexpr int kColumnPadding = 12; // room around a day's name in its column

} // namespace

int setUpShopCalendar(QCalendarWidget *calendar, const Theme &theme)
{
    const QLocale arabic(QLocale::Arabic);
    calendar->setLocale(arabic);
    calendar->setFirstDayOfWeek(Qt::Saturday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat working;
    working.setForeground(theme.onSurface);
    QTextCharFormat weekend;
    weekend.setForeground(theme.error);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        const auto weekday = Qt::DayOfWeek(day);
        const bool rest = weekday == Qt::Friday || weekday == Qt::Saturday;
        calendar->setWeekdayTextFormat(weekday, rest ? weekend : working);
    }
    const QFontMetrics metrics(calendar->font());
    int widest = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(arabic.dayName(day, QLocale::ShortFormat)));
    return kDayColumns * (widest + kColumnPadding);
}

} // namespace varnelo
