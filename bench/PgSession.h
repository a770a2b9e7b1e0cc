#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// A finished result read the way a plain libpq program reads it: every value
// touched once (its length summed), the result itself kept until destroyed.
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result* adopted);
    PgRows(PgRows&& other) noexcept;
    PgRows& operator=(PgRows&& other) noexcept;
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;
    ~PgRows();

    int rows() const;
    int columns() const;
    long long valueBytes() const { return valueBytes_; }
    size_t memorySize() const; // PQresultMemorySize
    QByteArray value(int row, int col) const;

private:
    pg_result* res_ = nullptr;
    long long valueBytes_ = 0;
};

using PgParam = std::optional<QByteArray>;

// One raw libpq session, used to build the benchmark databases and as the
// baseline the application is measured against. Throws std::runtime_error
// with the server's message on any failure.
class PgSession {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    explicit PgSession(const Parameters& parameters);
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;
    ~PgSession();

    // A statement without parameters whose result is dropped.
    void command(const QByteArray& sql);
    // An empty statement, as a ping sends it.
    void ping();
    // Sends a statement, asks the server to cancel it after delayMs (PQcancel from another
    // thread, as a plain libpq program would) and returns the milliseconds from the cancel
    // request to the blocking PQexec's return.
    double cancelAfter(const QByteArray& sql, int delayMs);
    // A statement with text parameters; every value of the result is read.
    PgRows query(const QByteArray& sql, const std::vector<PgParam>& params = {});
    // Rows (code, name) into a source table in blocks, the codes first, first + 1, ...
    void insertNames(const char* table, int first, const std::vector<QString>& names);

private:
    pg_conn* conn_ = nullptr;
};
