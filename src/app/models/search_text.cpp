#include "models/search_text.h"

namespace varnelo {

namespace {

// Marks written over or under letters that a searcher rarely types: the tashkeel (fathatan to
// sukun, with maddah and the hamza marks), the superscript alef, and the tatweel that stretches a
// word.
bool isDropped(char16_t c)
{
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640;
}

char16_t folded(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    switch (c) {
    case 0x0622: // آ
    case 0x0623: // أ
    case 0x0625: // إ
    case 0x0671: // ٱ
        return 0x0627; // ا
    case 0x0629: return 0x0647; // ة → ه
    case 0x0649: return 0x064A; // ى → ي
    default: break;
    }
    if (c >= 0x0660 && c <= 0x0669)
        return char16_t(u'0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9)
        return char16_t(u'0' + (c - 0x06F0));
    // Letters outside the plane of basic characters (surrogates) keep their case.
    return QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c);
}

} // namespace

void foldForSearchInto(QStringView text, QString &out)
{
    out.resize(text.size()); // the fold never lengthens a text
    QChar *write = out.data();
    QChar *const begin = write;
    bool pendingSpace = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isDropped(c))
            continue;
        if (ch.isSpace()) {
            pendingSpace = write != begin;
            continue;
        }
        if (pendingSpace) {
            *write++ = QLatin1Char(' ');
            pendingSpace = false;
        }
        *write++ = QChar(folded(c));
    }
    out.truncate(write - begin);
}

QString foldedForSearch(QStringView text)
{
    QString out;
    foldForSearchInto(text, out);
    return out;
}

bool matchesFolded(QStringView text, const QString &foldedNeedle)
{
    return foldedNeedle.isEmpty() || foldedForSearch(text).contains(foldedNeedle);
}

} // namespace varnelo
