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

// Errors that several parts raise in the same words.
namespace dberror {

// Escape ended a wait on the server: a statement (cancelled on the server) or a connect.
inline EZSQLException cancelled(bool connecting = false)
{
    return EZSQLException(connecting ? QStringLiteral("A kapcsolódás megszakítva (Esc).")
                                     : QStringLiteral("A lekérdezés megszakítva (Esc)."),
                          QStringLiteral("57014"));
}

inline bool isCancel(const EZSQLException& e)
{
    return e.sqlState() == QLatin1String("57014");
}

// A statement that would run on a session other than its transaction's: the work went with the old one.
inline EZSQLException lostSession()
{
    return EZSQLException(QStringLiteral("A kapcsolat a szerverrel a módosítás közben megszakadt; "
                                         "a módosításból semmi sem íródott be. Próbálja újra."),
                          QStringLiteral("08006"));
}

} // namespace dberror
