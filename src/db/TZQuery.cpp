#include "db/TZQuery.h"

#include "db/DebugLog.h"
#include "db/Errors.h"
#include "db/ServerCheck.h"
#include "db/SqlText.h"
#include "db/TZConnection.h"
#include "db/UnreadableText.h"

#include <algorithm>

TZQuery::TZQuery(QObject* owner) : QObject(owner)
{
    Debug = false;
    PingServerBeforeOpen = true;
    PingServerTimeout = 30;
}

TZQuery::~TZQuery()
{
    if (connection_) connection_->unregisterQuery(this);
}

void TZQuery::setConnection(TZConnection* c)
{
    if (connection_ == c) return;
    Close();
    if (connection_) connection_->unregisterQuery(this);
    connection_ = c;
    if (c) c->registerQuery(this);
}

void TZQuery::connectionGone(TZConnection* c)
{
    if (connection_ == c) {
        Close();
        connection_ = nullptr;
    }
}

TZConnection& TZQuery::requireConnection() const
{
    if (!connection_) throw EDatabaseError(objectName() + QStringLiteral(": nincs megadva adatbázis-kapcsolat"));
    return *connection_;
}

void TZQuery::setLine(int index, const QString& text)
{
    if (index < 0 || index >= SQL.size()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    SQL[index] = text;
}

QString TZQuery::updateTable() const
{
    return sqltext::firstFromTable(statementText());
}

// ---- open and close -------------------------------------------------------

void TZQuery::DoBeforeOpen()
{
    if (BeforeOpen) BeforeOpen(*this);
    PingServerAndReconnect();
}

void TZQuery::open(const std::vector<std::pair<QString, SqlParam>>* topRow)
{
    if (Active()) return;
    TZConnection& c = requireConnection();
    DoBeforeOpen();
    // Without the server check (or after it) a closed connection is opened here.
    c.Connect();

    // The statement goes out exactly as the template holds it.
    std::vector<SqlParam> values;
    const QByteArray bytes = prepareStatement(values);
    ResultSet rs;
    try {
        rs = c.execute(bytes, values);
    } catch (const EZSQLException& e) {
        // The server cannot send a stored character in the code page: say which records hold one.
        if (auto named = UnreadableText::explain(c.address(), updateTable(), bytes, values, e)) throw *named;
        throw;
    }
    if (rs.columns() == 0)
        throw EDatabaseError(objectName() + QStringLiteral(": az utasítás nem ad vissza eredménytáblát"));
    emit aboutToReset();
    std::vector<int> columnOf;
    try {
        columnOf = fields_.bind(rs, objectName());
    } catch (...) {
        emit datasetReset();
        throw;
    }
    rows_.reset(std::move(rs), std::move(columnOf));
    // The row shown on top is held back from the list until the open's events have run.
    RowOverlay::Row top;
    if (topRow) {
        std::vector<std::pair<int, SqlParam>> wanted;
        for (const auto& [name, value] : *topRow)
            if (const int f = fields_.find(name); f >= 0) wanted.emplace_back(f, value);
        top = rows_.takeStoredRow(wanted);
    }
    current_ = rows_.count() > 0 ? 0 : -1;
    active_ = true;
    emit datasetReset();
    emit currentRowChanged(current_);

    if (AfterOpen) AfterOpen(*this);
    if (RecordCount() > 0 && AfterScroll) AfterScroll(*this);
    if (!topRow) return;

    emit rowAboutToBeInserted(0);
    rows_.insertStored(0, std::move(top));
    emit rowInserted(0);
    current_ = 0;
    emit currentRowChanged(0);
    if (AfterScroll) AfterScroll(*this);
}

QByteArray TZQuery::prepareStatement(std::vector<SqlParam>& values)
{
    last_ = {params_.bind(SQL, values), values};
    return last_.text;
}

void TZQuery::setFieldDefs(std::vector<FieldDef> defs)
{
    Close();
    fields_.setDefs(std::move(defs));
}

void TZQuery::Close() noexcept
{
    // A held row is not part of the list: it stays.
    if (!Active()) return;
    emit aboutToReset();
    rows_.clear();
    fields_.closed();
    current_ = -1;
    active_ = false;
    emit datasetReset();
}

void TZQuery::ExecSQL()
{
    TZConnection& c = requireConnection();
    Close();
    std::vector<SqlParam> values;
    const QByteArray bytes = prepareStatement(values);
    c.Connect();
    rowsAffected_ = c.execute(bytes, values).affectedRows();
}

// ---- rows and fields --------------------------------------------------------

TZQuery::State TZQuery::state() const
{
    if (!active_) return State::Inactive;
    switch (rows_.mode()) {
    case RowOverlay::Mode::Insert: return State::Insert;
    case RowOverlay::Mode::Edit: return State::Edit;
    case RowOverlay::Mode::None: break;
    }
    return State::Browse;
}

void TZQuery::setRecNo(int row)
{
    if (!Active() || row < 0 || row >= RecordCount() || row == current_) return;
    if (hasUnsavedRow()) {
        if (rows_.editedRowDiffers()) {
            Post();
            // Writing a held row may have replaced the session, which closes the list.
            if (!Active() || row >= RecordCount()) return;
        } else {
            // A row opened for a change and left as it was is dropped, not written.
            if (rows_.mode() == RowOverlay::Mode::Insert && rows_.editRow() < row) --row;
            Cancel();
        }
    }
    current_ = row;
    emit currentRowChanged(row);
    if (AfterScroll) AfterScroll(*this);
}

QString TZQuery::FieldAsString(const QString& name) const
{
    const int f = fields_.require(name, objectName());
    if (!Active() || current_ < 0) return {};
    return text(current_, f);
}

int TZQuery::FieldAsInteger(const QString& name) const
{
    const int f = fields_.require(name, objectName());
    return Active() && current_ >= 0 ? integer(current_, f) : 0;
}

std::optional<QByteArray> TZQuery::FieldAsBytes(const QString& name) const
{
    const int f = fields_.require(name, objectName());
    if (!Active() || current_ < 0) return std::nullopt;
    return rows_.bytes(current_, f);
}

// ---- editing ----------------------------------------------------------------

void TZQuery::Insert()
{
    if (!Active())
        throw EDatabaseError(objectName() + QStringLiteral(": ez a művelet lezárt lekérdezésen nem végezhető el"));
    if (hasUnsavedRow()) {
        if (rows_.editedRowDiffers())
            Post();
        else
            Cancel();
    }
    const int pos = std::max(current_, 0);
    emit rowAboutToBeInserted(pos);
    rows_.beginInsert(pos);
    emit rowInserted(pos);
    current_ = pos;
    emit currentRowChanged(pos);
    // The new row is the current row now.
    if (AfterScroll) AfterScroll(*this);
}

void TZQuery::Edit()
{
    if (!Active() || current_ < 0) throw EDatabaseError(objectName() + QStringLiteral(": nincs módosítható sor"));
    if (hasUnsavedRow()) return;
    rows_.beginEdit(current_);
}

int TZQuery::editableField(const QString& name)
{
    const int f = fields_.require(name, objectName());
    if (state() == State::Browse) Edit();
    if (!hasUnsavedRow())
        throw EDatabaseError(objectName() +
                             QStringLiteral(": a lekérdezésben nincs szerkesztés alatt álló vagy új sor"));
    return f;
}

void TZQuery::SetField(const QString& name, const QVariant& v)
{
    const int f = editableField(name);
    storeField(f, QueryFields::fromVariant(fields_.at(f), v));
}

void TZQuery::SetFieldBytes(const QString& name, const std::optional<QByteArray>& value)
{
    const int f = editableField(name);
    storeField(f, QueryFields::fitted(fields_.at(f), value));
}

void TZQuery::storeField(int field, const SqlParam& value)
{
    rows_.store(field, value);
    emit rowChanged(rows_.editRow());
}

void TZQuery::setText(int row, int field, const QString& text)
{
    if (!Active() || row < 0 || row >= RecordCount() || field < 0 || field >= fieldCount()) return;
    if (row != current_) setRecNo(row);
    if (current_ != row) return;
    // Text given back as it is shown changes nothing, also where the stored bytes show as U+FFFD.
    if (!isNull(row, field) && text == this->text(row, field)) return;
    if (state() == State::Browse) Edit();
    // Text the field cannot take stays in the row as typed, so that it is not lost: writing the
    // row reports the refusal and the row stays in edit state until corrected or cancelled.
    if (const std::optional<SqlParam> value = QueryFields::fromTyped(fields_.at(field), text))
        rows_.store(field, *value);
    else
        rows_.keepTyped(field, text);
    emit rowChanged(rows_.editRow());
}

RowWriteBack::Target TZQuery::writeTarget()
{
    return {requireConnection(), &last_};
}

QString TZQuery::tableToChange() const
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw EDatabaseError(objectName() + QStringLiteral(": nem ismert, melyik táblát kell módosítani"));
    return table;
}

void TZQuery::Post()
{
    if (hasHeldRow()) return writeHeldRow();
    if (!hasUnsavedRow()) return;
    const RowWriteBack::Target to = writeTarget();
    emit rowChanged(writeBack_.writeEdited(to, tableToChange(), connection_->inGuardedWork()));
}

void TZQuery::Cancel() noexcept
{
    // The operator takes back a row held for writing: it is dropped.
    const bool dropsHeld = hasHeldRow() && hasUnsavedRow();
    if (rows_.mode() == RowOverlay::Mode::Insert) {
        emit rowAboutToBeRemoved(rows_.editRow());
        const int row = rows_.cancelEdit();
        emit rowRemoved(row);
        current_ = std::min(row, RecordCount() - 1);
        emit currentRowChanged(current_);
    } else if (rows_.mode() == RowOverlay::Mode::Edit) {
        emit rowChanged(rows_.cancelEdit());
    }
    if (dropsHeld && writeBack_.dropHeld()) emit heldRowSettled(false);
}

void TZQuery::CheckBrowseMode(bool askAgain)
{
    settle({false, true, askAgain, bool(KeepUnsavedRow)});
}

void TZQuery::keepUnsavedRowApart(bool writeFirst)
{
    settle({true, writeFirst, false, false});
}

void TZQuery::settle(const HeldRow::Close& close)
{
    if (!hasHeldRow()) {
        if (!hasUnsavedRow()) return;
        if (!rows_.editedRowDiffers()) return Cancel();
    }
    const HeldRow::Plan plan = writeBack_.held().plan(close);
    if (plan.first() == HeldRow::Step::HoldApart)
        return writeBack_.hold(updateTable(), true, HeldRow::Reason::SetAside);
    try {
        Post();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        const HeldRow::Step step = plan.afterFailure(e);
        if (step == HeldRow::Step::Raise) throw;
        if (step == HeldRow::Step::HoldApart)
            return writeBack_.hold(updateTable(), isSessionLoss(e), HeldRow::Reason::SetAside);
        if (!KeepUnsavedRow(*this, e)) {
            // Dropped: the row goes from the list, and a held one with it.
            if (hasUnsavedRow()) Cancel();
            if (writeBack_.dropHeld()) emit heldRowSettled(false);
            return;
        }
        writeBack_.hold(updateTable(), isSessionLoss(e), HeldRow::Reason::KeptByOperator);
        throw EAbort();
    }
}

void TZQuery::writeHeldRow()
{
    const RowWriter::Values values = writeBack_.heldValues();
    // A session lost on the last attempt is replaced first, by the server check and its
    // reconnect cycle; the reconnect closes this list too, the row stays held.
    if (writeBack_.held().replacesSessionFirst()) PingServerAndReconnect();
    const RowWriteBack::Target to = writeTarget();
    requireConnection().Connect();
    const RowWriteBack::HeldWritten done = writeBack_.writeHeld(to, values);
    if (done.row >= 0) emit rowChanged(done.row);
    if (done.foundStored) emit heldRowFoundStored();
    emit heldRowSettled(true);
}

void TZQuery::DeleteCurrent()
{
    if (!Active() || current_ < 0) throw EDatabaseError(objectName() + QStringLiteral(": nincs törölhető sor"));
    if (rows_.mode() == RowOverlay::Mode::Insert) return Cancel();
    if (rows_.mode() == RowOverlay::Mode::Edit) Cancel();
    const int row = current_;
    writeBack_.remove(writeTarget(), tableToChange(), row);
    emit rowAboutToBeRemoved(row);
    rows_.removeRow(row);
    emit rowRemoved(row);
    current_ = std::min(row, RecordCount() - 1);
    emit currentRowChanged(current_);
    if (current_ >= 0 && AfterScroll) AfterScroll(*this);
}

// ---- server check -------------------------------------------------------------

void TZQuery::WriteDebugLog(const QString& message)
{
    DebugLog::WriteDebugLog(connection_ ? connection_->objectName() : QString(), objectName(),
                            QStringLiteral("TZQuery"), message);
}

void TZQuery::PingServerAndReconnect()
{
    if (!PingServerBeforeOpen) return;
    ServerCheck::run(requireConnection(), {PingServerTimeout, pingThresholdMs_},
                     [this](const QString& message) { WriteDebugLog(message); });
}
