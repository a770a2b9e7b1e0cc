#pragma once

#include <QString>
#include <exception>

// Failures are exceptions. Every class here carries the message that the
// window's default failure handler shows to the operator.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// An error of the database layer; sqlState holds the server's SQLSTATE when
// the server gave one (empty for client-side failures such as a refused connect).
class EZSQLException : public Exception {
public:
    explicit EZSQLException(QString message, QString sqlState = {})
        : Exception(std::move(message)), sqlState_(std::move(sqlState))
    {
    }
    const QString& sqlState() const noexcept { return sqlState_; }

private:
    QString sqlState_;
};

// The reconnect cycle gave up.
class EPingServerError : public Exception {
public:
    EPingServerError() : Exception(QStringLiteral("PingServer error!")) {}
};

// Text that cannot cross the connection's Windows-1250 boundary. Nothing was sent.
class EEncodingError : public Exception {
public:
    using Exception::Exception;
};

// The operator chose to stop what was under way (for instance to keep a row that
// could not be written); nothing is reported.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("A művelet megszakítva")) {}
};

// A line index outside a template, a field that does not exist, and the like.
class EListError : public Exception {
public:
    using Exception::Exception;
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Checked 32-bit arithmetic overflowed.
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception(QStringLiteral("Egész szám túlcsordulás")) {}
};
