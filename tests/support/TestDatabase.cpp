#include "support/TestDatabase.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

constexpr const char* kRole = "Veltaplexum_egyesit_User";
constexpr const char* kTemplate = "velta_template";

struct ConnDeleter {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Connects over the server's unix socket, where both users authenticate by trust.
Conn connectSocket(const std::string& user, const std::string& dbname, const char* clientEncoding = "UTF8")
{
    const ServerInfo& info = server();
    const std::string host = info.socketDir.toStdString();
    const std::string port = std::to_string(info.port);
    const char* keys[] = {"host", "port", "user", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {host.c_str(), port.c_str(), user.c_str(), dbname.c_str(), clientEncoding,
                            "velta_test_support", nullptr};
    Conn conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to test database " + dbname + " as " + user + ": " +
                                 (conn ? PQerrorMessage(conn.get()) : "out of memory"));
    return conn;
}

Result run(PGconn* conn, const QString& sql)
{
    Result result(PQexec(conn, sql.toUtf8().constData()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        throw std::runtime_error(std::string(result ? PQresultErrorMessage(result.get())
                                                    : PQerrorMessage(conn)) +
                                 "in: " + sql.toStdString());
    return result;
}

QString quoteIdent(PGconn* conn, const QString& ident)
{
    const QByteArray raw = ident.toUtf8();
    char* quoted = PQescapeIdentifier(conn, raw.constData(), static_cast<size_t>(raw.size()));
    if (!quoted)
        throw std::runtime_error(PQerrorMessage(conn));
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

// Lower-case letters, digits and underscores only, so that the name needs no quoting anywhere.
QString uniqueName()
{
    static std::atomic<int> counter{0};
    QString label;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        label = QString::fromUtf8(test->name());
    QString clean;
    for (const QChar ch : label.toLower()) {
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
            clean.append(ch);
        else if (!clean.endsWith(u'_'))
            clean.append(u'_');
    }
    QString name = QStringLiteral("t%1_%2_%3")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++counter)
                       .arg(clean);
    return name.left(63);
}

}  // namespace

TestDatabase::TestDatabase() : name_(uniqueName())
{
    Conn conn = connectSocket("postgres", "postgres");
    run(conn.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER %3")
                        .arg(quoteIdent(conn.get(), name_), QString::fromLatin1(kTemplate),
                             quoteIdent(conn.get(), QString::fromLatin1(kRole))));
}

TestDatabase::TestDatabase(const QString& encoding) : name_(uniqueName())
{
    {
        Conn conn = connectSocket("postgres", "postgres");
        run(conn.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 OWNER %2 ENCODING %3 "
                                       "LOCALE_PROVIDER libc LOCALE 'C'")
                            .arg(quoteIdent(conn.get(), name_),
                                 quoteIdent(conn.get(), QString::fromLatin1(kRole)),
                                 QStringLiteral("'%1'").arg(encoding)));
    }
    QFile schema(QStringLiteral(VELTA_SOURCE_DIR "/tools/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + schema.fileName().toStdString());
    exec(QString::fromUtf8(schema.readAll()));
}

void TestDatabase::execAsSuperuser(const QString& sql) const
{
    Conn conn = connectSocket("postgres", name_.toStdString());
    run(conn.get(), sql);
}

void TestDatabase::execRaw(const QByteArray& sql) const
{
    Conn conn = connectSocket(kRole, name_.toStdString(), "SQL_ASCII");
    Result result(PQexec(conn.get(), sql.constData()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn.get())));
}

TestDatabase::~TestDatabase()
{
    try {
        Conn conn = connectSocket("postgres", "postgres");
        const QString ident = quoteIdent(conn.get(), name_);
        run(conn.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                            .arg(name_));
        run(conn.get(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident));
    } catch (...) {
        // The server may be down on purpose; the whole cluster is removed after the run anyway.
    }
}

QString TestDatabase::name() const
{
    return name_;
}

void TestDatabase::exec(const QString& sql) const
{
    Conn conn = connectSocket(kRole, name_.toStdString());
    run(conn.get(), sql);
}

QList<QStringList> TestDatabase::rows(const QString& sql) const
{
    Conn conn = connectSocket(kRole, name_.toStdString());
    const Result result = run(conn.get(), sql);
    QList<QStringList> out;
    const int rowCount = PQntuples(result.get());
    const int columnCount = PQnfields(result.get());
    out.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QStringList values;
        values.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            values.append(PQgetisnull(result.get(), row, column)
                              ? QStringLiteral("<NULL>")
                              : QString::fromUtf8(PQgetvalue(result.get(), row, column)));
        }
        out.append(values);
    }
    return out;
}

QString TestDatabase::scalar(const QString& sql) const
{
    const QList<QStringList> all = rows(sql);
    if (all.isEmpty() || all.first().isEmpty())
        throw std::runtime_error("no value from: " + sql.toStdString());
    return all.first().first();
}

}  // namespace testsupport
