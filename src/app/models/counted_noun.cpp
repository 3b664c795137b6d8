#include "models/counted_noun.h"

namespace varnelo {

namespace {

struct NounForms {
    const char16_t *singular; // with 1 (and 0, 100, 101, 102…)
    const char16_t *one; // "واحد" or "واحدة", agreeing with the noun
    const char16_t *dual;
    const char16_t *plural; // 3 to 10
    const char16_t *accusative; // 11 to 99
};

NounForms formsOf(Counted noun)
{
    switch (noun) {
    case Counted::Customer: return {u"عميل", u"واحد", u"عميلان", u"عملاء", u"عميلاً"};
    case Counted::Movement: return {u"حركة", u"واحدة", u"حركتان", u"حركات", u"حركة"};
    case Counted::Page: return {u"صفحة", u"واحدة", u"صفحتان", u"صفحات", u"صفحة"};
    case Counted::SavedNotebook: return {u"دفتر محفوظ", u"واحد", u"دفتران محفوظان", u"دفاتر محفوظة", u"دفتراً محفوظاً"};
    case Counted::MatchingNotebook:
        return {u"دفتر مطابق", u"واحد", u"دفتران مطابقان", u"دفاتر مطابقة", u"دفتراً مطابقاً"};
    case Counted::Record: return {u"سجل", u"واحد", u"سجلان", u"سجلات", u"سجلاً"};
    case Counted::WrittenRow: return {u"سطر مكتوب", u"واحد", u"سطران مكتوبان", u"أسطر مكتوبة", u"سطراً مكتوباً"};
    case Counted::Notebook: break;
    }
    return {u"دفتر", u"واحد", u"دفتران", u"دفاتر", u"دفتراً"};
}

} // namespace

QString countedText(qint64 count, Counted noun)
{
    const NounForms forms = formsOf(noun);
    const auto text = [](const char16_t *word) { return QString::fromUtf16(word); };
    if (count == 1)
        return text(forms.singular) + QLatin1Char(' ') + text(forms.one);
    if (count == 2)
        return text(forms.dual);
    const qint64 lastTwo = (count < 0 ? -count : count) % 100;
    const char16_t *word = forms.singular;
    if (lastTwo >= 3 && lastTwo <= 10)
        word = forms.plural;
    else if (lastTwo >= 11)
        word = forms.accusative;
    return QString::number(count) + QLatin1Char(' ') + text(word);
}

} // namespace varnelo
