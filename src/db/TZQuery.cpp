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

QString TZQuery::statementText() const
{
    return QueryParams::text(SQL);
}

void TZQuery::setParam(const QString& name, const QString& value)
{
    params_.set(name, value);
}

QString TZQuery::updateTable() const
{
    return sqltext::firstFromTable(statementText());
}

void TZQuery::setPingThresholdMs(int ms)
{
    ServerCheck::setPingThresholdMs(ms);
}
int TZQuery::pingThresholdMs()
{
    return ServerCheck::pingThresholdMs();
}

// ---- open and close -------------------------------------------------------

void TZQuery::DoBeforeOpen()
{
    if (BeforeOpen) BeforeOpen(*this);
    PingServerAndReconnect();
}

void TZQuery::Open()
{
    open(nullptr);
}

void TZQuery::OpenWithRowOnTop(const std::vector<std::pair<QString, SqlParam>>& row)
{
    open(&row);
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
        if (auto named = UnreadableText::explain(c, updateTable(), bytes, values, e)) throw *named;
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
    const QByteArray bytes = params_.bind(SQL, values);
    lastStatement_ = bytes;
    lastParams_ = values;
    return bytes;
}

void TZQuery::setFieldDefs(std::vector<FieldDef> defs)
{
    Close();
    fields_.setDefs(std::move(defs));
}

std::vector<RowWriter::Source> TZQuery::columnSources() const
{
    std::vector<RowWriter::Source> sources;
    for (int f = 0; f < rows_.fieldCount(); ++f)
        sources.push_back(
            {rows_.result().columnTable(rows_.column(f)), rows_.result().columnTableColumn(rows_.column(f))});
    return sources;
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

int TZQuery::RecordCount() const
{
    if (!Active()) return 0;
    return rows_.count();
}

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

int TZQuery::fieldIndex(const QString& name) const
{
    return fields_.find(name);
}

bool TZQuery::isNull(int row, int field) const
{
    return rows_.isNull(row, field);
}

QString TZQuery::text(int row, int field) const
{
    // A byte without a character shows as U+FFFD; the value itself stays as stored.
    return rows_.value(row, field).value_or(QString());
}

QString TZQuery::FieldAsString(const QString& name) const
{
    const int f = fields_.require(name, objectName());
    if (!Active() || current_ < 0) return {};
    return text(current_, f);
}

int TZQuery::FieldAsInteger(const QString& name) const
{
    const QString t = FieldAsString(name).trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("A(z) '%1' nem érvényes egész szám").arg(t));
    return v;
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
    const FieldDef& def = fields_.at(field);
    // Text given back as it is shown changes nothing, also where the stored bytes show as U+FFFD.
    if (!isNull(row, field) && text == this->text(row, field)) return;
    const bool empty = text.isEmpty() && def.kind == FieldKind::Integer;
    if (empty) {
        SetField(def.name, QVariant());
        return;
    }
    if (state() == State::Browse) Edit();
    try {
        SetField(def.name, QVariant(text));
    } catch (const EDatabaseError&) {
        keepTypedText(field, text);
    } catch (const EEncodingError&) {
        keepTypedText(field, text);
    }
}

void TZQuery::keepTypedText(int field, const QString& text)
{
    // The operator's text stays in the row as typed, so that it is not lost: writing the
    // row reports the refusal and the row stays in edit state until corrected or cancelled.
    rows_.keepTyped(field, text);
    emit rowChanged(rows_.editRow());
}

RowWriter TZQuery::rowWriter()
{
    TZConnection& c = requireConnection();
    const QString table = updateTable();
    if (table.isEmpty())
        throw EDatabaseError(objectName() + QStringLiteral(": nem ismert, melyik táblát kell módosítani"));
    return RowWriter(c, table, columnSources());
}

void TZQuery::remember(const RowWriter& writer)
{
    lastStatement_ = writer.lastStatement();
    lastParams_ = writer.lastParams();
}

void TZQuery::writeEditedRow(bool isNew)
{
    const RowOverlay::Row& r = rows_.editedRow();
    // Text kept as typed is refused now, by the code page or by the server.
    const RowWriter::Values values = r.toWrite(fields_.all());
    RowWriter writer = rowWriter();
    RowWriter::Values stored;
    try {
        stored = isNew ? writer.insert(values) : writer.update(r.original, values);
    } catch (...) {
        remember(writer);
        throw;
    }
    remember(writer);
    const int row = rows_.finishEdit(stored);
    emit rowChanged(row);
}

void TZQuery::Post()
{
    if (held_) {
        writeHeldRow();
        return;
    }
    if (!hasUnsavedRow()) return;
    const bool isNew = rows_.mode() == RowOverlay::Mode::Insert;
    try {
        writeEditedRow(isNew);
    } catch (const Exception& e) {
        // The session went away under the write: the row is held, the next attempt starts
        // on a new session, and an insert that may have arrived is looked for first. A row
        // written inside a transaction goes with the transaction instead.
        if (isSessionLoss(e) && !(connection_ && connection_->inGuardedWork())) {
            holdRow(e, false);
            held_->unanswered = isNew;
        }
        throw;
    }
}

void TZQuery::Cancel() noexcept
{
    // The operator takes back a row held for writing: it is dropped.
    const bool dropsHeld = held_ && hasUnsavedRow();
    if (rows_.mode() == RowOverlay::Mode::Insert) {
        emit rowAboutToBeRemoved(rows_.editRow());
        const int row = rows_.cancelEdit();
        emit rowRemoved(row);
        current_ = std::min(row, RecordCount() - 1);
        emit currentRowChanged(current_);
    } else if (rows_.mode() == RowOverlay::Mode::Edit) {
        emit rowChanged(rows_.cancelEdit());
    }
    if (dropsHeld) {
        held_.reset();
        emit heldRowSettled(false);
    }
}

void TZQuery::CheckBrowseMode(bool askAgain)
{
    settleUnsavedRow(nullptr, askAgain);
}

void TZQuery::CheckBrowseMode(const EZSQLException& cannotWrite)
{
    settleUnsavedRow(&cannotWrite, false);
}

void TZQuery::settleUnsavedRow(const EZSQLException* cannotWrite, bool askAgain)
{
    if (!held_) {
        if (!hasUnsavedRow()) return;
        if (!rows_.editedRowDiffers()) {
            Cancel();
            return;
        }
    }
    // The operator kept the row while the session was gone and has answered for that.
    const bool answeredForLoss = held_ && held_->kept && held_->sessionLost && !askAgain;
    if (cannotWrite) {
        // It waits outside the list for the next session.
        if (answeredForLoss) return;
        if (!KeepUnsavedRow) throw EZSQLException(*cannotWrite);
        keepOrDrop(*cannotWrite);
        return;
    }
    try {
        Post();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        if (!KeepUnsavedRow) throw;
        // Still out of reach: the failure is said, the question is not asked again.
        if (answeredForLoss && isSessionLoss(e)) throw;
        keepOrDrop(e);
    }
}

void TZQuery::keepOrDrop(const Exception& failure)
{
    if (KeepUnsavedRow(*this, failure)) {
        holdRow(failure, true);
        throw EAbort();
    }
    dropUnsavedRow();
}

void TZQuery::dropUnsavedRow() noexcept
{
    if (hasUnsavedRow()) Cancel();
    if (held_) {
        held_.reset();
        emit heldRowSettled(false);
    }
}

void TZQuery::holdRow(const Exception& failure, bool kept)
{
    if (!held_) {
        if (!hasUnsavedRow()) return;
        HeldRow h;
        h.isNew = rows_.mode() == RowOverlay::Mode::Insert;
        h.table = updateTable();
        h.sources = columnSources();
        h.fields = fields_.all();
        held_ = std::move(h);
    }
    syncHeldRow();
    held_->kept = held_->kept || kept;
    held_->sessionLost = isSessionLoss(failure);
}

void TZQuery::syncHeldRow()
{
    // While the list still shows the row, the operator may have corrected it there.
    if (!held_ || !hasUnsavedRow()) return;
    held_->row = rows_.editedRow();
}

void TZQuery::writeHeldRow()
{
    syncHeldRow();
    HeldRow& h = *held_;
    const RowWriter::Values values = h.row.toWrite(h.fields);
    // A session lost on the last attempt is replaced first, by the server check and its
    // reconnect cycle; the reconnect closes this list too, the row stays held.
    if (h.sessionLost) PingServerAndReconnect();
    TZConnection& c = requireConnection();
    c.Connect();
    bool foundStored = false;
    const RowWriter::Values stored = h.write(c, values, foundStored, [this](const RowWriter& w) { remember(w); });
    held_.reset();
    // The list still shows it: now as stored.
    if (hasUnsavedRow()) emit rowChanged(rows_.finishEdit(stored));
    if (foundStored) emit heldRowFoundStored();
    emit heldRowSettled(true);
}

void TZQuery::DeleteCurrent()
{
    if (!Active() || current_ < 0) throw EDatabaseError(objectName() + QStringLiteral(": nincs törölhető sor"));
    if (rows_.mode() == RowOverlay::Mode::Insert) {
        Cancel();
        return;
    }
    if (rows_.mode() == RowOverlay::Mode::Edit) Cancel();
    const int row = current_;
    RowWriter::Values original;
    for (int f = 0; f < fieldCount(); ++f) original.push_back(rows_.storedBytes(row, f));
    RowWriter writer = rowWriter();
    try {
        writer.remove(original);
    } catch (...) {
        remember(writer);
        throw;
    }
    remember(writer);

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
    ServerCheck::run(*this);
}
