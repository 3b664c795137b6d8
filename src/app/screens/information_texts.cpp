#include "screens/information_screen.h"

namespace varnelo {

// The texts of the information pages, kept together so that they are read and corrected in one
// place. They say only what the program does now: a feature that arrives brings its own words.
// Links are ordinary anchors; the page opens them through the URL launcher.
InformationText informationText(InformationPage page)
{
    switch (page) {
    case InformationPage::terms:
        return {QStringLiteral("بنود الاستخدام"),
            {
                {{},
                    QStringLiteral("باستخدامك فارنيلو فأنت توافق على هذه البنود. كتبناها قصيرة وواضحة، "
                                   "فاقرأها مرة واحدة على الأقل.")},
                {QStringLiteral("البرنامج وبياناتك"),
                    QStringLiteral("فارنيلو برنامج لمسك دفاتر المحل وحسابات العملاء على الكمبيوتر. ما تكتبه فيه من "
                                   "حسابات ودفاتر ملك لك، ويُحفظ في ملفات على هذا الجهاز.")},
                {QStringLiteral("صحة الأرقام"),
                    QStringLiteral("يحسب البرنامج الأرصدة والمجاميع مما تدخله أنت، ولا يعرف إن كان ما كُتب صحيحًا. "
                                   "راجع الأرقام المهمة قبل أن تعتمد عليها في تسوية أو مطالبة.")},
                {QStringLiteral("النسخ الاحتياطي"),
                    QStringLiteral("احفظ نسخة احتياطية من الإعدادات من وقت لآخر. ما لم تُحفظ له نسخة لا يمكننا "
                                   "استعادته إذا تلف الجهاز أو حُذفت ملفاته.")},
                {QStringLiteral("الاستخدام المقبول"),
                    QStringLiteral("لا تستخدم البرنامج أو خدمته السحابية في ما يخالف القانون، ولا تحاول الوصول إلى "
                                   "بيانات غيرك أو تعطيل الخدمة.")},
                {QStringLiteral("تحديث البنود"),
                    QStringLiteral("قد نغيّر هذه البنود مع الإصدارات الجديدة، وتجد أحدث نص لها دائمًا على "
                                   "<a href=\"https://varnelo.app/terms\">varnelo.app/terms</a>.")},
            }};
    case InformationPage::privacy:
        return {QStringLiteral("سياسة الخصوصية"),
            {
                {{},
                    QStringLiteral("فارنيلو يعمل على جهازك أولًا: حساباتك ودفاترك محفوظة في ملفات SQLite على هذا "
                                   "الكمبيوتر، ويعمل البرنامج كاملًا دون اتصال بالإنترنت.")},
                {QStringLiteral("ما يصل إلى خادمنا"),
                    QStringLiteral("إذا سجّلت الدخول بحساب Google يعرف خادم فارنيلو اسمك وبريدك الإلكتروني كما في "
                                   "حساب Google، ليتعرّف بهما على حسابك. أما حساباتك ودفاترك فلا يُرفع منها شيء، "
                                   "وتبقى على هذا الكمبيوتر.")},
                {QStringLiteral("ما لا نفعله"),
                    QStringLiteral("لا نبيع بياناتك ولا نعطيها لأحد، ولا نعرض إعلانات في البرنامج.")},
                {QStringLiteral("حذف حسابك"),
                    QStringLiteral("من الإعدادات يمكنك حذف حسابك نهائياً بزر «حذف الحساب نهائياً»: يُحذف حسابك "
                                   "وكل ما يخصّه من خادمنا، وتُمسح بيانات الحساب من هذا الكمبيوتر. النسخ الاحتياطية "
                                   "التي حفظتها بنفسك في مجلد اخترته تبقى تحت تحكمك.")},
                {QStringLiteral("أسئلة عن الخصوصية"),
                    QStringLiteral("راسلنا على <a href=\"mailto:privacy@varnelo.app\">privacy@varnelo.app</a>، "
                                   "ونص هذه السياسة منشور على <a href=\"https://varnelo.app/privacy\">"
                                   "varnelo.app/privacy</a>.")},
            }};
    case InformationPage::about:
        return {QStringLiteral("عن التطبيق"),
            {
                {{},
                    QStringLiteral("فارنيلو دفتر حسابات للتجار وأصحاب المحلات الصغيرة: تكتب فيه ديون عملائك "
                                   "ومدفوعاتهم، وتدوّن دفاترك كما تدوّنها على الورق، ويحسب لك الأرصدة والمجاميع.")},
                {QStringLiteral("ما يقدّمه"),
                    QStringLiteral("حسابات للعملاء بحركاتها وأرصدتها بأكثر من عملة، ودفاتر بصفحات مسطّرة تُجمع "
                                   "تلقائيًا ويمكن ربط مجموعها بحساب عميل، وكشوف حساب تُطبع أو تُشارك ملف PDF، "
                                   "وتقارير للفترة التي تختارها.")},
                {QStringLiteral("بياناتك على جهازك"),
                    QStringLiteral("كل شيء يُحفظ على هذا الكمبيوتر ويعمل دون إنترنت. ولك أن تحفظ منه نسخة احتياطية "
                                   "في مجلد تختاره من الإعدادات.")},
                {QStringLiteral("الموقع"),
                    QStringLiteral("أخبار الإصدارات وطريقة التثبيت على "
                                   "<a href=\"https://varnelo.app\">varnelo.app</a>.")},
            }};
    case InformationPage::contact:
        return {QStringLiteral("تواصل معنا"),
            {
                {{}, QStringLiteral("يسعدنا أن نسمع منك: سؤال، أو مشكلة في البرنامج، أو فكرة تجعله أنفع لك.")},
                {QStringLiteral("البريد الإلكتروني"),
                    QStringLiteral("اكتب إلينا على <a href=\"mailto:support@varnelo.app\">support@varnelo.app</a>. "
                                   "إن كانت مشكلة فصِف ما فعلته قبل ظهورها، ويفيدنا أن ترفق صورة للشاشة.")},
                {QStringLiteral("المساعدة"),
                    QStringLiteral(
                        "إجابات الأسئلة الشائعة على <a href=\"https://varnelo.app/help\">varnelo.app/help</a>.")},
            }};
    case InformationPage::developer:
        return {QStringLiteral("عن المطوّر"),
            {
                {{},
                    QStringLiteral("يطوّر فارنيلو فريق صغير يصنع برامج عملية للتجار، وبدأت فكرته من دفاتر الديون "
                                   "الورقية التي ما زالت في كثير من المحلات.")},
                {QStringLiteral("كيف نعمل"),
                    QStringLiteral("نبني البرنامج ليعمل على جهازك أولًا ويبقى سريعًا مع آلاف الحركات، ونحسّنه بما "
                                   "يصلنا من ملاحظات من يستخدمونه.")},
                {QStringLiteral("معلومات التواصل"),
                    QStringLiteral("البريد: <a href=\"mailto:support@varnelo.app\">support@varnelo.app</a><br>"
                                   "الموقع: <a href=\"https://varnelo.app/about\">varnelo.app/about</a>")},
            }};
    }
    return {};
}

} // namespace varnelo
