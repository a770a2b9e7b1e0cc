#pragma once
// The one libpq session part: every session of the tool, the window's connection and each
// background session alike, is opened, driven, cancelled and closed here. Results come out as
// ResultSet, which alone reads them.

#include "db/EventLoopWait.h"
#include "db/ResultSet.h"
#include "db/ServerAddress.h"
#include "db/SqlParam.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_cancel;

// Owns the libpq connection. The window's statements are sent without blocking and their results
// read while the application's event loop keeps running, up to an optional deadline and until the
// caller's cancel predicate fires (run, runBound); a background session's statements block on
// their own thread (exec, execBound) and are ended from another thread through its Canceller.
// The connect and the reset are driven in steps, each wait between two steps the caller's.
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
        ResultSet result; // the last result, an error result taking precedence; may be null
        Status status = Status::Broken;
    };
    // The keyword/value pairs handed to libpq.
    using Parameters = std::vector<std::pair<QString, QString>>;
    // Waits between two steps of a connect until the socket is readable (read) or writable:
    // Ready goes on with the connect, anything else gives it up.
    using ConnectWait = std::function<EventLoopWait::Result(int socket, bool read, bool write)>;
    // Why the last open or reset failed.
    struct Failure {
        QString reason;         // libpq's text; "nincs elég memória" when no session could be made
        bool noSession = false; // libpq made no session at all (no memory)
        bool refused = false;   // the server refused it at or after the password
    };
    // The server's cancel request for the session it was made for, to be sent from any thread.
    class Canceller {
    public:
        explicit operator bool() const { return bool(cancel_); }
        // Blocks until the server has the request (it opens a connection of its own).
        void send() const;

    private:
        friend class DbSession;
        std::shared_ptr<pg_cancel> cancel_;
    };

    DbSession() = default;
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // A new session to the address with every session's connect parameters (SessionSetup),
    // driven to its end with the event loop running. On failure the session stays closed and
    // failureText() says why.
    bool open(const ServerAddress& at, const std::function<bool()>& cancelled);
    // The same with extra parameters after those, and the caller's wait between the steps.
    bool open(const ServerAddress& at, const Parameters& extra, const ConnectWait& wait);
    // PQreset on the same parameters; false when no usable session came of it.
    bool reset(const std::function<bool()>& cancelled);
    void close();
    bool isOpen() const { return bool(conn_); }
    QString failureText() const { return failure_.reason; }
    const Failure& failure() const { return failure_; }

    // Sends one command (one or more statements as text) and waits for all its results.
    Outcome run(const QByteArray& commands, const Wait& wait);
    // Sends one statement with its values bound to $1, $2, ... and waits for its result.
    Outcome runBound(const QByteArray& sql, const std::vector<SqlParam>& params, const Wait& wait);
    // True while run() waits: the session is in use further up the stack.
    bool inFlight() const { return inFlight_; }
    // A cancel request still on its way would hit the next command: waits for it a little.
    void waitForPendingCancel();

    // Runs commands (or one statement with bound values) and blocks until the answer is in.
    ResultSet exec(const QByteArray& commands);
    ResultSet execBound(const QByteArray& sql, const std::vector<SqlParam>& params);
    // The cancel request of the current session, made when it was opened or reset.
    Canceller canceller() const { return canceller_; }

    // What the session reports of itself.
    enum class Transaction { Idle, Active, InBlock, InError, Unknown };
    Transaction transaction() const;
    bool isUsable() const; // the session is open and answers
    bool isBroken() const; // open, but libpq found it broken
    int backendPid() const;
    QString parameterStatus(const char* name) const; // a setting the server reports; "" when none
    const char* errorMessage() const;                // libpq's latest message, as it gave it
    QString errorText() const;                       // the same, UTF-8, trimmed
    bool setClientEncoding(const char* encoding);

    // The notifications: the socket to watch, reading what arrived on it (false: the session
    // broke), and each notification read so far.
    int socket() const;
    bool consumeInput();
    void takeNotifications(const std::function<void(const char* channel, const char* payload, bool ours)>& each);
    // An identifier quoted for this session; a null array when libpq cannot quote it.
    QByteArray quotedIdentifier(const QByteArray& name) const;

    // libpq's session, for the sources that include db/PgHandles.h (the tests look under it).
    pg_conn* raw() const { return conn_.get(); }

private:
    bool drive(bool resetting, const ConnectWait& wait);
    void fail(pg_conn* c);
    void madeSession();
    Outcome runWith(const std::function<int(pg_conn*)>& send, const Wait& wait);
    void sendCancel(const Canceller& cancel);

    struct ConnCloser {
        void operator()(pg_conn* c) const noexcept;
    };
    std::unique_ptr<pg_conn, ConnCloser> conn_;
    Canceller canceller_;
    Failure failure_;
    bool inFlight_ = false;
    std::shared_ptr<std::atomic<bool>> cancelDone_;
};
