#pragma once

#include "db/Errors.h"
#include "db/FieldDef.h"
#include "db/RowWriter.h"

#include <QString>
#include <optional>
#include <vector>

// A changed or new row of a list that could not be written, held apart from the list so
// that it outlives a close of the list and a new session: it is written again later from
// these values, on whatever session the connection has by then.
struct HeldRow {
    bool isNew = false;
    RowWriter::Values values;                  // as the list holds them
    RowWriter::Values original;                // as stored; empty for a new row
    std::vector<std::optional<QString>> typed; // text kept as typed that cannot be written yet
    QString table;
    std::vector<RowWriter::Source> sources;
    std::vector<FieldDef> fields;
    bool kept = false;        // the operator chose to keep it for correction
    bool sessionLost = false; // the last attempt failed because the session was gone
    bool unanswered = false;  // an insert went out and no answer came back: it may be stored
};

// A failure that says the session is gone, not that the row is wrong.
bool isSessionLoss(const Exception& failure);
