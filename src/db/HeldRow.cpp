/*
 * Writes a held row through a fresh RowWriter and records in the row's flags what a failure means
 * for the next attempt; the exception itself still reaches the caller.
 */
#include "db/HeldRow.h"

bool isSessionLoss(const Exception& failure)
{
    if (dynamic_cast<const EPingServerError*>(&failure)) return true;
    const auto* sql = dynamic_cast<const EZSQLException*>(&failure);
    // SQLSTATE class 08 covers connection exceptions, such as 08006; an empty state does not
    // match.
    return sql && sql->sqlState().startsWith(QLatin1String("08"));
}

RowWriter::Values HeldRow::write(TZConnection& connection, const RowWriter::Values& values, bool& foundStored,
                                 const std::function<void(const RowWriter&)>& remember)
{
    std::optional<RowWriter> writer;
    RowWriter::Values stored;
    foundStored = false;
    bool sending = false;
    try {
        writer.emplace(connection, table, sources);
        // An insert that went out without an answer may have arrived: not sent twice.
        if (isNew && unanswered) {
            if (std::optional<RowWriter::Values> found = writer->find(values)) {
                stored = *found;
                foundStored = true;
            }
        }
        if (!foundStored) {
            unanswered = false;
            sending = true;
            stored = isNew ? writer->insert(values) : writer->update(row.original, values);
        }
    } catch (const Exception& e) {
        if (writer) remember(*writer);
        sessionLost = isSessionLoss(e);
        // Set only once the insert was under way. A loss during find() leaves the earlier true in
        // place, so the next attempt looks again.
        if (sessionLost && sending && isNew) unanswered = true;
        throw;
    }
    remember(*writer);
    return stored;
}
