#pragma once

#include "pairing/Decision.h"

#include "pairing/TableCheck.h"

#include <QString>
#include <optional>
#include <vector>

class BackgroundSession;
class SqlExecutor;
class SqlSession;
struct WorkspaceSpec;

// The decisions table (kDecisionTable), read and written. The tool never creates it; without
// it there is nothing to read and nothing may be written (available() says which).
//
// The writes run their statements on the caller's session inside the caller's transaction
// (the one write operation's, with its preamble: READ COMMITTED and the lock limit); they
// commit nothing, and outside a transaction they refuse. Each takes the record's advisory
// lock, the one a pairing of that record takes (the workspace's lock space plus the side,
// the code), so a decision and a pairing of one record wait for each other. A transaction
// that decides several records decides them in the pairings' lock order: billing codes
// ascending, then logistics codes ascending. A write looks at no pair: whether a paired record
// may be decided is the caller's question.
class DecisionStore {
public:
    // The notification channel of the decisions; see payload().
    static constexpr const char* kChannel = "velta_dontes";

    // What a write did to one record's decision: the decision before and after (nullopt: none).
    // Handing `before` to restore() takes the write back.
    struct Change {
        std::optional<Decision> before;
        std::optional<Decision> after;
        bool changed() const { return before != after; }
    };

    // Whether the database holds the decisions table; asked once per session.
    bool available(SqlSession& session);

    // Every decision of a workspace, by side and code.
    static std::vector<Decision> read(SqlExecutor& session, WorkspaceKind workspace);
    // One record's decision (nullopt: none), read without a lock.
    static std::optional<Decision> of(SqlExecutor& session, WorkspaceKind workspace, Side side, int code);
    // The same on a background session (in its snapshot).
    static std::vector<Decision> read(BackgroundSession& session, WorkspaceKind workspace);
    // The decisions of these billing and logistics records, in one statement, read without a
    // lock (a writer that holds the records' locks reads them as they stand).
    static std::vector<Decision> ofRecords(SqlExecutor& session, WorkspaceKind workspace,
                                           const std::vector<int>& codes3, const std::vector<int>& codes4);

    // Decides a record of the workspace: replaces the decision it had, if any. The record's name
    // is copied on the server from its source table as stored now; the operator is this
    // program's system user and the database user, the time the server's. A record its source
    // table no longer holds is not decided: nullopt, and nothing changes.
    static std::optional<Change> decide(SqlSession& session, const WorkspaceSpec& design, Side side, int code,
                                        DecisionKind kind);
    // Takes a record's decision away (a change with no `after` when there was none).
    static Change remove(SqlSession& session, const WorkspaceSpec& design, Side side, int code);
    // Puts a record's decision back as it was given, operator, time and name included, or takes
    // it away for nullopt: the undo of a change is restore(change.before).
    static Change restore(SqlSession& session, const WorkspaceSpec& design, Side side, int code,
                          const std::optional<Decision>& wanted);

    // The notifications of a change: one Decide for the decision stored, or one Undecide for
    // the one taken away; none when nothing changed. `own` is set.
    static std::vector<DecisionEvent> events(const Change& change);
    // "<action>|<workspace>|<side>|<code>|<decision>", e.g. "decide|partner|3|17|nincs_parja" or
    // "undecide|tetel|4|5|kesobb" (the decision taken away).
    static QString payload(const DecisionEvent& event);
    static std::optional<DecisionEvent> parse(const QString& payload);
    // Queues the change's notifications in the session's current transaction: the others hear of
    // it when it commits.
    static void notify(SqlExecutor& session, const Change& change);

private:
    TableCheck table_{kDecisionTable};
};
