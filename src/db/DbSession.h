#pragma once
// The libpq session of one connection. Included by the database layer's sources only.

#include "db/PgHandles.h"

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Owns the libpq connection and the one loop that waits on it: a command is sent without
// blocking and its results are read while the application's event loop keeps running, up to
// an optional deadline and until the caller's cancel predicate fires. Statements and the
// server check both go through it; the connect and the reset are driven the same way.
class DbSession {
public:
    enum class Status {
        Done,      // every result of the command read
        Broken,    // the session failed while sending or reading
        TimedOut,  // the deadline passed; the command was withdrawn through the server's cancel request
        Cancelled, // the caller's predicate ended the wait
    };
    struct Wait {
        qint64 deadlineMs = -1;          // of EventLoopWait::steadyMs(); negative: none
        std::function<bool()> cancelled; // ends the wait when it returns true
        // true: the first cancel sends the server's cancel request and waits a little longer
        // for the command to end; false: the wait ends at once, nothing is sent.
        bool cancelOnServer = true;
        bool cancelWhileSending = false; // the predicate is also asked while the command is sent
    };
    struct Outcome {
        PgResultPtr result; // the last result, an error result taking precedence; may be null
        Status status = Status::Broken;
    };

    DbSession() = default;
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // A new session from keyword/value pairs, driven to its end with the event loop running.
    // On failure the session stays closed and failureText() says why.
    bool open(const std::vector<std::pair<QString, QString>>& params, const std::function<bool()>& cancelled);
    // PQreset on the same parameters; false when no usable session came of it.
    bool reset(const std::function<bool()>& cancelled);
    void close();
    bool isOpen() const { return bool(conn_); }
    PGconn* raw() const { return conn_.get(); }
    QString failureText() const { return failure_; }

    // Sends one command (send returns libpq's 0 on failure) and waits for all its results.
    Outcome run(const std::function<int(PGconn*)>& send, const Wait& wait);
    // True while run() waits: the session is in use further up the stack.
    bool inFlight() const { return inFlight_; }
    // A cancel request still on its way would hit the next command: waits for it a little.
    void waitForPendingCancel();

private:
    bool drive(bool resetting, const std::function<bool()>& cancelled);
    void sendCancel(const std::shared_ptr<PGcancel>& cancel);

    PgConnPtr conn_;
    QString failure_;
    bool inFlight_ = false;
    std::shared_ptr<std::atomic<bool>> cancelDone_;
};
