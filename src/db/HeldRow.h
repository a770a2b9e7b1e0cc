#pragma once

#include "db/Errors.h"
#include "db/FieldDef.h"
#include "db/RowOverlay.h"
#include "db/RowWriter.h"

#include <QString>
#include <optional>
#include <vector>

class SqlSession;

// A failure that says the session is gone, not that the row is wrong.
bool isSessionLoss(const Exception& failure);

// A changed or new row of a list that could not be written, held apart from the list so that
// it outlives a close of the list and a new session: it is written again later from these
// values, on whatever session the connection has by then. Beside the row it keeps what the
// next attempt and the next close must know, and decides from that alone, without a session:
// - a row is held when its own write lost the session (outside a transaction, which takes the
//   row with it), when the operator keeps it at a close that could not write it, and when a
//   reconnect closes its list before it was written;
// - the next write replaces a session that was gone first, and looks for an insert that went
//   out without an answer before sending it again;
// - a close that cannot write it asks the operator, except while the session is still gone
//   after the operator kept it for that very failure: then the failure is said again.
class HeldRow {
public:
    // Where the row goes: the list's table, the origin of each of its columns, its fields.
    struct Target {
        QString table;
        std::vector<RowWriter::Source> sources;
        std::vector<FieldDef> fields;
    };
    enum class Reason {
        WriteLost,      // the list's own write lost the session: an insert may have arrived
        KeptByOperator, // kept for correction at a close that could not write it
        SetAside,       // a reconnect closed the list before the row was written
    };

    // Whether the list's row is held after its own write failed so.
    static bool holdsAfterWrite(const Exception& failure, bool inTransaction);

    bool isHeld() const { return held_.has_value(); }
    bool isNew() const { return held_ && held_->isNew; }
    const RowOverlay::Row& row() const { return held_->row; }
    const Target& target() const { return held_->target; }

    // Holds the row (or, held already, takes its newer values); sessionGone: why it could not
    // be written now.
    void hold(const RowOverlay::Row& row, bool isNew, const Target& target, bool sessionGone, Reason why);
    // The list still shows the row: the operator may have corrected it there.
    void update(const RowOverlay::Row& row);
    void drop() { held_.reset(); }

    // Who closes the list: the program on purpose (a pairing, the refresh cycle, closing the
    // window), or a reconnect inside the server check, which asks nobody.
    struct Close {
        bool byReconnect = false;
        bool sessionAnswers = true; // a reconnect: the old session still answers, outside a transaction
        bool askAgain = false;      // on purpose: the close would lose a row kept earlier
        bool canAsk = true;         // on purpose: someone is there to answer
    };
    enum class Step { Write, HoldApart, Ask, Raise };
    // What a close does with the list's unsaved or held row: first, and after a failed write.
    class Plan {
    public:
        Step first() const { return first_; }
        Step afterFailure(const Exception& failure) const;

    private:
        friend class HeldRow;
        Close close_;
        Step first_ = Step::Write;
        bool answeredForLoss_ = false; // the operator kept it for this very loss of the session
    };
    Plan plan(const Close& close) const;

    // The next write starts on a new session: the last attempt found the session gone.
    bool replacesSessionFirst() const { return held_ && held_->sessionLost; }
    // An insert went out and no answer came back: it may be stored, and is looked for first.
    bool looksForStoredFirst() const { return held_ && held_->isNew && held_->unanswered; }
    // An attempt to write it failed; sent: the insert or update itself had gone out.
    void attemptFailed(const Exception& failure, bool sent);

    // Writes values (row().toWrite) on the session's current session and lets the row go; the
    // values as stored come back. foundStored: an insert looked for first was there, and not
    // sent again. On failure the row stays held, its flags saying what the next attempt does.
    RowWriter::Values write(SqlSession& session, const RowWriter::Values& values, bool& foundStored,
                            SentStatement* sent);

private:
    struct Held {
        bool isNew = false;
        RowOverlay::Row row;
        Target target;
        bool kept = false;        // the operator chose to keep it for correction
        bool sessionLost = false; // the last attempt failed because the session was gone
        bool unanswered = false;  // an insert went out and no answer came back
    };
    std::optional<Held> held_;
};
