#pragma once
// libpq owners. Included by the two sources that call libpq: DbSession.cpp (the sessions)
// and ResultSet.cpp (the results).

#include <libpq-fe.h>
#include <memory>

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
