#pragma once
// libpq owners. Included by the database layer's sources only.

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <utility>
#include <vector>

struct PgConnDeleter {
    void operator()(PGconn* c) const noexcept
    {
        if (c) PQfinish(c);
    }
};
struct PgResultDeleter {
    void operator()(PGresult* r) const noexcept
    {
        if (r) PQclear(r);
    }
};
struct PgCancelDeleter {
    void operator()(PGcancel* c) const noexcept
    {
        if (c) PQfreeCancel(c);
    }
};

using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;
using PgCancelPtr = std::unique_ptr<PGcancel, PgCancelDeleter>;

// Opens a session from keyword/value pairs (UTF-8); the caller checks its status. With
// start, only begins the connect, which PQconnectPoll then drives (see TZConnection).
inline PgConnPtr connectWithParameters(const std::vector<std::pair<QString, QString>>& params, bool start = false)
{
    std::vector<QByteArray> storage;
    storage.reserve(params.size() * 2);
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
        storage.push_back(k.toUtf8());
        keys.push_back(storage.back().constData());
        storage.push_back(v.toUtf8());
        values.push_back(storage.back().constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PgConnPtr(start ? PQconnectStartParams(keys.data(), values.data(), 0)
                           : PQconnectdbParams(keys.data(), values.data(), 0));
}
