#include "db/BackgroundSession.h"

#include "db/EventLoopWait.h"
#include "db/Win1250.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>

namespace {
const QString kCancelledState = QStringLiteral("57014");

// libpq gives no SQLSTATE for a failed connect; the standard's two classes tell a server that
// could not be reached from one that refused the session at or after the password.
EZSQLException connectError(const QString& reason, bool refused)
{
    return EZSQLException(QStringLiteral("SQL Error: %1").arg(reason),
                          refused ? BackgroundSession::kRefusedState : BackgroundSession::kUnreachableState);
}
} // namespace

int BackgroundRow::columns() const
{
    return r_->columns();
}

QString BackgroundRow::columnName(int col) const
{
    return QString::fromUtf8(r_->rawColumnName(col));
}

int BackgroundRow::column(const char* name) const
{
    return r_->columnNumber(name);
}

bool BackgroundRow::isNull(int col) const
{
    return r_->valueIsNull(row_, col);
}

QString BackgroundRow::text(int col) const
{
    const char* v = r_->rawValue(row_, col);
    const int n = r_->rawLength(row_, col);
    return win1250_ ? win1250::decodeLossy(v, n) : QString::fromUtf8(v, n);
}

QString BackgroundRow::strictText(int col) const
{
    if (!win1250_) return text(col);
    return win1250::decode(r_->rawValue(row_, col), r_->rawLength(row_, col));
}

long long BackgroundRow::integer(int col) const
{
    return r_->integer(row_, col);
}

std::optional<QByteArray> BackgroundRow::bytea(int col) const
{
    if (isNull(col)) return std::nullopt;
    // The hex form, "\x" and two digits a byte.
    return QByteArray::fromHex(QByteArray::fromRawData(r_->rawValue(row_, col), r_->rawLength(row_, col)).mid(2));
}

BackgroundSession::BackgroundSession(const ServerAddress& at, Options options) : at_(at), options_(std::move(options))
{
}

BackgroundSession::~BackgroundSession()
{
    close();
}

void BackgroundSession::open(Transaction transaction)
{
    connect();
    legacyBytes_ = session_->parameterStatus("server_encoding") == QLatin1String("SQL_ASCII");
    // Such a database checks nothing it is given, and the server refuses to send a stored byte
    // that is not UTF-8 to a UTF-8 session: the bytes come as stored and are decoded here.
    if (legacyBytes_ && options_.texts == Texts::Utf8 && !session_->setClientEncoding("SQL_ASCII"))
        throw EZSQLException(QStringLiteral("SQL Error: %1").arg(session_->errorText()));
    // Every read takes all its rows: the cursors are planned as the statements alone would be.
    run(QStringLiteral("BEGIN ISOLATION LEVEL %1; "
                       "SET LOCAL lock_timeout = %2; SET LOCAL statement_timeout = 0; "
                       "SET LOCAL cursor_tuple_fraction = 1")
            .arg(transaction == Transaction::Snapshot ? QStringLiteral("REPEATABLE READ READ ONLY")
                                                      : QStringLiteral("READ COMMITTED READ WRITE"))
            .arg(options_.lockTimeoutMs)
            .toUtf8());
}

void BackgroundSession::connect()
{
    const DbSession::Parameters extra{
        {QStringLiteral("client_encoding"),
         options_.texts == Texts::Utf8 ? QStringLiteral("UTF8") : QStringLiteral("WIN1250")},
        {QStringLiteral("application_name"), options_.applicationName},
    };
    if (isCancelled()) throw dberror::cancelled(true);
    // The connect goes on in short steps, so that cancel() ends a wait for a server that does
    // not answer.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool cancelledMeanwhile = false;
    std::optional<EZSQLException> waitFailed;
    const auto wait = [&](int socket, bool read, bool) {
        if (!deadline) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
        for (;;) {
            if (isCancelled()) {
                cancelledMeanwhile = true;
                return EventLoopWait::Result::Cancelled;
            }
            if (std::chrono::steady_clock::now() > *deadline) {
                waitFailed = connectError(QStringLiteral("timeout expired"), false);
                return EventLoopWait::Result::Timeout;
            }
            pollfd fd{socket, short(read ? POLLIN : POLLOUT), 0};
            const int ready = ::poll(&fd, 1, 100);
            if (ready < 0 && errno != EINTR) {
                waitFailed = connectError(QString::fromLocal8Bit(strerror(errno)), false);
                return EventLoopWait::Result::Error;
            }
            if (ready > 0) return EventLoopWait::Result::Ready;
        }
    };
    auto session = std::make_unique<DbSession>();
    if (!session->open(at_, extra, wait)) {
        if (cancelledMeanwhile) throw dberror::cancelled(true);
        if (waitFailed) throw *waitFailed;
        const DbSession::Failure& failure = session->failure();
        throw connectError(failure.noSession ? QString() : failure.reason, failure.refused);
    }
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
    canceller_ = session_->canceller();
}

void BackgroundSession::close()
{
    std::lock_guard lock(mutex_);
    if (session_ && !inStatement_) session_->exec("ROLLBACK");
    canceller_ = {};
    session_.reset(); // the transaction ends with the session: nothing was written
}

QDateTime BackgroundSession::snapshotTime()
{
    const ResultSet r = run("SELECT (extract(epoch FROM transaction_timestamp()) * 1000)::bigint");
    return QDateTime::fromMSecsSinceEpoch(r.integer(0, 0));
}

bool BackgroundSession::isOpen() const
{
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
}

int BackgroundSession::backendPid() const
{
    std::lock_guard lock(mutex_);
    return session_ ? session_->backendPid() : 0;
}

ResultSet BackgroundSession::run(const QByteArray& sql, const std::vector<std::optional<QByteArray>>* params)
{
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) throw dberror::cancelled();
        if (!session_) throw EZSQLException(QStringLiteral("SQL Error: a munkamenet már lezárult"));
        inStatement_ = true;
    }
    ResultSet r = params ? session_->execBound(sql, *params) : session_->exec(sql);
    {
        std::lock_guard lock(mutex_);
        inStatement_ = false;
    }
    const ResultSet::Kind kind = r.kind();
    if (kind != ResultSet::Kind::Command && kind != ResultSet::Kind::Rows) raise(r);
    return r;
}

void BackgroundSession::raise(const ResultSet& r)
{
    const QString state = r.errorState();
    if (state == kCancelledState && isCancelled()) throw dberror::cancelled();
    const char* message = !r.isNull() ? r.errorMessage() : (session_ ? session_->errorMessage() : "");
    throw EZSQLException(QStringLiteral("SQL Error: %1").arg(QString::fromUtf8(message).trimmed()), state);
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
    if (params.empty())
        run(declare);
    else
        run(declare, &params);
    const QByteArray fetch = "FETCH " + QByteArray::number(kBlockRows) + " FROM " + cursor;
    const bool win1250 = legacyBytes_ || options_.texts == Texts::WindowCodePage;
    for (;;) {
        const ResultSet block = run(fetch);
        const int rows = block.rows();
        for (int i = 0; i < rows; ++i) onRow(BackgroundRow(block, i, win1250));
        if (rows < kBlockRows) break;
    }
    run("CLOSE " + cursor);
}

long long BackgroundSession::scalar(const QString& sql)
{
    statements_.push_back(sql);
    const ResultSet r = run(sql.toUtf8());
    if (r.rows() < 1 || r.valueIsNull(0, 0)) return 0;
    return r.integer(0, 0);
}

bool BackgroundSession::relationExists(const QString& name)
{
    // The name is one of the program's own table names, never operator input.
    return scalar(QStringLiteral("SELECT (to_regclass('%1') IS NOT NULL)::int").arg(name)) == 1;
}

bool BackgroundSession::tableAllows(const QString& name, const QString& privileges)
{
    // The name is one of the program's own table names, never operator input; a table that is
    // not there has no privileges (NULL).
    return scalar(QStringLiteral("SELECT coalesce(has_table_privilege(to_regclass('%1'), '%2'), false)::int")
                      .arg(name, privileges)) == 1;
}

void BackgroundSession::execute(const QString& sql, const std::vector<std::optional<QByteArray>>& params)
{
    statements_.push_back(sql);
    if (params.empty())
        run(sql.toUtf8());
    else
        run(sql.toUtf8(), &params);
}

void BackgroundSession::commit()
{
    statements_.push_back(QStringLiteral("COMMIT"));
    // A failed statement has raised already; a transaction that failed would answer its COMMIT
    // with a ROLLBACK.
    if (session_ && session_->transaction() == DbSession::Transaction::InError)
        throw EZSQLException(QStringLiteral("SQL Error: a tranzakció hibás, nem véglegesíthető"),
                             QStringLiteral("25P02"));
    run("COMMIT");
    std::lock_guard lock(mutex_);
    canceller_ = {};
    session_.reset();
}

void BackgroundSession::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (canceller_ && inStatement_) canceller_.send();
}

bool BackgroundSession::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}
