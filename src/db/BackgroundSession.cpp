#include "db/BackgroundSession.h"

#include "db/PgHandles.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>

namespace {
const QString kCancelledState = QStringLiteral("57014");

QString serverText(const PGresult* r, PGconn* c)
{
    const char* m = r ? PQresultErrorMessage(r) : (c ? PQerrorMessage(c) : "");
    return QString::fromUtf8(m).trimmed();
}

// libpq gives no SQLSTATE for a failed connect; the standard's two classes tell a server that
// could not be reached from one that refused the session at or after the password.
EZSQLException connectError(const QString& reason, PGconn* conn)
{
    const bool refused = conn && (PQconnectionUsedPassword(conn) != 0 || PQconnectionNeedsPassword(conn) != 0);
    return EZSQLException(QStringLiteral("SQL Error: %1").arg(reason),
                          refused ? BackgroundSession::kRefusedState : BackgroundSession::kUnreachableState);
}
} // namespace

int BackgroundRow::columns() const
{
    return PQnfields(r_);
}

QString BackgroundRow::columnName(int col) const
{
    return QString::fromUtf8(PQfname(r_, col));
}

int BackgroundRow::column(const char* name) const
{
    return PQfnumber(r_, name);
}

bool BackgroundRow::isNull(int col) const
{
    return PQgetisnull(r_, row_, col);
}

QString BackgroundRow::text(int col) const
{
    const char* v = PQgetvalue(r_, row_, col);
    const int n = PQgetlength(r_, row_, col);
    return win1250_ ? win1250::decodeLossy(v, n) : QString::fromUtf8(v, n);
}

QString BackgroundRow::strictText(int col) const
{
    if (!win1250_) return text(col);
    return win1250::decode(PQgetvalue(r_, row_, col), PQgetlength(r_, row_, col));
}

long long BackgroundRow::integer(int col) const
{
    return isNull(col) ? 0 : QByteArray(PQgetvalue(r_, row_, col), PQgetlength(r_, row_, col)).toLongLong();
}

std::optional<QByteArray> BackgroundRow::bytea(int col) const
{
    if (isNull(col)) return std::nullopt;
    // The hex form, "\x" and two digits a byte.
    return QByteArray::fromHex(QByteArray::fromRawData(PQgetvalue(r_, row_, col), PQgetlength(r_, row_, col)).mid(2));
}

BackgroundSession::BackgroundSession(const ServerAddress& at, Options options) : at_(at), options_(std::move(options))
{
}

BackgroundSession::~BackgroundSession()
{
    close();
}

void BackgroundSession::open()
{
    connect();
    const QString encoding = QString::fromUtf8(PQparameterStatus(conn_, "server_encoding"));
    legacyBytes_ = encoding == QLatin1String("SQL_ASCII");
    // Such a database checks nothing it is given, and the server refuses to send a stored byte
    // that is not UTF-8 to a UTF-8 session: the bytes come as stored and are decoded here.
    if (legacyBytes_ && options_.texts == Texts::Utf8 && PQsetClientEncoding(conn_, "SQL_ASCII") != 0)
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(serverText(nullptr, conn_)));
    // Every read takes all its rows: the cursors are planned as the statements alone would be.
    PQclear(run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                               "SET LOCAL lock_timeout = %1; SET LOCAL statement_timeout = 0; "
                               "SET LOCAL cursor_tuple_fraction = 1")
                    .arg(options_.lockTimeoutMs)
                    .toUtf8()));
}

void BackgroundSession::connect()
{
    auto params = SessionSetup::connectParameters(at_);
    params.emplace_back(QStringLiteral("client_encoding"),
                        options_.texts == Texts::Utf8 ? QStringLiteral("UTF8") : QStringLiteral("WIN1250"));
    params.emplace_back(QStringLiteral("application_name"), options_.applicationName);
    if (isCancelled()) throw dberror::cancelled(true);
    PgConnPtr conn = connectWithParameters(params, true);
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        throw connectError(conn ? serverText(nullptr, conn.get()) : QString(), conn.get());
    // The connect goes on in short steps, so that cancel() ends a wait for a server that does
    // not answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) throw connectError(serverText(nullptr, conn.get()), conn.get());
        if (isCancelled()) throw dberror::cancelled(true);
        if (std::chrono::steady_clock::now() > deadline) throw connectError(QStringLiteral("timeout expired"), nullptr);
        pollfd fd{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR) throw connectError(QString::fromLocal8Bit(strerror(errno)), nullptr);
        if (ready > 0) state = PQconnectPoll(conn.get());
    }
    std::lock_guard lock(mutex_);
    conn_ = conn.release();
    cancel_ = PQgetCancel(conn_);
}

void BackgroundSession::close()
{
    std::lock_guard lock(mutex_);
    if (conn_ && !inStatement_) PQclear(PQexec(conn_, "ROLLBACK"));
    if (cancel_) PQfreeCancel(cancel_);
    cancel_ = nullptr;
    if (conn_) PQfinish(conn_); // the transaction ends with the session: nothing was written
    conn_ = nullptr;
}

QDateTime BackgroundSession::snapshotTime()
{
    const PgResultPtr r(run("SELECT (extract(epoch FROM transaction_timestamp()) * 1000)::bigint"));
    return QDateTime::fromMSecsSinceEpoch(QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong());
}

bool BackgroundSession::isOpen() const
{
    std::lock_guard lock(mutex_);
    return conn_ != nullptr;
}

int BackgroundSession::backendPid() const
{
    std::lock_guard lock(mutex_);
    return conn_ ? PQbackendPID(conn_) : 0;
}

PGresult* BackgroundSession::run(const QByteArray& sql, const std::vector<std::optional<QByteArray>>* params)
{
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) throw dberror::cancelled();
        if (!conn_) throw EZSQLException(QStringLiteral("SQL Error: a munkamenet már lezárult"));
        inStatement_ = true;
    }
    PGresult* r = nullptr;
    if (params) {
        std::vector<const char*> values;
        for (const auto& p : *params) values.push_back(p ? p->constData() : nullptr);
        r = PQexecParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    } else {
        r = PQexec(conn_, sql.constData());
    }
    {
        std::lock_guard lock(mutex_);
        inStatement_ = false;
    }
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        PgResultPtr owned(r);
        raise(r);
    }
    return r;
}

void BackgroundSession::raise(const PGresult* r)
{
    const QString state = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    if (state == kCancelledState && isCancelled()) throw dberror::cancelled();
    throw EZSQLException(QStringLiteral("SQL Error: %1").arg(serverText(r, conn_)), state);
}

void BackgroundSession::each(const QString& sql, const std::function<void(const BackgroundRow&)>& onRow)
{
    each(sql, {}, onRow);
}

void BackgroundSession::each(const QString& sql, const std::vector<std::optional<QByteArray>>& params,
                             const std::function<void(const BackgroundRow&)>& onRow)
{
    statements_.push_back(sql);
    const QByteArray cursor = "velta_snapshot_" + QByteArray::number(++cursors_);
    const QByteArray declare = "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql.toUtf8();
    PQclear(params.empty() ? run(declare) : run(declare, &params));
    const QByteArray fetch = "FETCH " + QByteArray::number(kBlockRows) + " FROM " + cursor;
    const bool win1250 = legacyBytes_ || options_.texts == Texts::WindowCodePage;
    for (;;) {
        const PgResultPtr block(run(fetch));
        const int rows = PQntuples(block.get());
        for (int i = 0; i < rows; ++i) onRow(BackgroundRow(block.get(), i, win1250));
        if (rows < kBlockRows) break;
    }
    PQclear(run("CLOSE " + cursor));
}

long long BackgroundSession::scalar(const QString& sql)
{
    statements_.push_back(sql);
    const PgResultPtr r(run(sql.toUtf8()));
    if (PQntuples(r.get()) < 1 || PQgetisnull(r.get(), 0, 0)) return 0;
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool BackgroundSession::relationExists(const QString& name)
{
    // The name is one of the program's own table names, never operator input.
    return scalar(QStringLiteral("SELECT (to_regclass('%1') IS NOT NULL)::int").arg(name)) == 1;
}

void BackgroundSession::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    char error[256];
    if (cancel_ && inStatement_) PQcancel(cancel_, error, sizeof error);
}

bool BackgroundSession::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}
