#include "db/TZQuery.h"

#include "db/DebugLog.h"
#include "db/Errors.h"
#include "db/ServerCheck.h"
#include "db/SqlText.h"
#include "db/TZConnection.h"
#include "db/UnreadableText.h"
#include "db/Win1250.h"

#include <algorithm>

namespace {

bool isIntegerType(unsigned oid)
{
    return oid == 20 || oid == 21 || oid == 23;
}

std::optional<QString> decodeValue(const SqlParam& v)
{
    if (!v) return std::nullopt;
    return win1250::decodeLossy(v->constData(), v->size());
}

QString notFound(const QString& query, const QString& field)
{
    return QStringLiteral("%1: Field '%2' not found").arg(query, field);
}

} // namespace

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
    if (!connection_) throw EDatabaseError(objectName() + QStringLiteral(": Database connection is not set"));
    return *connection_;
}

void TZQuery::setLine(int index, const QString& text)
{
    if (index < 0 || index >= SQL.size()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    SQL[index] = text;
}

QString TZQuery::statementText() const
{
    QString s;
    for (const QString& line : SQL) {
        s += line;
        s += u'\n';
    }
    return s;
}

void TZQuery::setParam(const QString& name, const QString& value)
{
    for (auto& [n, v] : params_)
        if (n == name) {
            v = value;
            return;
        }
    params_.emplace_back(name, value);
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

int TZQuery::findResultRow(const std::vector<std::pair<QString, SqlParam>>& values) const
{
    for (int r = 0; r < result_.rows(); ++r) {
        bool same = true;
        for (const auto& [name, value] : values) {
            const int f = findField(name);
            if (f < 0) continue;
            const int col = columnOf_[size_t(f)];
            const SqlParam stored = result_.valueIsNull(r, col)
                                        ? SqlParam()
                                        : SqlParam(QByteArray(result_.rawValue(r, col), result_.rawLength(r, col)));
            if (stored != value) {
                same = false;
                break;
            }
        }
        if (same) return r;
    }
    return -1;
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
    const QByteArray bytes = win1250::encode(bindStatement(values));
    lastStatement_ = bytes;
    lastParams_ = values;
    ResultSet rs;
    try {
        rs = c.execute(bytes, values);
    } catch (const EZSQLException& e) {
        if (e.sqlState() != QLatin1String("22P05")) throw;
        // The server cannot send a stored character in the code page: say which records hold one.
        const QStringList records = UnreadableText::find(c, updateTable(), bytes, values);
        if (records.isEmpty()) throw;
        throw EZSQLException(UnreadableText::message(updateTable(), records, e.message()), e.sqlState());
    }
    if (rs.columns() == 0)
        throw EDatabaseError(objectName() + QStringLiteral(": the statement returned no result set"));
    emit aboutToReset();
    result_ = std::move(rs);
    try {
        bindFields();
    } catch (...) {
        result_ = {};
        fields_ = fieldDefs_;
        columnOf_.clear();
        emit datasetReset();
        throw;
    }
    ordered_ = false;
    order_.clear();
    own_.clear();
    editRow_ = -1;
    // The row shown on top is held back from the list until the open's events have run.
    Row top;
    if (topRow) {
        top.values.resize(size_t(fieldCount()));
        const int found = findResultRow(*topRow);
        if (found >= 0) {
            for (int f = 0; f < fieldCount(); ++f) top.values[size_t(f)] = TZQuery::bytes(found, f);
            materialiseOrder();
            order_.erase(order_.begin() + found);
        } else {
            for (const auto& [name, value] : *topRow)
                if (const int f = findField(name); f >= 0) top.values[size_t(f)] = value;
        }
        top.original = top.values;
    }
    const int rows = ordered_ ? int(order_.size()) : result_.rows();
    current_ = rows > 0 ? 0 : -1;
    state_ = State::Browse;
    emit datasetReset();
    emit currentRowChanged(current_);

    if (AfterOpen) AfterOpen(*this);
    if (RecordCount() > 0 && AfterScroll) AfterScroll(*this);
    if (!topRow) return;

    materialiseOrder();
    own_.push_back(std::move(top));
    emit rowAboutToBeInserted(0);
    order_.insert(order_.begin(), -int(own_.size()));
    emit rowInserted(0);
    current_ = 0;
    emit currentRowChanged(0);
    if (AfterScroll) AfterScroll(*this);
}

QString TZQuery::bindStatement(std::vector<SqlParam>& values) const
{
    QString numbered;
    const auto names = sqltext::numberParameters(statementText(), numbered);
    values.clear();
    for (const QString& name : names) {
        auto it = std::find_if(params_.begin(), params_.end(), [&](const auto& p) { return p.first == name; });
        values.push_back(it == params_.end() ? std::nullopt : SqlParam(win1250::encode(it->second)));
    }
    return numbered;
}

void TZQuery::setFieldDefs(std::vector<FieldDef> defs)
{
    Close();
    fieldDefs_ = std::move(defs);
    fields_ = fieldDefs_;
    columnOf_.clear();
}

void TZQuery::bindFields()
{
    const int columns = result_.columns();
    fields_.clear();
    columnOf_.clear();
    if (!fieldDefs_.empty()) {
        for (const FieldDef& def : fieldDefs_) {
            int col = -1;
            for (int i = 0; i < columns; ++i)
                if (result_.columnName(i) == def.name) {
                    col = i;
                    break;
                }
            if (col < 0) throw EDatabaseError(notFound(objectName(), def.name));
            fields_.push_back(def);
            columnOf_.push_back(col);
        }
    } else {
        for (int i = 0; i < columns; ++i) {
            fields_.push_back(FieldDef{result_.columnName(i),
                                       isIntegerType(result_.columnType(i)) ? FieldKind::Integer : FieldKind::String});
            columnOf_.push_back(i);
        }
    }
}

void TZQuery::Close() noexcept
{
    // A held row is not part of the list: it stays.
    if (!Active()) return;
    emit aboutToReset();
    result_ = {};
    if (fieldDefs_.empty()) fields_.clear();
    columnOf_.clear();
    ordered_ = false;
    order_.clear();
    own_.clear();
    current_ = -1;
    editRow_ = -1;
    state_ = State::Inactive;
    emit datasetReset();
}

void TZQuery::ExecSQL()
{
    TZConnection& c = requireConnection();
    Close();
    std::vector<SqlParam> values;
    const QByteArray bytes = win1250::encode(bindStatement(values));
    c.Connect();
    lastStatement_ = bytes;
    lastParams_ = values;
    rowsAffected_ = c.execute(bytes, values).affectedRows();
}

// ---- rows and fields --------------------------------------------------------

int TZQuery::RecordCount() const
{
    if (!Active()) return 0;
    return ordered_ ? int(order_.size()) : result_.rows();
}

void TZQuery::setRecNo(int row)
{
    if (!Active() || row < 0 || row >= RecordCount() || row == current_) return;
    if (state_ == State::Insert || state_ == State::Edit) {
        if (editedRowDiffers()) {
            Post();
            // Writing a held row may have replaced the session, which closes the list.
            if (!Active() || row >= RecordCount()) return;
        } else {
            // A row opened for a change and left as it was is dropped, not written.
            if (state_ == State::Insert && editRow_ < row) --row;
            Cancel();
        }
    }
    current_ = row;
    emit currentRowChanged(row);
    if (AfterScroll) AfterScroll(*this);
}

int TZQuery::findField(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int TZQuery::fieldIndex(const QString& name) const
{
    return findField(name);
}

std::optional<QString> TZQuery::value(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) {
        const Row& own = own_[size_t(-r - 1)];
        if (!own.typed.empty() && own.typed[size_t(field)]) return own.typed[size_t(field)];
    }
    // A byte without a character shows as U+FFFD; the value itself stays as stored.
    return decodeValue(bytes(row, field));
}

bool TZQuery::isNull(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) return !value(row, field).has_value();
    return result_.valueIsNull(r, columnOf_[size_t(field)]);
}

QString TZQuery::text(int row, int field) const
{
    return value(row, field).value_or(QString());
}

QString TZQuery::FieldAsString(const QString& name) const
{
    const int f = findField(name);
    if (f < 0) throw EDatabaseError(notFound(objectName(), name));
    if (!Active() || current_ < 0) return {};
    return text(current_, f);
}

int TZQuery::FieldAsInteger(const QString& name) const
{
    const QString t = FieldAsString(name).trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    return v;
}

std::optional<QByteArray> TZQuery::FieldAsBytes(const QString& name) const
{
    const int f = findField(name);
    if (f < 0) throw EDatabaseError(notFound(objectName(), name));
    if (!Active() || current_ < 0) return std::nullopt;
    return bytes(current_, f);
}

// ---- editing ----------------------------------------------------------------

void TZQuery::materialiseOrder()
{
    if (ordered_) return;
    order_.resize(size_t(result_.rows()));
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    ordered_ = true;
}

SqlParam TZQuery::bytes(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) return own_[size_t(-r - 1)].values[size_t(field)];
    const int col = columnOf_[size_t(field)];
    if (result_.valueIsNull(r, col)) return std::nullopt;
    return QByteArray(result_.rawValue(r, col), result_.rawLength(r, col));
}

SqlParam TZQuery::storedBytes(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) {
        const Row& own = own_[size_t(-r - 1)];
        return own.original.empty() ? std::nullopt : own.original[size_t(field)];
    }
    return bytes(row, field);
}

TZQuery::Row& TZQuery::ownRow(int row)
{
    const int r = ref(row);
    if (r < 0) return own_[size_t(-r - 1)];
    materialiseOrder();
    Row copy;
    for (int f = 0; f < fieldCount(); ++f) copy.values.push_back(bytes(row, f));
    copy.original = copy.values;
    own_.push_back(std::move(copy));
    order_[size_t(row)] = -int(own_.size());
    return own_.back();
}

void TZQuery::Insert()
{
    if (!Active())
        throw EDatabaseError(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    if (state_ == State::Insert || state_ == State::Edit) {
        if (editedRowDiffers())
            Post();
        else
            Cancel();
    }
    materialiseOrder();
    const int pos = std::max(current_, 0);
    Row fresh;
    fresh.values.resize(size_t(fieldCount()));
    own_.push_back(std::move(fresh));
    emit rowAboutToBeInserted(pos);
    order_.insert(order_.begin() + pos, -int(own_.size()));
    emit rowInserted(pos);
    current_ = pos;
    editRow_ = pos;
    state_ = State::Insert;
    emit currentRowChanged(pos);
    // The new row is the current row now.
    if (AfterScroll) AfterScroll(*this);
}

void TZQuery::Edit()
{
    if (!Active() || current_ < 0) throw EDatabaseError(objectName() + QStringLiteral(": there is no row to change"));
    if (state_ != State::Browse) return;
    ownRow(current_);
    editRow_ = current_;
    state_ = State::Edit;
}

int TZQuery::editableField(const QString& name)
{
    const int f = findField(name);
    if (f < 0) throw EDatabaseError(notFound(objectName(), name));
    if (state_ == State::Browse) Edit();
    if (state_ != State::Insert && state_ != State::Edit)
        throw EDatabaseError(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    return f;
}

void TZQuery::SetField(const QString& name, const QVariant& v)
{
    const int f = editableField(name);
    const FieldDef& def = fields_[size_t(f)];
    SqlParam stored;
    if (!v.isNull()) {
        QString t = v.toString();
        if (def.kind == FieldKind::Integer) {
            bool ok = false;
            const qlonglong n = t.trimmed().toLongLong(&ok);
            if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(t));
            t = QString::number(n);
        }
        // Text the code page cannot hold is refused here, naming the character, before a
        // fixed size cuts it (one byte is one character).
        stored = win1250::encode(t);
        if (def.kind == FieldKind::String && def.size > 0 && stored->size() > def.size) stored->truncate(def.size);
    }
    storeField(f, stored);
}

void TZQuery::SetFieldBytes(const QString& name, const std::optional<QByteArray>& value)
{
    const int f = editableField(name);
    const FieldDef& def = fields_[size_t(f)];
    SqlParam stored = value;
    // One byte is one character in the code page.
    if (stored && def.kind == FieldKind::String && def.size > 0 && stored->size() > def.size)
        stored->truncate(def.size);
    storeField(f, stored);
}

void TZQuery::storeField(int field, const SqlParam& value)
{
    Row& row = ownRow(editRow_);
    row.values[size_t(field)] = value;
    if (!row.typed.empty()) row.typed[size_t(field)].reset();
    emit rowChanged(editRow_);
}

void TZQuery::setText(int row, int field, const QString& text)
{
    if (!Active() || row < 0 || row >= RecordCount() || field < 0 || field >= fieldCount()) return;
    if (row != current_) setRecNo(row);
    if (current_ != row) return;
    const FieldDef& def = fields_[size_t(field)];
    // Text given back as it is shown changes nothing, also where the stored bytes show as U+FFFD.
    if (!isNull(row, field) && text == this->text(row, field)) return;
    const bool empty = text.isEmpty() && def.kind == FieldKind::Integer;
    if (empty) {
        SetField(def.name, QVariant());
        return;
    }
    if (state_ == State::Browse) Edit();
    try {
        SetField(def.name, QVariant(text));
    } catch (const EDatabaseError&) {
        keepTypedText(field, text);
    } catch (const EEncodingError&) {
        keepTypedText(field, text);
    }
}

bool TZQuery::editedRowDiffers() const
{
    const int r = ref(editRow_);
    if (r >= 0) return false;
    const Row& row = own_[size_t(-r - 1)];
    const bool typed = std::any_of(row.typed.begin(), row.typed.end(), [](const auto& t) { return t.has_value(); });
    if (row.original.empty())
        return typed || std::any_of(row.values.begin(), row.values.end(), [](const auto& v) { return v.has_value(); });
    return typed || row.values != row.original;
}

void TZQuery::keepTypedText(int field, const QString& text)
{
    // The operator's text stays in the row as typed, so that it is not lost: writing the
    // row reports the refusal and the row stays in edit state until corrected or cancelled.
    Row& row = ownRow(editRow_);
    if (row.typed.empty()) row.typed.resize(size_t(fieldCount()));
    row.typed[size_t(field)] = text;
    emit rowChanged(editRow_);
}

RowWriter TZQuery::rowWriter()
{
    TZConnection& c = requireConnection();
    const QString table = updateTable();
    if (table.isEmpty()) throw EDatabaseError(objectName() + QStringLiteral(": the table to change is not known"));
    std::vector<RowWriter::Source> sources;
    for (int col : columnOf_) sources.push_back({result_.columnTable(col), result_.columnTableColumn(col)});
    return RowWriter(c, table, std::move(sources));
}

void TZQuery::remember(const RowWriter& writer)
{
    lastStatement_ = writer.lastStatement();
    lastParams_ = writer.lastParams();
}

void TZQuery::writeRow(int row, bool isNew)
{
    Row& r = ownRow(row);
    for (int f = 0; f < fieldCount(); ++f)
        if (fields_[size_t(f)].required && !value(row, f))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(fields_[size_t(f)].name));
    // Text kept as typed is refused now, by the code page or by the server.
    RowWriter::Values values = r.values;
    for (size_t f = 0; f < r.typed.size(); ++f)
        if (r.typed[f]) values[f] = win1250::encode(*r.typed[f]);
    RowWriter writer = rowWriter();
    RowWriter::Values stored;
    try {
        stored = isNew ? writer.insert(values) : writer.update(r.original, values);
    } catch (...) {
        remember(writer);
        throw;
    }
    remember(writer);
    Row& done = ownRow(row);
    done.values = stored;
    done.original = stored;
    done.typed.clear();
}

void TZQuery::Post()
{
    if (held_) {
        writeHeldRow();
        return;
    }
    if (state_ != State::Insert && state_ != State::Edit) return;
    const bool isNew = state_ == State::Insert;
    try {
        writeRow(editRow_, isNew);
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
    const int row = editRow_;
    state_ = State::Browse;
    editRow_ = -1;
    emit rowChanged(row);
}

void TZQuery::Cancel() noexcept
{
    // The operator takes back a row held for writing: it is dropped.
    const bool dropsHeld = held_ && (state_ == State::Insert || state_ == State::Edit);
    if (state_ == State::Insert) {
        const int row = editRow_;
        emit rowAboutToBeRemoved(row);
        order_.erase(order_.begin() + row);
        emit rowRemoved(row);
        state_ = State::Browse;
        editRow_ = -1;
        current_ = std::min(row, RecordCount() - 1);
        emit currentRowChanged(current_);
    } else if (state_ == State::Edit) {
        Row& r = own_[size_t(-ref(editRow_) - 1)];
        r.values = r.original;
        r.typed.clear();
        const int row = editRow_;
        state_ = State::Browse;
        editRow_ = -1;
        emit rowChanged(row);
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
        if (!editedRowDiffers()) {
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
        h.isNew = state_ == State::Insert;
        h.table = updateTable();
        for (int col : columnOf_) h.sources.push_back({result_.columnTable(col), result_.columnTableColumn(col)});
        h.fields = fields_;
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
    const Row& r = ownRow(editRow_);
    held_->values = r.values;
    held_->original = r.original;
    held_->typed = r.typed;
}

void TZQuery::writeHeldRow()
{
    syncHeldRow();
    HeldRow& h = *held_;
    RowWriter::Values values = h.values;
    for (size_t f = 0; f < h.fields.size(); ++f) {
        const bool typed = f < h.typed.size() && h.typed[f];
        if (h.fields[f].required && !typed && !values[f])
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(h.fields[f].name));
        if (typed) values[f] = win1250::encode(*h.typed[f]);
    }
    // A session lost on the last attempt is replaced first, by the server check and its
    // reconnect cycle; the reconnect closes this list too, the row stays held.
    if (h.sessionLost) PingServerAndReconnect();
    TZConnection& c = requireConnection();
    c.Connect();

    std::optional<RowWriter> writer;
    RowWriter::Values stored;
    bool foundStored = false, sending = false;
    try {
        writer.emplace(c, h.table, h.sources);
        // An insert that went out without an answer may have arrived: not sent twice.
        if (h.isNew && h.unanswered) {
            if (std::optional<RowWriter::Values> found = writer->find(values)) {
                stored = *found;
                foundStored = true;
            }
        }
        if (!foundStored) {
            h.unanswered = false;
            sending = true;
            stored = h.isNew ? writer->insert(values) : writer->update(h.original, values);
        }
    } catch (const Exception& e) {
        if (writer) remember(*writer);
        h.sessionLost = isSessionLoss(e);
        if (h.sessionLost && sending && h.isNew) h.unanswered = true;
        throw;
    }
    remember(*writer);
    held_.reset();
    if (hasUnsavedRow()) {
        // The list still shows it: now as stored.
        Row& done = ownRow(editRow_);
        done.values = stored;
        done.original = stored;
        done.typed.clear();
        const int row = editRow_;
        state_ = State::Browse;
        editRow_ = -1;
        emit rowChanged(row);
    }
    if (foundStored) emit heldRowFoundStored();
    emit heldRowSettled(true);
}

void TZQuery::DeleteCurrent()
{
    if (!Active() || current_ < 0) throw EDatabaseError(objectName() + QStringLiteral(": there is no row to delete"));
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    if (state_ == State::Edit) Cancel();
    const int row = current_;
    RowWriter::Values original;
    for (int f = 0; f < fieldCount(); ++f) original.push_back(storedBytes(row, f));
    RowWriter writer = rowWriter();
    try {
        writer.remove(original);
    } catch (...) {
        remember(writer);
        throw;
    }
    remember(writer);

    materialiseOrder();
    emit rowAboutToBeRemoved(row);
    order_.erase(order_.begin() + row);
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
