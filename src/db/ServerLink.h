#pragma once

// What the server check needs of a connection: its state, the ping, connect and disconnect,
// the operator's Escape, and two marks for the window (the check is one wait on the server;
// the reconnect cycle runs). The connection implements it.
class ServerLink {
public:
    enum class PingResult { Ok, Failed, TimedOut };

    virtual bool Connected() const = 0;
    // Empty command; waits for each answer at most waitMs (see TZConnection::Ping).
    virtual PingResult Ping(int waitMs) = 0;
    // Raises EZSQLException when the server cannot be reached or refuses the session.
    virtual void Connect() = 0;
    // Closes every list of the connection, then the session.
    virtual void Disconnect() = 0;
    // Escape was pressed during the wait in hand.
    virtual bool cancelRequested() const = 0;
    // The session is about to be replaced: each list's row not yet written is written while
    // the session still answers, and otherwise kept apart from the list for the next session.
    // Nobody is asked anything.
    virtual void keepUnsavedRowsApart(bool sessionAnswers) = 0;
    // The check waits on the server from its first step to its last (nestable).
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    // The reconnect cycle starts (true), and ends on every way out (false).
    virtual void reconnectCycle(bool running) = 0;

    // Marks its whole life as one wait on the server, on every way out of it.
    class BusyScope {
    public:
        explicit BusyScope(ServerLink& link) : link_(link) { link_.beginBusy(); }
        ~BusyScope() { link_.endBusy(); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ServerLink& link_;
    };

protected:
    ~ServerLink() = default;
};
