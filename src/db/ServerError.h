#pragma once
// The error of a failed command, as the operator reads it.

#include "db/Errors.h"

class DbSession;
class ResultSet;

namespace servererror {

// A text from the server: in the client encoding, or UTF-8 before that encoding is set.
QString text(const char* serverText);

// "SQL Error: <server's message>" with the SQLSTATE, from the failed result or, without one,
// from the session (08006 when the session broke; none: a session that is gone). A text the
// server could not convert to Windows-1250 (22P05) gets a message of its own. context goes
// before the server's message.
EZSQLException fromResult(const ResultSet& r, const DbSession* session, const QString& context = {});

} // namespace servererror
