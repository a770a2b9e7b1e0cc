#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// The throwaway server's log read as statements (log_statement = 'all'), from the
// point this object was made: what each server process was sent, in order.
class ServerLog {
public:
    ServerLog();

    // Statements logged since this object was made, by the one server process: what
    // follows "statement: " or "execute <unnamed>: ".
    QStringList statementsOf(int pid) const;
    // The bound values the server logged with each of those statements ("$1 = '4', ..."),
    // "" for a statement without any.
    QStringList parametersOf(int pid) const;
    // The server processes that were sent a statement holding this text, in the order of their first one.
    QList<int> sendersOf(const QString& fragment) const;
    // The errors the server logged for the one process since this object was made: what follows
    // "ERROR:  " (with log_error_verbosity = 'verbose' the SQLSTATE comes first, "57014: ...").
    QStringList errorsOf(int pid) const;

private:
    struct Logged {
        int pid = 0;
        QString text;
        QString parameters;
        bool error = false;
    };
    qint64 size() const;
    std::vector<Logged> read() const;

    QString path_;
    qint64 start_ = 0;
};

} // namespace testsupport
