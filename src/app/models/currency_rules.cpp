#include "models/currency_rules.h"

#include <QRegularExpression>

namespace varnelo {

CurrencyCheck checkCurrencyEntry(const CurrencyEntry &entry, const QList<CurrencyOption> &known)
{
    CurrencyCheck check;
    const QString code = entry.code.trimmed().toUpper();
    static const QRegularExpression codeRule(QStringLiteral("^[A-Z0-9]{2,8}$"));
    if (!codeRule.match(code).hasMatch()) {
        check.codeError = QStringLiteral("اكتب رمزًا من حرفين إلى 8 أحرف أو أرقام.");
    } else {
        for (const CurrencyOption &option : known) {
            if (option.code == code) {
                check.codeError = QStringLiteral("هذا الرمز مضاف مسبقًا.");
                break;
            }
        }
    }
    const QString name = entry.name.trimmed();
    if (name.isEmpty())
        check.nameError = QStringLiteral("اكتب اسم العملة.");
    const QString symbol = entry.symbol.trimmed();
    if (symbol.isEmpty())
        check.symbolError = QStringLiteral("اكتب رمزًا مختصرًا للعرض.");
    if (check.codeError.isEmpty() && check.nameError.isEmpty() && check.symbolError.isEmpty())
        check.currency = CurrencyOption{code, name, symbol, entry.decimals};
    return check;
}

} // namespace varnelo
