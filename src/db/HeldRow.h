#pragma once

#include "db/Errors.h"
#include "db/FieldDef.h"
#include "db/RowOverlay.h"
#include "db/RowWriter.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A changed or new row of a list that could not be written, held apart from the list so
// that it outlives a close of the list and a new session: it is written again later from
// these values, on whatever session the connection has by then.
struct HeldRow {
    bool isNew = false;
    RowOverlay::Row row; // as the list holds it
    QString table;
    std::vector<RowWriter::Source> sources;
    std::vector<FieldDef> fields;
    bool kept = false;        // the operator chose to keep it for correction
    bool sessionLost = false; // the last attempt failed because the session was gone
    bool unanswered = false;  // an insert went out and no answer came back: it may be stored

    // Writes values (row.toWrite) on the connection's current session; the values as stored come back.
    // An insert whose earlier attempt got no answer is looked for first and not sent again
    // when found (foundStored). On failure the flags say what the next attempt must do.
    // remember is told of the writer's statements, sent or failed.
    RowWriter::Values write(TZConnection& connection, const RowWriter::Values& values, bool& foundStored,
                            const std::function<void(const RowWriter&)>& remember);
};

// A failure that says the session is gone, not that the row is wrong.
bool isSessionLoss(const Exception& failure);
