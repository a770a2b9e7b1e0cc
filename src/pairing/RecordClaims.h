#pragma once

#include "db/ServerAddress.h"
#include "matching/WorkQueue.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QtGlobal>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class TZConnection;
struct WorkspaceSpec;

// The records this copy of the tool has on screen for an operator to decide, claimed on the
// server so that no other copy's work queue offers them at the same time. A claim is a
// session-level advisory lock on a session of its own (not the window's connection, which a
// refresh cycle reconnects), in the workspace's claim space (WorkspaceSpec::claimSpace plus the
// side, the code): apart from the locks a pairing or a decision takes, so a claim never makes
// a write wait, the claiming operator's own or another's. It ends when it is released, when
// the session ends (the window closes, the program or its computer dies: the server frees it),
// or when the claims move to another server.
//
// Claims only share the work out: nothing refuses a write because of one. Statements run on the
// window's thread with its event loop running, as the window's own do; each takes no lock that
// anything waits for. Failures raise EZSQLException (SQLSTATE as the server gave it).
class RecordClaims {
public:
    RecordClaims();
    ~RecordClaims(); // the session ends, and with it every claim
    RecordClaims(const RecordClaims&) = delete;
    RecordClaims& operator=(const RecordClaims&) = delete;

    // The server the claims are held on, the window's. Another address ends the claims held
    // (their session closes); the next claim connects there.
    void setAddress(const ServerAddress& at);

    // Claims the record for this copy: true when it holds the claim now (also when it held it
    // already), false when another session holds it. Never waits for another session.
    bool claim(const WorkspaceSpec& design, Side side, int code);
    // Ends a claim of this copy; nothing for a record it does not hold.
    void release(const WorkspaceSpec& design, Side side, int code);
    // Ends every claim of this copy; its session stays.
    void releaseAll();
    // This copy holds the claim (as far as it knows: a session the server has ended holds none).
    bool holds(const WorkspaceSpec& design, Side side, int code) const;

    // Of these records of a side, those another session has claimed now.
    std::set<int> claimedByOthers(const WorkspaceSpec& design, Side side, const std::vector<int>& codes);
    // Every record of a side another session has claimed now (one per window that shows one).
    std::set<int> claimedByOthers(const WorkspaceSpec& design, Side side);

    // The claims' session, for looking at it on the server; 0 when none is open.
    int backendPid() const;

private:
    using Key = std::tuple<WorkspaceKind, Side, int>;
    // Connected, and what this copy holds cleared when its session is a new one.
    TZConnection& session();
    // Runs the statements on the session; when they fail, once more on a new session (the
    // failed one is closed, and with it its claims: a session the server ended holds none).
    template <class Statements>
    auto onSession(const Statements& statements);
    std::set<int> others(const WorkspaceSpec& design, Side side, const std::vector<int>* codes);

    std::unique_ptr<TZConnection> connection_;
    std::set<Key> held_;
    quint64 heldOn_ = 0; // the session the claims in held_ were taken on
};

// The record one suggestion window shows from its work queue, claimed for it: the next record
// it offers is one that no other window has on screen, and the claim of the record it showed
// before ends when it moves on. Claimed records keep their place in the queue (WorkQueue's
// skip). When the claims cannot be read or taken (the server does not answer them), the queue
// is offered unshared rather than not at all, and shared() says so until a claim succeeds.
// The claims it takes are its RecordClaims', which outlive it.
class ShownRecordClaim {
public:
    ShownRecordClaim(RecordClaims& claims, const WorkspaceSpec& design, Side side);
    ~ShownRecordClaim(); // releases the record shown
    ShownRecordClaim(const ShownRecordClaim&) = delete;
    ShownRecordClaim& operator=(const ShownRecordClaim&) = delete;

    // Moves on to the queue's next record that no other window shows, and claims it; the
    // record shown before is released. None when every record left is decided or on another
    // window's screen: then nothing stays claimed.
    std::optional<int> next(WorkQueue& queue, const WorkQueue::Refresh& refresh = {});
    // The window shows a record the operator chose: claimed when no other window has it (false
    // when another has; it is shown all the same), the record shown before released.
    bool show(int code);
    // The window closes or follows another side: nothing stays claimed.
    void leave();

    std::optional<int> shown() const { return shown_; }
    // The last claim asked for was taken or refused by the server, not given up on a failure.
    bool shared() const { return shared_; }

private:
    // Shows code: claimed (true), refused (false); a failure leaves it unclaimed.
    std::optional<bool> tryClaim(int code);
    bool holdsShown() const;
    void releaseShown();

    RecordClaims& claims_;
    const WorkspaceSpec& design_;
    Side side_;
    std::optional<int> shown_;
    bool claimed_ = false; // shown_ is claimed by this window
    bool shared_ = true;
};
