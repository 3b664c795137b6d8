/*
 * Keeps the wording of results, refusals and answers in one place, apart from the code that picks
 * it. Texts with %1 or %2 are templates that the caller completes with QString::arg, so changing a
 * placeholder means checking the arg() calls that fill it.
 */
#pragma once

#include <QString>

// The texts of the assistant's action cards: results, refusals and answers.
namespace varnelo::detail::text {

// Handed to runStep by executeAction for types that its table of writes does not hold.
inline const QString kUnsupported = QStringLiteral("عملية غير مدعومة.");
inline const QString kNotebookAmbiguous = QStringLiteral("يوجد أكثر من دفتر بهذا الاسم، اختر المقصود أولاً.");
inline const QString kNotebookNotFound = QStringLiteral("لم أجد دفتراً بهذا الاسم.");
inline const QString kCustomerMissing = QStringLiteral("حدّد اسم العميل.");
inline const QString kCustomerAmbiguous = QStringLiteral("يوجد أكثر من عميل بهذا الاسم، اختر المقصود أولاً.");
inline const QString kPageMissing = QStringLiteral("الصفحة %1 غير موجودة في هذا الدفتر.");
// %1 is the number of items and %2 the noun: kOneItem when the count is exactly 1, otherwise
// kItems.
inline const QString kItemsAdded = QStringLiteral("أُضيف %1 %2 إلى الدفتر.");
inline const QString kOneItem = QStringLiteral("صنف");
inline const QString kItems = QStringLiteral("أصناف");
inline const QString kNoItemInRow = QStringLiteral("لا يوجد صنف في السطر %1.");
inline const QString kItemDeleted = QStringLiteral("حُذف الصنف.");
inline const QString kItemUpdated = QStringLiteral("عُدّل الصنف.");
inline const QString kMovementRecorded = QStringLiteral("سُجّلت الحركة في حساب العميل.");
inline const QString kNotebookTitleMissing = QStringLiteral("اكتب اسم الدفتر.");
inline const QString kNotebookExists = QStringLiteral("يوجد دفتر باسم «%1» مسبقاً.");
inline const QString kNotebookCreated = QStringLiteral("أُنشئ دفتر «%1».");
inline const QString kCustomerNameMissing = QStringLiteral("اكتب اسم العميل.");
inline const QString kCustomerExists = QStringLiteral("يوجد عميل باسم «%1» مسبقاً.");
inline const QString kCustomerCreated = QStringLiteral("أُضيف العميل «%1».");
// %1 is the page number and %2 the formatted total, filled in that order by notebookTotal.
inline const QString kPageTotal = QStringLiteral("مجموع الصفحة %1: %2");
inline const QString kNotebookTotal = QStringLiteral("المجموع الكلي للدفتر: %1");
inline const QString kCustomerNotFound = QStringLiteral("لم أجد عميلاً باسم «%1».");
inline const QString kAccountBalanced = QStringLiteral("الحساب متوازن، لا توجد حركات بعد.");
inline const QString kNoBalances = QStringLiteral("لا توجد أرصدة بعد.");
inline const QString kAllBalances = QStringLiteral("صافي كل الحسابات:");
// %1 is the currency's display name; no amount is shown when both sides are equal.
inline const QString kBalanced = QStringLiteral("%1: متوازن");
// This and kAgainst follow the amount, which is printed without a sign, so they alone tell who
// owes whom.
inline const QString kInFavour = QStringLiteral("(لنا)");
inline const QString kAgainst = QStringLiteral("(علينا)");
inline const QString kStatementCustomerNotFound = QStringLiteral("لم أجد هذا العميل.");
inline const QString kThemeApplied = QStringLiteral("طُبّق المظهر الجديد.");
// This and kOwedToUs are card titles for a movement, chosen by its direction.
inline const QString kWeOwe = QStringLiteral("دين علينا");
inline const QString kOwedToUs = QStringLiteral("دين لنا");

} // namespace varnelo::detail::text
