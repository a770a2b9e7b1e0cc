#pragma once

#include "db/TransactionGuard.h"

#include <QString>
#include <utility>

class PairingJournal;
class TZConnection;
class TZQuery;
struct PairingStep;
struct WorkspaceSpec;

// A pairing, a batch or an undo whose COMMIT went out without an answer: what it wrote, as
// it stands if the server carried the COMMIT out.
template <class Work>
class EUnansweredCommit : public ECommitUnanswered {
public:
    EUnansweredCommit(const ECommitUnanswered& loss, Work written) : ECommitUnanswered(loss), work(std::move(written))
    {
    }
    Work work;
};

// Finds out on a new session whether such a work was stored. A pairing, a batch and an undo
// are each stored whole or not at all, so the mapping rows that name the work's codes are
// either exactly as the work left them or exactly as it found them; the journal's rows of
// the work's batch, where the database has the journal, are a second witness. Nothing else
// is asked of the server (no transaction status function), and the codes' own locks are
// taken first: they come free only when the old session's transaction has ended, committed
// or not.
namespace commitcheck {

enum class Direction {
    Pair, // the step as written: its rows deleted, its rows inserted
    Undo, // the step taken back
};
enum class Verdict { Stored, NotStored, Unknown };

// The longest wait for the old transaction's locks: a transaction whose COMMIT never arrived
// ends at the session's idle-in-transaction limit at the latest.
int lockWaitMs();

// On the connection's current session.
Verdict check(TZConnection& connection, const WorkspaceSpec& design, const PairingStep& step, Direction direction,
              PairingJournal* journal);
// After the loss: the view's server check makes the new session first. No new session, or a
// failure of the look-up itself, is Unknown.
Verdict afterLoss(TZQuery& mapping, const WorkspaceSpec& design, const PairingStep& step, Direction direction,
                  PairingJournal* journal);

// The operator's message for a work ("párosítás", "visszavonás") that the look-up found stored,
// and for one it could not tell.
QString storedMessage(const QString& work);
QString unknownMessage(const QString& work);

} // namespace commitcheck
