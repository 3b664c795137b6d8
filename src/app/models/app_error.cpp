#include "models/app_error.h"

namespace varnelo {

AppError::AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

DatabaseError::DatabaseError(QString message, int sqliteCode) : AppError(std::move(message)), m_code(sqliteCode)
{
}

BackendRefusal::BackendRefusal(QString message, int httpStatus, QString code)
    : AppError(std::move(message)), m_status(httpStatus), m_code(std::move(code))
{
}

} // namespace varnelo
