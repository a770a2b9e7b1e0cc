/*
 * Wraps one libpq connection and turns its error codes into exceptions. The constructor connects
 * or throws, so a constructed session starts out connected. Statements go through the file's run()
 * helper, which checks the status and returns an owning result; rows() copies the values out of it
 * before it is freed, and scalar() builds on rows(). A moved-from session holds no connection and
 * must not run anything.
 */
#include "support/RawSession.h"

#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// PQexec sends the whole text at once and returns the last result. Statements sent together form
// one implicit transaction unless the text has its own BEGIN or COMMIT, so a failure also undoes
// the earlier ones.
Result run(PGconn* conn, const QByteArray& sql)
{
    Result result(PQexec(conn, sql.constData()));
    // PQexec can return null, for example when memory runs out; the message then has to come from
    // the connection.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // An empty query is accepted, so text holding nothing but comments does not throw.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        throw std::runtime_error(std::string(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)) +
                                 "in: " + sql.toStdString());
    return result;
}

Result run(PGconn* conn, const QString& sql)
{
    return run(conn, sql.toUtf8());
}

} // namespace

void RawSession::Finish::operator()(pg_conn* conn) const
{
    PQfinish(conn);
}

RawSession::RawSession(const QString& user, const QString& database, const char* clientEncoding)
{
    // The strings below must stay alive until PQconnectdbParams returns, as the values array only
    // points into them.
    const ServerInfo& info = server();
    const std::string host = info.socketDir.toStdString();
    const std::string port = std::to_string(info.port);
    const std::string userName = user.toStdString();
    const std::string dbname = database.toStdString();
    const char* keys[] = {"host", "port", "user", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {host.c_str(),   port.c_str(),         userName.c_str(), dbname.c_str(),
                            clientEncoding, "velta_test_support", nullptr};
    // The two arrays run in parallel up to the null entry. The 0 keeps libpq from expanding a
    // database name that looks like a connection string.
    conn_.reset(PQconnectdbParams(keys, values, 0));
    // A failed connection still yields an object, which holds the message; conn_ already owns it,
    // so the throw releases it.
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to test database " + dbname + " as " + userName + ": " +
                                 (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
}

RawSession::RawSession(const TestDatabase& db) : RawSession(QString::fromLatin1(TestDatabase::kRole), db.name()) {}

RawSession RawSession::superuser()
{
    return RawSession(QStringLiteral("postgres"), QStringLiteral("postgres"));
}

RawSession::~RawSession() = default;
RawSession::RawSession(RawSession&&) noexcept = default;
RawSession& RawSession::operator=(RawSession&&) noexcept = default;

void RawSession::exec(const QString& sql)
{
    run(conn_.get(), sql);
}

void RawSession::execBytes(const QByteArray& sql)
{
    run(conn_.get(), sql);
}

QList<QStringList> RawSession::rows(const QString& sql)
{
    const Result result = run(conn_.get(), sql);
    QList<QStringList> out;
    const int rowCount = PQntuples(result.get());
    const int columnCount = PQnfields(result.get());
    out.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QStringList values;
        values.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            // PQgetvalue gives an empty string for NULL too, so NULL has to be asked for
            // separately.
            values.append(PQgetisnull(result.get(), row, column)
                              ? QStringLiteral("<NULL>")
                              : QString::fromUtf8(PQgetvalue(result.get(), row, column)));
        }
        out.append(values);
    }
    return out;
}

QString RawSession::scalar(const QString& sql)
{
    const QList<QStringList> all = rows(sql);
    // Also throws for a statement that returns no rows by nature, such as an UPDATE without
    // RETURNING.
    if (all.isEmpty() || all.first().isEmpty()) throw std::runtime_error("no value from: " + sql.toStdString());
    return all.first().first();
}

QString RawSession::quoteIdent(const QString& ident)
{
    const QByteArray raw = ident.toUtf8();
    // The result includes the surrounding quotes and doubles inner ones: a"b becomes "a""b".
    char* quoted = PQescapeIdentifier(conn_.get(), raw.constData(), static_cast<size_t>(raw.size()));
    if (!quoted) throw std::runtime_error(PQerrorMessage(conn_.get()));
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

} // namespace testsupport
