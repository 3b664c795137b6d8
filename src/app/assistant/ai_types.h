#pragma once

#include "models/app_error.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>

namespace varnelo {

// Where the assistant was opened; its wire name goes in the request.
enum class AiMode { General, Notebook, Customer };

// "general", "notebook" or "customer".
QString aiModeWireName(AiMode mode);

// The assistant's subject, fixed for one opening of the sheet.
struct AiScope {
    AiMode mode = AiMode::General;
    // notebook mode
    std::optional<qint64> notebookId;
    QString notebookTitle;
    std::optional<int> currentPage;
    // customer mode
    std::optional<qint64> customerId;
    QString customerName;
};

// One proposed action: "type" selects the operation; amounts and prices in major units.
using AiAction = QJsonObject;

// A JSON value of an action or reply as text: text as it is, numbers in their shortest form
// (5 → "5", 2.5 → "2.5"), booleans "true"/"false", null and missing empty, lists and objects as
// compact JSON.
QString aiText(const QJsonValue &value);

// What accompanies each request about what the user is looking at. Members keep their order on the
// wire, as the body's do.
using AiContext = nlohmann::ordered_json;

// The question the previous reply asked, still open: sent back with the next turn.
struct AiPreviousQuestion {
    QString command; // the command that led to the question
    QString question; // the question asked
};

// The backend's answer to one turn.
struct AiReply {
    QString reply;
    QList<AiAction> actions;
    std::optional<QString> transcript; // what the backend heard in a voice turn
    std::optional<QString> question; // trimmed, never blank
    QStringList options; // trimmed, never blank
};

struct AiStatus {
    bool enabled = false;
};

// A failed call of the assistant service. The message is the text shown to the user for the code;
// the detail says what went wrong where (for the log; never shown).
class AiException : public AppError {
public:
    explicit AiException(QString code, QString detail = {});
    const QString &code() const noexcept { return m_code; }
    const QString &detail() const noexcept { return m_detail; }

    // The user's text for a code ("offline", "ai_busy"…); any other code has the general one.
    static QString messageFor(const QString &code);

private:
    QString m_code;
    QString m_detail;
};

// A failed action of the runner: the message is the text for the user.
class AiActionException : public AppError {
public:
    using AppError::AppError;
};

} // namespace varnelo
