#pragma once

#include <QString>
#include <QtGlobal>

namespace varnelo {

// What the program counts on screen.
enum class Counted { Customer, Movement, Page, Notebook, SavedNotebook, MatchingNotebook, Record, WrittenRow };

// A count with its noun as Arabic says it: "عميل واحد", "عميلان", "3 عملاء", "11 عميلاً",
// "100 عميل" (from 100 on, the last two digits decide, as in "103 عملاء"); "0 عميل" for none.
QString countedText(qint64 count, Counted noun);

} // namespace varnelo
