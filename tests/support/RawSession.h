#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct pg_conn;

namespace testsupport {

class TestDatabase;

// A plain libpq session to the test server, beside the tool's own connection: for setting up
// and checking data, for acting as a second copy of the tool, and for the superuser's work.
// Connects over the server's unix socket, where every role authenticates by trust; client
// encoding UTF8 unless given. Every failure throws std::runtime_error carrying the server's message.
class RawSession {
public:
    RawSession(const QString& user, const QString& database, const char* clientEncoding = "UTF8");
    // The application role on a test database.
    explicit RawSession(const TestDatabase& db);
    // The superuser "postgres" on the maintenance database "postgres".
    static RawSession superuser();

    ~RawSession();
    RawSession(RawSession&&) noexcept;
    RawSession& operator=(RawSession&&) noexcept;
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;

    // Runs sql (one or more statements).
    void exec(const QString& sql);
    // Sends bytes as they are, for text in another client encoding.
    void execBytes(const QByteArray& sql);
    // All rows as text; NULL reads as "<NULL>".
    QList<QStringList> rows(const QString& sql);
    // First column of the first row; throws when there is no row.
    QString scalar(const QString& sql);
    // ident quoted as an SQL identifier.
    QString quoteIdent(const QString& ident);

private:
    struct Finish {
        void operator()(pg_conn* conn) const;
    };
    std::unique_ptr<pg_conn, Finish> conn_;
};

} // namespace testsupport
