#pragma once

#include "db/HeldRow.h"
#include "db/QueryFields.h"
#include "db/RowOverlay.h"
#include "db/RowWriter.h"
#include "db/SqlParam.h"

#include <QString>

class SqlSession;

// Writes a list's rows back to its table: the edited row when it is posted, a deleted row, and
// a row held apart (HeldRow) once a later session can take it. It works on the list's rows and
// fields; the session and the record of the statements sent come with each call, and what
// changed in the list comes back, for the list to announce.
class RowWriteBack {
public:
    RowWriteBack(RowOverlay& rows, const QueryFields& fields) : rows_(rows), fields_(fields) {}

    // The session the rows are written on, and where every statement sent is recorded.
    struct Target {
        SqlSession& session;
        SentStatement* sent = nullptr;
    };

    const HeldRow& held() const { return held_; }

    // The edited row written to table; returns its position, shown as stored now. When the
    // session went away under the write (outside a transaction, whose work goes with it), the
    // row is held: the next attempt starts on a new session and looks for an insert first.
    int writeEdited(const Target& to, const QString& table, bool inTransaction);
    // A browsed row deleted from table, found by the values it was read with.
    void remove(const Target& to, const QString& table, int row);

    // The edited row (or, held already, its newer values) held apart from the list.
    void hold(const QString& table, bool sessionGone, HeldRow::Reason why);
    // The held row's values to send, corrected in the list where it is still shown; refused
    // here (the code page, a required field) before anything is sent.
    RowWriter::Values heldValues();
    struct HeldWritten {
        int row = -1;             // the list's row shown as stored now; -1: the list does not show it
        bool foundStored = false; // an insert that had gone out unanswered was there: not sent again
    };
    HeldWritten writeHeld(const Target& to, const RowWriter::Values& values);
    // The operator took the held row back; false when none was held.
    bool dropHeld();

private:
    RowOverlay& rows_;
    const QueryFields& fields_;
    HeldRow held_;
};
