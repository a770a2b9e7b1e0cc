#pragma once

#include "db/FieldDef.h"
#include "db/ResultSet.h"
#include "db/RowWriter.h"
#include "db/SqlParam.h"

#include <QString>
#include <optional>
#include <vector>

// The rows of a list: the result as the server sent it, seen through the rows changed or
// added here, and the one row being edited. Values travel as the bytes the server receives
// (Windows-1250 text); text the operator typed that cannot be written yet rides beside them.
class RowOverlay {
public:
    enum class Mode { None, Insert, Edit };
    struct Row {
        std::vector<SqlParam> values;
        std::vector<SqlParam> original;            // as stored; empty for a new row
        std::vector<std::optional<QString>> typed; // text kept as typed that cannot be written yet

        // The values to send: typed text encoded now (refused by the code page here), a
        // required field without a value refused before anything is sent.
        RowWriter::Values toWrite(const std::vector<FieldDef>& fields) const;
    };

    // A new result, nothing changed; columnOf maps each field to its result column.
    void reset(ResultSet result, std::vector<int> columnOf);
    void clear() { reset({}, {}); }
    const ResultSet& result() const { return result_; }
    int column(int field) const { return columnOf_[size_t(field)]; }
    int fieldCount() const { return int(columnOf_.size()); }
    // Where each field's result column comes from, as the server reported it.
    std::vector<RowWriter::Source> sources() const;

    int count() const { return ordered_ ? int(order_.size()) : result_.rows(); }
    SqlParam bytes(int row, int field) const;       // current value (typed text aside)
    SqlParam storedBytes(int row, int field) const; // as read from the database
    bool isNull(int row, int field) const;
    // Typed text first; a byte without a character shows as U+FFFD. nullopt: NULL.
    std::optional<QString> value(int row, int field) const;
    // The value as an integer: NULL and "" as 0; a text that is no integer raises.
    int integer(int row, int field) const;
    // The first position whose field holds value as integer() reads it (a text that is no
    // integer holds none); -1 when none does. Reads the result's bytes, nothing decoded.
    int findInteger(int field, long long value) const;

    // The edit buffer.
    Mode mode() const { return mode_; }
    int editRow() const { return editRow_; }
    void beginInsert(int pos); // a new, empty row at pos
    void beginEdit(int row);
    void store(int field, const SqlParam& value); // in the edited row; typed text there is dropped
    void keepTyped(int field, const QString& text);
    // The edited row holds a value it did not hold when stored (a new row: any value).
    bool editedRowDiffers() const;
    const Row& editedRow() { return own(editRow_); }
    // The edited row as written; browsing again. Returns its position.
    int finishEdit(const std::vector<SqlParam>& stored);
    // Takes the edit back: a new row goes, a changed one gets its stored values again.
    // Returns the row's position.
    int cancelEdit();
    void removeRow(int row);             // a browsed row deleted from the table, or taken out of its place
    void insertStored(int pos, Row row); // a stored row shown at pos
    // The stored row whose fields hold these values (field, value), taken out of its place to be
    // put back elsewhere by insertStored; not among the result's rows: a row of these values.
    Row takeStoredRow(const std::vector<std::pair<int, SqlParam>>& values);

private:
    // Where a position's values live: >= 0 a result row, < 0 own_[-r - 1].
    int ref(int row) const { return ordered_ ? order_[size_t(row)] : row; }
    void materialiseOrder();
    Row& own(int row); // the row's own copy, made on first change
    int findResultRow(const std::vector<std::pair<int, SqlParam>>& values) const; // -1: none

    ResultSet result_;
    std::vector<int> columnOf_;
    bool ordered_ = false; // false: the result's rows as they are
    std::vector<int> order_;
    std::vector<Row> own_;
    Mode mode_ = Mode::None;
    int editRow_ = -1;
};
