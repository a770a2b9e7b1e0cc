#pragma once

#include "pairing/NotPair.h"

#include "pairing/TableCheck.h"

#include <QString>
#include <optional>
#include <vector>

class BackgroundSession;
class SqlExecutor;
class SqlSession;

// The "nem pár" table (kNotPairTable), read and written. The tool never creates it; without it
// the "nem pár"s live in the window's memory for the session (available() says which).
//
// The writes run on the caller's session inside the caller's transaction (the one write
// operation's) and commit nothing; outside a transaction they refuse. A "nem pár" is no pair
// and no decision about a record: it takes no record's lock and makes no pairing wait.
class NotPairStore {
public:
    // Whether the database holds the table; asked once per session.
    bool available(SqlSession& session);

    // Every "nem pár" of a workspace, on a background session (in its snapshot).
    static std::vector<NotPair> read(BackgroundSession& session, WorkspaceKind workspace);
    // Whether it is stored now.
    static bool stored(SqlExecutor& session, const NotPair& pair);
    // Stores it with this program's system user, the database user and the server's time;
    // false when it was stored already (by anyone), and nothing changed.
    static bool add(SqlSession& session, const NotPair& pair);
    // Takes it away; false when it was not stored.
    static bool remove(SqlSession& session, const NotPair& pair);

    // The notification of a change, on the decisions' channel (DecisionStore::kChannel):
    // "reject|<workspace>|<side>|<code>|<candidate>" for one stored, "unreject|…" for one taken
    // back, e.g. "reject|partner|3|17|21" (billing record 17 is not logistics record 21).
    static QString payload(const NotPairEvent& event);
    static std::optional<NotPairEvent> parse(const QString& payload);
    // Queued in the session's current transaction: the others hear of it when it commits.
    static void notify(SqlExecutor& session, const NotPairEvent& event);

private:
    TableCheck table_{kNotPairTable};
};
