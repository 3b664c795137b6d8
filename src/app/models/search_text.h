#pragma once

#include <QString>
#include <QStringView>

namespace varnelo {

// Text as a search compares it, so that the way a name happens to be written does not hide it:
// the alef forms (أ إ آ ٱ) read as ا, ة as ه, ى as ي, the diacritics (tashkeel, superscript alef)
// and the tatweel are dropped, Arabic-Indic and Persian digits read as ASCII digits, letters are
// case-folded and runs of white space become one space, none at either end. Both sides of every
// search comparison go through it, in memory and in the store (a function of the connection).
QString foldedForSearch(QStringView text);

// The same fold written into `out`, replacing its content but keeping its capacity: for loops
// over many texts, which then allocate nothing.
void foldForSearchInto(QStringView text, QString &out);

// True when the folded `needle` occurs in the folded `text`; an empty needle matches everything.
bool matchesFolded(QStringView text, const QString &foldedNeedle);

} // namespace varnelo
