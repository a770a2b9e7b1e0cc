#pragma once

#include <QString>

class PairingJournal;
class TZConnection;
struct PairingStep;
struct WorkspaceSpec;

// After a COMMIT that went out without an answer (the session was gone before it came), finds
// out on a new session whether the work was stored. A pairing, a batch and an undo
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

// On the connection's current session (after a loss: the new one).
Verdict check(TZConnection& connection, const WorkspaceSpec& design, const PairingStep& step, Direction direction,
              PairingJournal* journal);

// The operator's message for a work ("párosítás", "visszavonás") that the look-up found stored,
// and for one it could not tell; and the same for a batch of `pairs` pairs, as the sure pairs
// window's report says it.
QString storedMessage(const QString& work);
QString unknownMessage(const QString& work);
QString batchStoredText(int pairs);
QString batchUnknownText(int pairs);

} // namespace commitcheck
