// The grammar's words, each list in folded form (see text.ts).

const set = (...words: string[]) => new Set(words);
// Lookup tables without a prototype, so that no word ("constructor") finds something inherited.
const table = <T>(entries: Record<string, T>): Record<string, T> =>
  Object.freeze(Object.assign(Object.create(null), entries));

// Number words: units, tens and hundreds add up; the multipliers scale what came before them.
export const numberWords: Record<string, number> = table({
  واحد: 1,
  واحده: 1,
  اثنين: 2,
  اثنان: 2,
  اتنين: 2,
  ثلاث: 3,
  ثلاثه: 3,
  تلاته: 3,
  تلات: 3,
  اربع: 4,
  اربعه: 4,
  خمس: 5,
  خمسه: 5,
  ست: 6,
  سته: 6,
  سبع: 7,
  سبعه: 7,
  ثمان: 8,
  ثماني: 8,
  ثمانيه: 8,
  تمنيه: 8,
  تسع: 9,
  تسعه: 9,
  عشر: 10,
  عشره: 10,
  عشرين: 20,
  عشرون: 20,
  ثلاثين: 30,
  تلاتين: 30,
  اربعين: 40,
  خمسين: 50,
  ستين: 60,
  سبعين: 70,
  ثمانين: 80,
  تمانين: 80,
  تسعين: 90,
  ميه: 100,
  مئه: 100,
  مائه: 100,
  ميتين: 200,
  مئتين: 200,
  مائتين: 200,
  مئتان: 200,
  ثلاثمائه: 300,
  ثلاثميه: 300,
  تلتميه: 300,
  اربعمائه: 400,
  اربعميه: 400,
  خمسمائه: 500,
  خمسميه: 500,
  خمسمئه: 500,
  ستمائه: 600,
  ستميه: 600,
  سبعمائه: 700,
  سبعميه: 700,
  ثمانمائه: 800,
  تمنميه: 800,
  تسعمائه: 900,
  تسعميه: 900,
});
export const multipliers: Record<string, number> = table({
  الف: 1000,
  الاف: 1000,
  الوف: 1000,
  مليون: 1e6,
  ملايين: 1e6,
  مليار: 1e9,
  مليارات: 1e9,
});
// Two of a multiplier in one word.
export const dualMultipliers: Record<string, number> = table({ الفين: 2000, الفان: 2000, مليونين: 2e6, مليونان: 2e6 });
export const fractions: Record<string, number> = table({ نص: 0.5, نصف: 0.5, ربع: 0.25 });

// Currencies by their Arabic names; a code the user types is matched against the context's codes.
export const currencyNames: Record<string, string> = table({
  جنيه: "SDG",
  جنيهات: "SDG",
  جنية: "SDG",
  الجنيه: "SDG",
  الجنيهات: "SDG",
  دولار: "USD",
  دولارات: "USD",
  الدولار: "USD",
  $: "USD",
  يورو: "EUR",
  ريال: "SAR",
  ريالات: "SAR",
  الريال: "SAR",
  درهم: "AED",
  دراهم: "AED",
  الدرهم: "AED",
  دينار: "KWD",
  الدينار: "KWD",
  ليره: "TRY",
  الليره: "TRY",
});

export const currencyAdjectives = set("سوداني", "امريكي", "الامريكي", "السوداني", "سعودي", "السعودي", "اماراتي", "مصري");

// Who owes whom. "علينا"/"له": we owe the customer; "لنا"/"عليه": the customer owes us.
export const weOwe = set("علينا", "له", "لها", "لهم");
export const owedToUs = set("لنا", "عليه", "عليها", "عليهم");
export const pronouns = set("له", "لها", "لهم", "عليه", "عليها", "عليهم", "حسابه", "حسابها", "رصيده", "رصيدها");
// Money that came in from the customer (it counts as what we owe him) or went out to him.
export const receivedVerbs = set(
  "استلمت",
  "استلمنا",
  "قبضت",
  "قبضنا",
  "وصلني",
  "وصلنا",
  "استلم",
  "سدد",
  "دفع",
  "سلمني",
);
export const paidVerbs = set("دفعت", "دفعنا", "سلمت", "سلمنا", "اعطيت", "اعطينا", "سلفت", "سلفنا", "اقرضت");

export const recordVerbs = set(
  "سجل",
  "سجلي",
  "اكتب",
  "قيد",
  "اضف",
  "ضيف",
  "اضيف",
  "زود",
  "حط",
  "ضع",
  "ادخل",
  "دخل",
  "زيد",
  "اضافه",
  "سجلنا",
);
export const editVerbs = set("عدل", "غير", "خلي", "اجعل", "صحح", "بدل", "حدث", "عدلي", "غيري");
export const deleteVerbs = set("احذف", "امسح", "شيل", "الغ", "الغي", "ازل", "حذف", "مسح");
export const openVerbs = set("افتح", "اذهب", "روح", "وديني", "اعرض", "انتقل", "خذني", "ورني", "اعرضي", "افتحي");
export const createVerbs = set("انشئ", "انشي", "اعمل", "سوي", "افتح", "اضف", "ضيف", "سجل");
export const printVerbs = set("اطبع", "طباعه", "اطبعي");
export const fillVerbs = set("املا", "املي", "عبي", "اكمل");

// A payment by its noun: "دفعة من محمد" came in, "دفعة لمحمد" went out.
export const paymentNouns = set("دفعه", "سداد", "تسديد", "قسط");
// Rows by their place: "السطر الثالث", "آخر سطر".
export const ordinals: Record<string, number> = table({
  الاول: 1,
  الثاني: 2,
  الثالث: 3,
  الرابع: 4,
  الخامس: 5,
  السادس: 6,
  السابع: 7,
  الثامن: 8,
  التاسع: 9,
  العاشر: 10,
});
export const lastWords = set("اخر", "الاخير", "الاخيره");
export const debtWords = set("دين", "الدين", "دينا", "مديونيه", "سلفه", "قرض");
export const amountWords = set("مبلغ", "بمبلغ", "المبلغ", "قيمه", "بقيمه", "قدره");
export const descriptionMarkers = set("بيان", "البيان", "وصف", "ملاحظه", "مقابل", "ثمن", "بسبب", "عن", "لاجل", "اجل");
export const customerWords = set("عميل", "العميل", "للعميل", "زبون", "الزبون", "للزبون", "حساب", "لحساب");
export const notebookWords = set("دفتر", "الدفتر", "لدفتر", "بدفتر", "للدفتر", "دفاتر");
export const pageWords = set("صفحه", "الصفحه", "بالصفحه", "للصفحه", "بصفحه");
export const rowWords = set("سطر", "السطر", "بالسطر", "رقم");
export const priceWords = set("سعر", "بسعر", "السعر", "بسعره", "سعره", "سعرها");
export const quantityWords = set("عدد", "العدد", "كميه", "الكميه", "عدده", "كميته");
export const nameWords = set("اسم", "الاسم", "اسمه");
export const eachWords = set("الواحد", "الواحده", "للواحد", "للواحده", "كل", "للحبه", "الحبه", "للقطعه");
export const wholeWords = set("الكل", "للكل", "الجميع", "بالكامل", "اجمالي", "اجمالا");
export const toWords = set("الي", "ل", "يكون", "ليصبح", "ليكون", "يصير", "=", "بدل");
export const questionWords = set("كم", "ما", "ماهو", "ماهي", "شنو", "قديش", "اعرض", "اعطني", "ابغي");
export const totalWords = set("مجموع", "المجموع", "اجمالي", "الاجمالي", "جمله", "اجمال", "مجموعها", "مجموعه");
export const balanceWords = set("رصيد", "الرصيد", "رصيده", "رصيدها", "صافي", "الصافي", "حسابات", "حساباتنا", "ارصده");
export const wholeNotebookWords = set("الكلي", "كله", "كامل", "كلها");
export const thisWords = set("هذه", "هذا", "هذي", "الحاليه", "الحالي", "دي");
export const sampleWords = set("تجريبيه", "تجريبي", "تجربه", "وهميه", "عشوائيه", "امثله");
// "كشف حساب إبراهيم", the words before the customer's name.
export const statementWords = set("كشف", "الكشف", "حساب", "لحساب", "الحساب", "العميل", "للعميل");
// "أضف عميل …", "افتح حساب جديد …": the record, and the words before its name.
export const newCustomerWords = set("عميل", "زبون", "حساب");
export const newRecordWords = set(
  "عميل",
  "زبون",
  "حساب",
  "دفتر",
  "جديد",
  "جديده",
  "باسم",
  "اسمه",
  "اسمها",
  "بعنوان",
  "للعميل",
);
export const phoneWords = set("رقمه", "رقمها", "رقم", "هاتفه", "هاتف", "جواله", "تلفونه", "برقم", "وهاتفه", "ورقمه");
export const itemWords = set("صنف", "الصنف", "اصناف", "الاصناف", "بضاعه");
export const fillerWords = set("لي", "من", "فضلك", "لو", "سمحت", "رجاء", "الان", "هسه", "حاليا", "يا", "تكرم", "ممكن");
export const yesWords = set("نعم", "ايوه", "ايوا", "اي", "اجل", "تمام", "موافق", "اكيد", "اضفه", "انشئه", "ok");
export const noWords = set("لا", "كلا", "الغ", "الغاء", "لاتضف");

// Counting units of goods: singular, plural, and the dual that says "two".
export const unitWords = set(
  "كرتونه",
  "كراتين",
  "كرتون",
  "جوال",
  "جوالات",
  "شوال",
  "شوالات",
  "كيس",
  "اكياس",
  "علبه",
  "علب",
  "كيلو",
  "كيلوات",
  "كيلوهات",
  "رطل",
  "ارطال",
  "دسته",
  "باكو",
  "باكت",
  "قطعه",
  "قطع",
  "صندوق",
  "صناديق",
  "برميل",
  "لتر",
  "لترات",
  "جالون",
  "جوالين",
  "حبه",
  "حبات",
  "ربطه",
  "طرد",
  "ظرف",
  "قزازه",
  "زجاجه",
  "كبايه",
  "متر",
);
export const dualUnits = set(
  "كرتونتين",
  "جوالين",
  "شوالين",
  "كيسين",
  "علبتين",
  "كيلوين",
  "رطلين",
  "دستتين",
  "باكتين",
  "قطعتين",
  "صندوقين",
  "برميلين",
  "لترين",
  "جالونين",
  "حبتين",
  "ربطتين",
  "طردين",
  "زجاجتين",
  "مترين",
);

// The pages the assistant may open, by the words the user names them with (folded, article and
// all). Longer phrases first, so that "حسابات العملاء" wins over "العملاء".
export const pagePhrases: [string, string][] = [
  ["حسابات العملاء", "accounts"],
  ["بنود الاستخدام", "terms"],
  ["شروط الاستخدام", "terms"],
  ["سياسه الخصوصيه", "privacy"],
  ["عن التطبيق", "about"],
  ["بيانات المتجر", "store"],
  ["بيانات الطباعه", "store"],
  ["الملف الشخصي", "profile"],
  ["ملفك الشخصي", "profile"],
  ["ملفي الشخصي", "profile"],
  ["المزامنه السحابيه", "cloud"],
  ["النسخ الاحتياطي", "cloud"],
  ["تواصل معنا", "contact"],
  ["اتصل بنا", "contact"],
  ["عن المطور", "developer"],
  ["الدفاتر", "notebooks"],
  ["دفاتر", "notebooks"],
  ["الحسابات", "accounts"],
  ["العملاء", "accounts"],
  ["الزباين", "accounts"],
  ["التقارير", "reports"],
  ["تقارير", "reports"],
  ["الاعدادات", "settings"],
  ["اعدادات", "settings"],
  ["الضبط", "settings"],
  ["الشروط", "terms"],
  ["الخصوصيه", "privacy"],
  ["المتجر", "store"],
  ["ملفي", "profile"],
  ["بروفايلي", "profile"],
  ["الاشعارات", "notifications"],
  ["اشعارات", "notifications"],
  ["التنبيهات", "notifications"],
  ["المزامنه", "cloud"],
  ["السحابه", "cloud"],
  ["الدعم", "contact"],
  ["المطور", "developer"],
];

export const colourWords: Record<string, "green" | "purple" | "red"> = table({
  اخضر: "green",
  الاخضر: "green",
  خضراء: "green",
  بنفسجي: "purple",
  البنفسجي: "purple",
  موف: "purple",
  ليلكي: "purple",
  احمر: "red",
  الاحمر: "red",
  حمراء: "red",
});
export const darkWords = set("داكن", "الداكن", "ليلي", "الليلي", "مظلم", "المظلم", "الدارك", "دارك");
export const lightWords = set("فاتح", "الفاتح", "نهاري", "النهاري", "المضيء", "العادي", "الفاتحه");
export const themeWords = set("لون", "اللون", "الوان", "مظهر", "المظهر", "ثيم", "الثيم", "الوضع", "وضع", "النمط");
export const offVerbs = set("اوقف", "الغ", "الغي", "اطفي", "اطفئ", "عطل", "اقفل", "بطل");

// What "املأ الصفحة ببيانات تجريبية" writes: common goods with believable prices.
export const sampleGoods: [string, number, number][] = [
  ["سكر", 5, 60000],
  ["زيت", 3, 85000],
  ["أرز", 4, 45000],
  ["شاي", 10, 7500],
  ["دقيق", 2, 52000],
  ["عدس", 6, 9000],
  ["صابون", 12, 2500],
  ["ملح", 8, 1500],
  ["بن", 3, 18000],
  ["لبن بودرة", 4, 16000],
  ["معكرونة", 10, 3000],
  ["صلصة", 12, 2000],
  ["فول", 5, 11000],
  ["بسكويت", 6, 4500],
  ["عصير", 8, 3500],
  ["مياه", 10, 1200],
  ["شعيرية", 6, 2800],
  ["تمر", 2, 25000],
  ["سمن", 3, 30000],
  ["جبن", 4, 14000],
  ["حلاوة", 5, 6000],
  ["بيض", 2, 27000],
];
