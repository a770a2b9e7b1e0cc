#include "db/HeldRow.h"

#include "db/SqlSession.h"

bool isSessionLoss(const Exception& failure)
{
    if (dynamic_cast<const EPingServerError*>(&failure)) return true;
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    // SQLSTATE class 08 covers connection exceptions, such as 08006; an empty state does not
    // match.
    return sql && sql->sqlState().startsWith(QLatin1String("08"));
}

bool HeldRow::holdsAfterWrite(const Exception& failure, bool inTransaction)
{
    // A row written inside a transaction goes with the transaction instead.
    return isSessionLoss(failure) && !inTransaction;
}

void HeldRow::hold(const RowOverlay::Row& row, bool isNew, const Target& target, bool sessionGone, Reason why)
{
    if (!held_) {
        held_.emplace();
        held_->isNew = isNew;
        held_->target = target;
    }
    held_->row = row;
    held_->kept = held_->kept || why == Reason::KeptByOperator;
    held_->sessionLost = sessionGone;
    if (why == Reason::WriteLost) held_->unanswered = held_->isNew;
}

void HeldRow::update(const RowOverlay::Row& row)
{
    if (held_) held_->row = row;
}

HeldRow::Plan HeldRow::plan(const Close& close) const
{
    Plan p;
    p.close_ = close;
    // A reconnect writes the row only while the old session still answers, and not a held row
    // whose session went: that would need a reconnect of its own first.
    if (close.byReconnect && (!close.sessionAnswers || replacesSessionFirst())) p.first_ = Step::HoldApart;
    p.answeredForLoss_ = held_ && held_->kept && held_->sessionLost && !close.askAgain;
    return p;
}

HeldRow::Step HeldRow::Plan::afterFailure(const Exception& failure) const
{
    if (close_.byReconnect) return Step::HoldApart;
    if (!close_.canAsk) return Step::Raise;
    // Still out of reach: the failure is said, the question is not asked again.
    if (answeredForLoss_ && isSessionLoss(failure)) return Step::Raise;
    return Step::Ask;
}

void HeldRow::attemptFailed(const Exception& failure, bool sent)
{
    if (!held_) return;
    held_->sessionLost = isSessionLoss(failure);
    if (sent && held_->isNew) held_->unanswered = held_->sessionLost;
}

RowWriter::Values HeldRow::write(SqlSession& session, const RowWriter::Values& values, bool& foundStored,
                                 SentStatement* sent)
{
    foundStored = false;
    bool sending = false;
    RowWriter::Values stored;
    try {
        RowWriter writer(session, held_->target.table, held_->target.sources, sent);
        // An insert that went out without an answer may have arrived: not sent twice.
        if (looksForStoredFirst()) {
            if (std::optional<RowWriter::Values> found = writer.find(values)) {
                stored = *found;
                foundStored = true;
            }
        }
        if (!foundStored) {
            sending = true;
            stored = held_->isNew ? writer.insert(values) : writer.update(held_->row.original, values);
        }
    } catch (const Exception& e) {
        attemptFailed(e, sending);
        throw;
    }
    held_.reset();
    return stored;
}
