#pragma once

#include "db/Errors.h"
#include "db/FieldDef.h"
#include "db/HeldRow.h"
#include "db/QueryFields.h"
#include "db/QueryParams.h"
#include "db/ResultSet.h"
#include "db/RowOverlay.h"
#include "db/RowWriteBack.h"
#include "db/RowWriter.h"
#include "db/SqlParam.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "db/TZConnection.h"

// A query dataset: a template of SQL lines, bound parameters, the whole result
// kept as the server sent it, a current row, and the open/close events. Before
// every open it checks that the server still answers and reconnects if not.
class TZQuery : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Event = std::function<void(TZQuery&)>;

    explicit TZQuery(QObject* owner = nullptr);
    ~TZQuery() override;

    // Server check settings.
    bool Debug = false;
    bool PingServerBeforeOpen = true;
    qint32 PingServerTimeout = 30; // seconds

    TZConnection* Connection() const { return connection_; }
    void setConnection(TZConnection* c);

    // Template: one line per entry; the statement is every line followed by a line break.
    QStringList SQL;
    void setLine(int index, const QString& text); // "List index out of bounds (%d)"
    QString statementText() const { return QueryParams::text(SQL); }
    // Named parameters are written ":name" in the template and always bound, never pasted.
    void setParam(const QString& name, const QString& value) { params_.set(name, value); }
    // The statement exactly as last sent to the server, with its parameter values.
    const QByteArray& lastStatement() const { return last_.text; }
    const std::vector<SqlParam>& lastParams() const { return last_.params; }

    // Fixed field definitions: bound by name to the result's columns at every open (an open
    // fails when one is missing) and readable, as empty values, while the query is closed.
    // Without them the fields are made from the result and exist only while it is open.
    void setFieldDefs(std::vector<FieldDef> defs);
    bool hasFixedFields() const { return fields_.hasFixed(); }

    Event BeforeOpen;
    Event AfterOpen;
    Event AfterScroll;

    void Open() { open(nullptr); }
    // Opens and shows the stored row that holds these field values first, as a row written
    // here is shown: after the open's own events (AfterOpen counts the rows without it), the
    // row is taken out of its place and put on top as the current row. A row the statement
    // does not return (its filter leaves it out) is shown on top all the same.
    void OpenWithRowOnTop(const std::vector<std::pair<QString, SqlParam>>& row) { open(&row); }
    void Close() noexcept;
    bool Active() const { return active_; }
    State state() const;
    // Runs the template as one statement without a result set.
    void ExecSQL();
    long long RowsAffected() const { return rowsAffected_; }

    // Rows and the current row.
    int RecordCount() const { return Active() ? rows_.count() : 0; }
    int RecNo() const { return current_; } // -1: no current row
    void setRecNo(int row);                // leaves an edited row by posting it; one left unchanged is dropped
    bool IsEmpty() const { return RecordCount() == 0; }

    // Fields.
    int fieldCount() const { return fields_.count(); }
    const FieldDef& field(int i) const { return fields_.at(i); }
    int fieldIndex(const QString& name) const { return fields_.find(name); }                    // -1 when unknown
    int requireField(const QString& name) const { return fields_.require(name, objectName()); } // raises when unknown
    QString FieldAsString(const QString& name) const;
    int FieldAsInteger(const QString& name) const;
    // The current row's value as the server sent it, for copying it on unchanged; nullopt is NULL.
    std::optional<QByteArray> FieldAsBytes(const QString& name) const;
    bool isNull(int row, int field) const { return rows_.isNull(row, field); }
    // NULL reads as ""; a byte without a character shows as U+FFFD, the value stays as stored.
    QString text(int row, int field) const { return rows_.value(row, field).value_or(QString()); }
    // Any row's value as an integer: NULL and "" as 0; a text that is no integer raises.
    int integer(int row, int field) const { return rows_.integer(row, field); }
    // The first row whose field holds value as integer() reads it; -1 when none does. Quick
    // on a long list: nothing is decoded.
    int findInteger(int field, long long value) const { return Active() ? rows_.findInteger(field, value) : -1; }
    // Any row's value as the server sent it; nullopt is NULL.
    SqlParam bytes(int row, int field) const { return rows_.bytes(row, field); }

    // Editing: a changed or new row is written by Post, or when the current row moves.
    void Insert(); // new row before the current one
    void Edit();
    void SetField(const QString& name, const QVariant& value);
    // Sets a value read from the database as it was read: nothing is converted or refused.
    void SetFieldBytes(const QString& name, const std::optional<QByteArray>& bytes);
    // Grid editing; "" on an integer is NULL. Text the field cannot take (not a number,
    // a character outside the code page) is kept as typed and refused when the row is written.
    void setText(int row, int field, const QString& text);
    void Post();
    void Cancel() noexcept;
    // Before a close that the program starts on purpose (a pairing, the refresh cycle, closing
    // the window): a changed or added row is written, one left unchanged is dropped. When the
    // row cannot be written, KeepUnsavedRow decides: true keeps it for correction and the close
    // is refused with EAbort; false drops it. Without that event the failure goes on to the
    // caller and the row stays.
    // A kept row is held apart from the list (hasHeldRow): it outlives the list's close and a
    // reconnect. While the session it lost stays gone, the operator is not asked again (the
    // failure is raised instead), unless askAgain is set (closing the window, which would lose it).
    void CheckBrowseMode(bool askAgain = false);
    std::function<bool(TZQuery&, const Exception& failure)> KeepUnsavedRow;
    bool hasUnsavedRow() const { return rows_.mode() != RowOverlay::Mode::None; }
    // A row that could not be written and waits to be: kept for correction, written on a
    // session that went away in the middle, or set apart by a reconnect that closed the list
    // (see HeldRow). The next Post or CheckBrowseMode writes it,
    // replacing a lost session first through the server check; Cancel drops it.
    bool hasHeldRow() const { return writeBack_.held().isHeld(); }
    void DeleteCurrent(); // at once; refused when the row changed meanwhile

    // Server check, with the three settings above; its steps go to the debug log.
    void PingServerAndReconnect();
    void WriteDebugLog(const QString& message);
    static void setPingThresholdMs(int ms) { pingThresholdMs_ = ms; } // 20000 unless a test says otherwise
    static int pingThresholdMs() { return pingThresholdMs_; }

    size_t resultMemorySize() const { return rows_.result().memorySize(); }

signals:
    void aboutToReset();
    void datasetReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    // A held row was written (true) or dropped (false).
    void heldRowSettled(bool written);
    // A held insert whose earlier attempt got no answer was found stored, and not sent again.
    void heldRowFoundStored();

protected:
    // First the BeforeOpen event, then the server check.
    virtual void DoBeforeOpen();

private:
    friend class TZConnection;
    void connectionGone(TZConnection* c);
    // A reconnect is about to close the list: its unsaved row is written first when writeFirst
    // (the session still answers, outside a transaction), and otherwise, or when that fails,
    // held apart without a question.
    void keepUnsavedRowApart(bool writeFirst);

    TZConnection& requireConnection() const;
    void open(const std::vector<std::pair<QString, SqlParam>>* topRow);
    // The template as sent, with its bound values; both are kept as the last statement.
    // Raises EEncodingError before anything is sent.
    QByteArray prepareStatement(std::vector<SqlParam>& values);
    QString updateTable() const;
    QString tableToChange() const; // raises when the statement names none
    RowWriteBack::Target writeTarget();
    // The unsaved or held row at a close: written, held apart, or kept or dropped on the operator's word.
    void settle(const HeldRow::Close& close);
    void writeHeldRow();
    void storeField(int field, const SqlParam& value);
    // The field a value is set to; a browsed row goes into edit mode first.
    int editableField(const QString& name);

    QPointer<TZConnection> connection_;
    QueryParams params_;
    QueryFields fields_;
    RowOverlay rows_;                        // the result, the rows changed or added here, the edited row
    RowWriteBack writeBack_{rows_, fields_}; // the rows written back, and the one held apart
    int current_ = -1;
    bool active_ = false;
    long long rowsAffected_ = 0;
    SentStatement last_;
    static inline int pingThresholdMs_ = 20000;
};
