#pragma once

#include <QString>

#include <exception>

namespace varnelo {

// Every failure of the application is an AppError carrying a finished sentence that a screen can
// show as it is (usually after a fixed prefix such as "تعذر حفظ السطر: ").
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A refusal of an operation of the application itself ("already linked", no signed-in database…).
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A document (backup, snapshot) that cannot be read.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// A file that could not be read or written; the message names the path and the system's reason.
class FileError : public AppError {
public:
    using AppError::AppError;
};

// A file refused because it is larger than the reader allows.
class FileTooLargeError : public FileError {
public:
    using FileError::FileError;
};

// A failure reported by SQLite or by the binding around it.
class DatabaseError : public AppError {
public:
    explicit DatabaseError(QString message, int sqliteCode = 0);
    int sqliteCode() const noexcept { return m_code; }

private:
    int m_code;
};

// The backend could not be reached or did not answer: no connection, a time-out, a TLS failure.
// Nothing was refused, so a caller may keep its state and try again later.
class NetworkError : public AppError {
public:
    using AppError::AppError;
};

// An account deletion that did not go through, with the sentence to show. `deletionStarted` says the
// server had begun deleting: the account then stays closed here until the deletion is run again.
class VarneloAccountDeletionException : public AppError {
public:
    VarneloAccountDeletionException(QString message, bool deletionStarted)
        : AppError(std::move(message)), m_deletionStarted(deletionStarted)
    {
    }
    bool deletionStarted() const noexcept { return m_deletionStarted; }

private:
    bool m_deletionStarted;
};

// The backend answered and refused (HTTP 4xx/5xx). The message is the platform's own; the code is
// its error code when it sent one ("PGRST116", "refresh_token_not_found", "NoSuchKey"…).
class BackendRefusal : public AppError {
public:
    BackendRefusal(QString message, int httpStatus, QString code);
    int httpStatus() const noexcept { return m_status; }
    const QString &code() const noexcept { return m_code; }

private:
    int m_status;
    QString m_code;
};

// A storage upload refused because an object already has that name (nothing is overwritten).
class DuplicateObjectError : public BackendRefusal {
public:
    using BackendRefusal::BackendRefusal;
};

} // namespace varnelo
