#include "db/RowWriteBack.h"

#include "db/SqlSession.h"

int RowWriteBack::writeEdited(const Target& to, const QString& table, bool inTransaction)
{
    const bool isNew = rows_.mode() == RowOverlay::Mode::Insert;
    try {
        const RowOverlay::Row& r = rows_.editedRow();
        // Text kept as typed is refused now, by the code page or by the server.
        const RowWriter::Values values = r.toWrite(fields_.all());
        RowWriter writer(to.session, table, rows_.sources(), to.sent);
        return rows_.finishEdit(isNew ? writer.insert(values) : writer.update(r.original, values));
    } catch (const Exception& e) {
        if (HeldRow::holdsAfterWrite(e, inTransaction)) hold(table, true, HeldRow::Reason::WriteLost);
        throw;
    }
}

void RowWriteBack::remove(const Target& to, const QString& table, int row)
{
    RowWriter::Values original;
    for (int f = 0; f < rows_.fieldCount(); ++f) original.push_back(rows_.storedBytes(row, f));
    RowWriter(to.session, table, rows_.sources(), to.sent).remove(original);
}

void RowWriteBack::hold(const QString& table, bool sessionGone, HeldRow::Reason why)
{
    const bool shown = rows_.mode() != RowOverlay::Mode::None;
    // A row held already and no longer shown keeps its values.
    if (!shown && !held_.isHeld()) return;
    const RowOverlay::Row row = shown ? rows_.editedRow() : held_.row();
    const bool isNew = shown ? rows_.mode() == RowOverlay::Mode::Insert : held_.isNew();
    held_.hold(row, isNew, {table, rows_.sources(), fields_.all()}, sessionGone, why);
}

RowWriter::Values RowWriteBack::heldValues()
{
    // While the list still shows the row, the operator may have corrected it there.
    if (rows_.mode() != RowOverlay::Mode::None) held_.update(rows_.editedRow());
    return held_.row().toWrite(held_.target().fields);
}

RowWriteBack::HeldWritten RowWriteBack::writeHeld(const Target& to, const RowWriter::Values& values)
{
    HeldWritten done;
    const RowWriter::Values stored = held_.write(to.session, values, done.foundStored, to.sent);
    // The list still shows it: now as stored.
    if (rows_.mode() != RowOverlay::Mode::None) done.row = rows_.finishEdit(stored);
    return done;
}

bool RowWriteBack::dropHeld()
{
    if (!held_.isHeld()) return false;
    held_.drop();
    return true;
}
