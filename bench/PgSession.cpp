#include "PgSession.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Copies the text first, because it belongs to the result and is gone after PQclear. Without a
// result the connection's own message is used.
[[noreturn]] void fail(PGconn* conn, PGresult* res, const char* what)
{
    std::string message = what;
    message += ": ";
    message += res ? PQresultErrorMessage(res) : (conn ? PQerrorMessage(conn) : "out of memory");
    if (res) PQclear(res);
    throw std::runtime_error(message);
}

// A text[] value of the names, every element quoted.
QByteArray textArray(const std::vector<QString>& names, std::size_t from, std::size_t to)
{
    QByteArray out = "{";
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ',';
        QByteArray n = names[i].toUtf8();
        n.replace('\\', "\\\\").replace('"', "\\\"");
        out += '"' + n + '"';
    }
    return out + '}';
}

} // namespace

PgRows::PgRows(pg_result* adopted) : res_(adopted)
{
    const int rows = PQntuples(res_);
    const int cols = PQnfields(res_);
    long long sum = 0;
    // PQgetvalue gives an empty string for an SQL NULL, so NULLs add 0 to the sum.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) sum += static_cast<long long>(std::strlen(PQgetvalue(res_, r, c)));
    valueBytes_ = sum;
}

PgRows::PgRows(PgRows&& other) noexcept : res_(other.res_), valueBytes_(other.valueBytes_)
{
    other.res_ = nullptr;
}

PgRows& PgRows::operator=(PgRows&& other) noexcept
{
    if (this != &other) {
        if (res_) PQclear(res_);
        res_ = other.res_;
        valueBytes_ = other.valueBytes_;
        other.res_ = nullptr;
    }
    return *this;
}

PgRows::~PgRows()
{
    if (res_) PQclear(res_);
}

int PgRows::rows() const
{
    return res_ ? PQntuples(res_) : 0;
}

size_t PgRows::memorySize() const
{
    return res_ ? PQresultMemorySize(res_) : 0;
}

int PgRows::columns() const
{
    return res_ ? PQnfields(res_) : 0;
}

QByteArray PgRows::value(int row, int col) const
{
    // Needs a held result and indexes in range; an SQL NULL comes back as an empty array.
    return QByteArray(PQgetvalue(res_, row, col), PQgetlength(res_, row, col));
}

PgSession::PgSession(const Parameters& parameters)
{
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : parameters) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = std::string("connect: ") + (conn_ ? PQerrorMessage(conn_) : "out of memory");
        // The destructor does not run when the constructor throws, and libpq wants PQfinish even
        // after a failed connect.
        if (conn_) PQfinish(conn_);
        throw std::runtime_error(message);
    }
    // Notices ("... does not exist, skipping") are no news here.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgSession::~PgSession()
{
    PQfinish(conn_);
}

void PgSession::command(const QByteArray& sql)
{
    PGresult* res = PQexec(conn_, sql.constData());
    const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn_, res, "statement");
    PQclear(res);
}

void PgSession::ping()
{
    PGresult* res = PQexec(conn_, "");
    const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    // libpq reports an empty statement as PGRES_EMPTY_QUERY, so here that status is the success.
    if (status != PGRES_EMPTY_QUERY) fail(conn_, res, "ping");
    PQclear(res);
}

double PgSession::cancelAfter(const QByteArray& sql, int delayMs)
{
    using Clock = std::chrono::steady_clock;
    PGcancel* cancel = PQgetCancel(conn_);
    if (!cancel) throw std::runtime_error("no cancel handle");
    Clock::time_point asked;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        asked = Clock::now();
        char error[256];
        PQcancel(cancel, error, sizeof error);
    });
    PGresult* res = PQexec(conn_, sql.constData());
    const auto done = Clock::now();
    // asked is written by the other thread, so it may be read only after the join; done is taken
    // earlier to keep the join out of the time. A request at 20 ms and a return at 23 ms give 3.
    canceller.join();
    PQfreeCancel(cancel);
    PQclear(res);
    return std::chrono::duration<double, std::milli>(done - asked).count();
}

PgRows PgSession::query(const QByteArray& sql, const std::vector<PgParam>& params)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const PgParam& p : params) {
        // A null pointer is how libpq receives an SQL NULL; the others point into params, which
        // outlives the call.
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    PGresult* res =
        PQexecParams(conn_, sql.constData(), int(params.size()), nullptr, values.data(), lengths.data(), nullptr, 0);
    const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(conn_, res, "statement");
    return PgRows(res);
}

void PgSession::insertNames(const char* table, int first, const std::vector<QString>& names)
{
    constexpr std::size_t kBlock = 20000;
    for (std::size_t at = 0; at < names.size(); at += kBlock) {
        const std::size_t to = std::min(names.size(), at + kBlock);
        query(QByteArray("INSERT INTO ") + table +
                  " SELECT $1::int + i::int - 1, n FROM unnest($2::text[]) WITH ORDINALITY AS t(n, i)",
              {QByteArray::number(first + int(at)), textArray(names, at, to)});
    }
}
