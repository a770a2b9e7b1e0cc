#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

// A relay on 127.0.0.1 between the tool and the test server that cuts one session at its
// COMMIT, without any timing luck. It reads the frontend protocol of every session it relays
// (answering an SSL or GSS encryption request with "no" itself, so that the stream stays
// readable): a COMMIT is a Query message whose text is COMMIT, or a Parse of COMMIT with the
// Bind, Describe, Execute and Sync that follow it. Once armed, the COMMIT of a transaction
// that sent a statement containing the marker is cut. The relay works on its own thread,
// listens on a port of its own and stops by itself after kLifetimeSeconds at the latest.
class CommitCutProxy {
public:
    static constexpr int kLifetimeSeconds = 110;

    enum class Cut {
        // The COMMIT goes to the server whole; the tool's side is closed before any answer
        // comes back. The server's answer is awaited (it has committed by then) and dropped.
        AfterCommit,
        // The COMMIT never reaches the server; both sides are closed: the server rolls back.
        InsteadOfCommit,
    };

    CommitCutProxy();
    ~CommitCutProxy();
    CommitCutProxy(const CommitCutProxy&) = delete;
    CommitCutProxy& operator=(const CommitCutProxy&) = delete;

    int port() const { return port_; }
    // A libpq password file that holds the application role's password for this port.
    QString passFile() const { return passFile_; }

    // The COMMIT after `skip` such COMMITs of marked transactions is cut; one cut per arming.
    // With refuseAfterCut, every session that comes after the cut is closed at once (no new
    // session reaches the server) until acceptAgain().
    void arm(Cut cut, const QByteArray& marker, int skip = 0, bool refuseAfterCut = false);
    void acceptAgain() { refusing_ = false; }
    int cuts() const { return cuts_; }

private:
    struct Session;
    void run();
    // What the session sent, message by message; false: the session is gone.
    bool fromTool(Session& s);
    bool fromServer(Session& s);
    void cut(Session& s);

    int listener_ = -1;
    int port_ = 0;
    QTemporaryDir dir_;
    QString passFile_;
    std::mutex mutex_; // guards the arming
    bool armed_ = false;
    Cut cut_ = Cut::AfterCommit;
    QByteArray marker_;
    int skip_ = 0;
    bool refuseAfterCut_ = false;
    std::atomic<bool> refusing_{false};
    std::atomic<int> cuts_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace testsupport
