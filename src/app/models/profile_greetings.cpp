#include "models/profile_greetings.h"

namespace varnelo {

QStringList greetingsForHour(int hour)
{
    QStringList lines;
    if (hour >= 5 && hour <= 11) {
        lines = {QStringLiteral("صباح الخير ☀️"), QStringLiteral("صباحك رزق وبركة"),
            QStringLiteral("بداية يوم موفقة"), QStringLiteral("نهارك سعيد"), QStringLiteral("صباح جديد وخير جديد")};
    } else if (hour >= 12 && hour <= 17) {
        lines = {QStringLiteral("نهارك سعيد"), QStringLiteral("يومك مليان خير"), QStringLiteral("الله يبارك في تجارتك"),
            QStringLiteral("خطوة بخطوة، شغلك يرتّب نفسه"), QStringLiteral("كل حساب في مكانه")};
    } else if (hour >= 18 && hour <= 22) {
        lines = {QStringLiteral("مساء الخير 🌙"), QStringLiteral("مساءك راحة وطمأنينة"),
            QStringLiteral("يعطيك العافية على شغل اليوم"), QStringLiteral("مساء جميل وحسابات مرتبة"),
            QStringLiteral("اختم يومك وأنت مطمئن")};
    } else {
        lines = {QStringLiteral("ليلة سعيدة 🌙"), QStringLiteral("تصبح على خير وراحة بال"),
            QStringLiteral("الله يبارك في وقتك"), QStringLiteral("شغلك محفوظ، خذ راحتك"),
            QStringLiteral("كل يوم بداية جديدة")};
    }
    lines << QStringLiteral("أهلاً بيك في فارنيلو") << QStringLiteral("نورت دفاترك")
          << QStringLiteral("حساباتك قريبة منك") << QStringLiteral("رزقك مبارك إن شاء الله")
          << QStringLiteral("يلا نرتّب حسابات اليوم") << QStringLiteral("معاك في كل خطوة")
          << QStringLiteral("شغلك يستاهل دفتر مرتب") << QStringLiteral("دفاترك محفوظة، وبالك مرتاح")
          << QStringLiteral("أهلاً وسهلاً بيك") << QStringLiteral("ربنا يفتح عليك");
    return lines;
}

} // namespace varnelo
