#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

namespace varnelo {

// What the assistant may do to the program beyond its data: the home shell implements it and
// hands it to the sheet.
class AiAppActions {
public:
    virtual ~AiAppActions() = default;

    // Opens a program link ("app://settings") through the home shell's action-link handler.
    virtual void openActionLink(const QString &link) = 0;
    // Opens the customer's account screen with its statement flow started in print mode
    // (printStatementOnOpen).
    virtual void openCustomerStatement(qint64 customerId) = 0;
    // The theme's primary colour and dark mode (the application state's preferences).
    virtual QCoro::Task<> setPrimaryColor(QColor color) = 0;
    virtual QCoro::Task<> setDarkMode(bool on) = 0;
};

} // namespace varnelo
