#pragma once

#include "db/ServerAddress.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class DbSession;

// What every session of the tool gets: the connect parameters (keepalives and the TCP user
// timeout among them) and, after every connect and every reset, the client encoding, the
// server-side keepalives, the idle-in-transaction limit and the lock limit.
class SessionSetup {
public:
    // Bounded waits on a vanished peer: TCP keepalives on both ends (idle 10 s, then
    // 3 probes 5 s apart), unacknowledged data given up after 30 s, and a session
    // idle inside a transaction ended by the server after a minute. No statement of
    // the session waits longer than 10 s for a lock another session holds (a restore,
    // a VACUUM FULL, an administrator's LOCK TABLE): it fails with 55P03 instead.
    static constexpr int kKeepaliveIdleSeconds = 10;
    static constexpr int kKeepaliveIntervalSeconds = 5;
    static constexpr int kKeepaliveCount = 3;
    static constexpr int kTcpUserTimeoutMs = 30000;
    static constexpr int kIdleInTransactionTimeoutMs = 60000;
    static constexpr int kLockTimeoutMs = 10000;

    // The keyword/value pairs handed to libpq (no password); DbSession opens every session with
    // them.
    static std::vector<std::pair<QString, QString>> connectParameters(const ServerAddress& address);

    explicit SessionSetup(QString clientCodepage) : clientCodepage_(std::move(clientCodepage)) {}
    // False when the server refused a setting; cancelled ends the wait for the encoding's SET.
    bool apply(DbSession& session, const std::function<bool()>& cancelled);
    // The last apply sent a SET of the client encoding (the server reported another one).
    bool setEncoding() const { return setEncoding_; }

private:
    bool applyClientEncoding(DbSession& session, const std::function<bool()>& cancelled);

    QString clientCodepage_;
    bool setEncoding_ = false;
};
