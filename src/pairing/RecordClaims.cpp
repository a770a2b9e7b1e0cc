#include "pairing/RecordClaims.h"

#include "db/Errors.h"
#include "db/SqlValues.h"
#include "db/TZConnection.h"
#include "pairing/WorkspaceSpec.h"

namespace {

// The two keys of a record's claim: $1 the workspace's claim space plus the side, $2 the code.
std::vector<SqlParam> keyOf(const WorkspaceSpec& design, Side side, int code)
{
    return {QByteArray::number(design.claimSpace + sideNumber(side)), QByteArray::number(code)};
}

} // namespace

RecordClaims::RecordClaims() : connection_(std::make_unique<TZConnection>()) {}

RecordClaims::~RecordClaims()
{
    connection_->Disconnect();
}

void RecordClaims::setAddress(const ServerAddress& at)
{
    if (connection_->address() == at) return;
    connection_->Disconnect();
    connection_->setAddress(at);
    held_.clear();
}

TZConnection& RecordClaims::session()
{
    connection_->Connect();
    if (connection_->sessionId() != heldOn_) {
        // The claims of an earlier session ended with it.
        held_.clear();
        heldOn_ = connection_->sessionId();
    }
    return *connection_;
}

template <class Statements>
auto RecordClaims::onSession(const Statements& statements)
{
    // A connect that fails is not tried again at once: the server is not there.
    const bool connected = connection_->Connected();
    try {
        return statements(session());
    } catch (const EZSQLException&) {
        if (!connected) throw;
        connection_->Disconnect();
    }
    return statements(session());
}

bool RecordClaims::claim(const WorkspaceSpec& design, Side side, int code)
{
    const Key key{design.kind, side, code};
    return onSession([&](TZConnection& c) {
        if (held_.count(key)) {
            // A session-level advisory lock is counted: taken twice it would need two releases.
            // The claim is asked after all, so that one lost with a session the server has ended
            // (the computer's network gone a while) is found out and taken again if it is free.
            c.execute(QStringLiteral("SELECT 1"));
            return true;
        }
        const ResultSet r = c.execute(QStringLiteral("SELECT pg_try_advisory_lock($1::integer, $2::integer)"),
                                      keyOf(design, side, code));
        if (!(r.rows() == 1 && r.boolean(0, 0))) return false;
        held_.insert(key);
        return true;
    });
}

void RecordClaims::release(const WorkspaceSpec& design, Side side, int code)
{
    const Key key{design.kind, side, code};
    if (!held_.count(key)) return;
    onSession([&](TZConnection& c) {
        if (!held_.count(key)) return; // gone with its session
        c.execute(QStringLiteral("SELECT pg_advisory_unlock($1::integer, $2::integer)"), keyOf(design, side, code));
        held_.erase(key);
    });
}

void RecordClaims::releaseAll()
{
    if (held_.empty()) return;
    onSession([&](TZConnection& c) {
        if (held_.empty()) return;
        // The claims' session takes no other advisory lock of its own.
        c.execute(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        held_.clear();
    });
}

bool RecordClaims::holds(const WorkspaceSpec& design, Side side, int code) const
{
    return connection_->Connected() && connection_->sessionId() == heldOn_ && held_.count({design.kind, side, code});
}

std::set<int> RecordClaims::claimedByOthers(const WorkspaceSpec& design, Side side, const std::vector<int>& codes)
{
    if (codes.empty()) return {};
    return others(design, side, &codes);
}

std::set<int> RecordClaims::claimedByOthers(const WorkspaceSpec& design, Side side)
{
    return others(design, side, nullptr);
}

std::set<int> RecordClaims::others(const WorkspaceSpec& design, Side side, const std::vector<int>* codes)
{
    // A lock on two int4 keys is listed with the first as classid and the second as objid
    // (objsubid 2), both as oid: a negative code reads as its 32-bit pattern.
    QString sql = QStringLiteral("SELECT l.objid::bigint FROM pg_locks l WHERE l.locktype = 'advisory' "
                                 "AND l.objsubid = 2 AND l.granted AND l.pid <> pg_backend_pid() "
                                 "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                                 "AND l.classid::bigint = $1::bigint");
    std::vector<SqlParam> params{QByteArray::number(design.claimSpace + sideNumber(side))};
    if (codes) {
        sql += QStringLiteral(" AND l.objid::bigint IN (SELECT k::bigint & 4294967295 FROM unnest($2::integer[]) k)");
        params.emplace_back(sqlvalue::intArray(*codes));
    }
    const ResultSet r = onSession([&](TZConnection& c) { return c.execute(sql, params); });
    std::set<int> out;
    for (int i = 0; i < r.rows(); ++i) out.insert(int(quint32(r.integer(i, 0))));
    return out;
}

int RecordClaims::backendPid() const
{
    return connection_->Connected() ? connection_->backendPid() : 0;
}

// ---- ShownRecordClaim ------------------------------------------------------------------------

ShownRecordClaim::ShownRecordClaim(RecordClaims& claims, const WorkspaceSpec& design, Side side)
    : claims_(claims), design_(design), side_(side)
{
}

ShownRecordClaim::~ShownRecordClaim()
{
    leave();
}

std::optional<bool> ShownRecordClaim::tryClaim(int code)
{
    try {
        const bool claimed = claims_.claim(design_, side_, code);
        shared_ = true;
        return claimed;
    } catch (const Exception&) {
        // The queue is a help to share the work, not a step of any write: it goes on unshared.
        shared_ = false;
        return std::nullopt;
    }
}

bool ShownRecordClaim::holdsShown() const
{
    // A claim ends with its session: one taken on a session since ended is no claim.
    return shown_ && claimed_ && claims_.holds(design_, side_, *shown_);
}

void ShownRecordClaim::releaseShown()
{
    if (shown_ && claimed_) {
        try {
            claims_.release(design_, side_, *shown_);
        } catch (const Exception&) {
            // Released with its session at the latest.
        }
    }
    shown_.reset();
    claimed_ = false;
}

std::optional<int> ShownRecordClaim::next(WorkQueue& queue, const WorkQueue::Refresh& refresh)
{
    std::set<int> others;
    bool reachable = true;
    try {
        others = claims_.claimedByOthers(design_, side_);
    } catch (const Exception&) {
        shared_ = false;
        reachable = false;
    }
    for (;;) {
        const std::optional<int> code = queue.next(refresh, [&](int c) { return others.count(c) > 0; });
        if (!code) {
            releaseShown();
            return std::nullopt;
        }
        if (shown_ == code && holdsShown()) return code;
        // Claims that could not be read are not taken either: the step waits for no server.
        const std::optional<bool> claimed = reachable ? tryClaim(*code) : std::nullopt;
        if (claimed == false) {
            // Another window took it since the claims were read.
            others.insert(*code);
            continue;
        }
        if (shown_ != code) releaseShown();
        shown_ = code;
        claimed_ = claimed.value_or(false);
        return code;
    }
}

bool ShownRecordClaim::show(int code)
{
    if (shown_ == code && holdsShown()) return true;
    const std::optional<bool> claimed = tryClaim(code);
    if (shown_ != code) releaseShown();
    shown_ = code;
    claimed_ = claimed.value_or(false);
    return claimed != false;
}

void ShownRecordClaim::leave()
{
    releaseShown();
}
