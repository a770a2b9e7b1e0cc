#include "db/SnapshotReader.h"

#include "db/PgHandles.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"

namespace {
const QString kCancelledState = QStringLiteral("57014");

QString serverText(const PGresult* r, PGconn* c)
{
    const char* m = r ? PQresultErrorMessage(r) : PQerrorMessage(c);
    return QString::fromUtf8(m).trimmed();
}
} // namespace

bool SnapshotRow::isNull(int col) const
{
    return PQgetisnull(r_, row_, col);
}

QString SnapshotRow::text(int col) const
{
    const char* v = PQgetvalue(r_, row_, col);
    const int n = PQgetlength(r_, row_, col);
    return legacy_ ? win1250::decodeLossy(v, n) : QString::fromUtf8(v, n);
}

long long SnapshotRow::integer(int col) const
{
    // toLongLong() gives 0 for text that is not a whole number, so "12.5" reads as 0, just as NULL
    // does.
    return isNull(col) ? 0 : QByteArray(PQgetvalue(r_, row_, col), PQgetlength(r_, row_, col)).toLongLong();
}

SnapshotReader::SnapshotReader(const SnapshotTarget& target, int lockTimeoutMs)
    : target_(target), lockTimeoutMs_(lockTimeoutMs)
{
}

SnapshotReader::~SnapshotReader()
{
    // The lock keeps cancel_ from being freed while cancel() on another thread is still inside
    // PQcancel().
    std::lock_guard lock(cancelMutex_);
    if (cancel_) PQfreeCancel(cancel_);
    if (conn_) PQfinish(conn_); // the transaction ends with the session: nothing was written
    conn_ = nullptr;
}

void SnapshotReader::open()
{
    auto params = SessionSetup::connectParameters(target_);
    params.emplace_back(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
    params.emplace_back(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    params.emplace_back(QStringLiteral("application_name"), QStringLiteral("velta-ellenorzes"));
    PgConnPtr conn = connectWithParameters(params);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(conn ? serverText(nullptr, conn.get()) : QString()));
    {
        // cancel() may look at cancel_ at this very moment. One that came earlier has only set the
        // flag, and the first run() below stops on it.
        std::lock_guard lock(cancelMutex_);
        conn_ = conn.release();
        cancel_ = PQgetCancel(conn_);
    }
    const QString encoding = QString::fromUtf8(PQparameterStatus(conn_, "server_encoding"));
    legacyBytes_ = encoding == QLatin1String("SQL_ASCII");
    // Such a database checks nothing it is given, and the server refuses to send a stored byte
    // that is not UTF-8 to a UTF-8 session: the bytes come as stored and are decoded here.
    if (legacyBytes_ && PQsetClientEncoding(conn_, "SQL_ASCII") != 0)
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(serverText(nullptr, conn_)));
    // A statement_timeout of 0 lifts any limit the server sets by default, so a long read is not
    // cut off. Both settings end with the transaction.
    PGresult* r = run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                                     "SET LOCAL lock_timeout = %1; SET LOCAL statement_timeout = 0")
                          .arg(lockTimeoutMs_)
                          .toUtf8());
    PQclear(r);
}

PGresult* SnapshotReader::run(const QByteArray& sql)
{
    if (isCancelled()) throw dberror::cancelled();
    PGresult* r = PQexec(conn_, sql.constData());
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        PgResultPtr owned(r);
        raise(r, QString());
    }
    return r;
}

void SnapshotReader::raise(const PGresult* r, const QString& context)
{
    const QString state = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    if (state == kCancelledState && isCancelled()) throw dberror::cancelled();
    QString text = serverText(r, conn_);
    if (!context.isEmpty()) text = context + QStringLiteral(": ") + text;
    throw EZSQLException(QStringLiteral("SQL Error: %1").arg(text), state);
}

void SnapshotReader::each(const QString& sql, const std::function<void(const SnapshotRow&)>& onRow)
{
    statements_.push_back(sql);
    // Each cursor gets its own number, so onRow may itself call each() while this cursor is still
    // open.
    const QByteArray cursor = "velta_snapshot_" + QByteArray::number(++cursors_);
    PQclear(run("DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql.toUtf8()));
    const QByteArray fetch = "FETCH " + QByteArray::number(kBlockRows) + " FROM " + cursor;
    for (;;) {
        const PgResultPtr block(run(fetch));
        const int rows = PQntuples(block.get());
        for (int i = 0; i < rows; ++i) onRow(SnapshotRow(block.get(), i, legacyBytes_));
        // A short block means the end: 45000 rows come as 20000, 20000 and 5000, while 40000 rows
        // need a third, empty fetch.
        if (rows < kBlockRows) break;
    }
    PQclear(run("CLOSE " + cursor));
}

long long SnapshotReader::scalar(const QString& sql)
{
    statements_.push_back(sql);
    const PgResultPtr r(run(sql.toUtf8()));
    // No row and a NULL both give 0, which a caller cannot tell from a real 0.
    if (PQntuples(r.get()) < 1 || PQgetisnull(r.get(), 0, 0)) return 0;
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

bool SnapshotReader::relationExists(const QString& name)
{
    // The name is one of the program's own table names, never operator input.
    return scalar(QStringLiteral("SELECT (to_regclass('%1') IS NOT NULL)::int").arg(name)) == 1;
}

void SnapshotReader::cancel()
{
    std::lock_guard lock(cancelMutex_);
    // raise() needs this flag to recognise the 57014 that PQcancel() provokes.
    cancelled_ = true;
    char error[256];
    if (cancel_) PQcancel(cancel_, error, sizeof error);
}

bool SnapshotReader::isCancelled() const
{
    std::lock_guard lock(cancelMutex_);
    return cancelled_;
}
