#include "db/RowOverlay.h"

#include "db/Errors.h"
#include "db/Win1250.h"

#include <algorithm>
#include <cstring>
#include <limits>

RowWriter::Values RowOverlay::Row::toWrite(const std::vector<FieldDef>& fields) const
{
    const auto isTyped = [this](size_t f) { return f < typed.size() && typed[f]; };
    for (size_t f = 0; f < fields.size(); ++f)
        if (fields[f].required && !isTyped(f) && !values[f])
            throw EDatabaseError(QStringLiteral("A(z) '%1' mezőnek értéket kell adni").arg(fields[f].name));
    RowWriter::Values out = values;
    for (size_t f = 0; f < typed.size(); ++f)
        if (typed[f]) out[f] = win1250::encode(*typed[f]);
    return out;
}

void RowOverlay::reset(ResultSet result, std::vector<int> columnOf)
{
    result_ = std::move(result);
    columnOf_ = std::move(columnOf);
    ordered_ = false;
    order_.clear();
    own_.clear();
    mode_ = Mode::None;
    editRow_ = -1;
}

std::vector<RowWriter::Source> RowOverlay::sources() const
{
    std::vector<RowWriter::Source> out;
    for (int f = 0; f < fieldCount(); ++f)
        out.push_back({result_.columnTable(column(f)), result_.columnTableColumn(column(f))});
    return out;
}

void RowOverlay::materialiseOrder()
{
    if (ordered_) return;
    order_.resize(size_t(result_.rows()));
    // Starts as the identity, so the rows keep their places: three result rows give 0, 1, 2.
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    ordered_ = true;
}

SqlParam RowOverlay::bytes(int row, int field) const
{
    const int r = ref(row);
    // Own rows are coded from -1 downwards because 0 is a result row: -1 is own_[0], -3 is
    // own_[2].
    if (r < 0) return own_[size_t(-r - 1)].values[size_t(field)];
    return result_.bytes(r, column(field));
}

SqlParam RowOverlay::storedBytes(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) {
        const Row& own = own_[size_t(-r - 1)];
        // A new row has no original, so its fields have no stored value.
        return own.original.empty() ? std::nullopt : own.original[size_t(field)];
    }
    return bytes(row, field);
}

std::optional<QString> RowOverlay::value(int row, int field) const
{
    const int r = ref(row);
    if (r < 0) {
        const Row& own = own_[size_t(-r - 1)];
        if (!own.typed.empty() && own.typed[size_t(field)]) return own.typed[size_t(field)];
    }
    const SqlParam v = bytes(row, field);
    if (!v) return std::nullopt;
    return win1250::decodeLossy(v->constData(), v->size());
}

int RowOverlay::integer(int row, int field) const
{
    const QString t = value(row, field).value_or(QString()).trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw EDatabaseError(QStringLiteral("A(z) '%1' nem érvényes egész szám").arg(t));
    return v;
}

int RowOverlay::findInteger(int field, long long value) const
{
    // integer() reads an int: nothing holds a value beyond one.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return -1;
    const int col = column(field);
    const int rows = count();
    // The value as the server writes an integer: a row holding exactly these bytes holds it.
    const QByteArray text = QByteArray::number(value);
    for (int row = 0; row < rows; ++row) {
        const int r = ref(row);
        if (r >= 0 && result_.rawLength(r, col) == text.size()) {
            if (std::memcmp(result_.rawValue(r, col), text.constData(), size_t(text.size())) == 0 &&
                (value != 0 || !result_.valueIsNull(r, col)))
                return row;
            // The same length with other bytes: another integer, unless written otherwise (" 7", "+7").
            const char first = result_.rawValue(r, col)[0];
            if ((first >= '1' && first <= '9') || first == '-') continue;
        }
        if (r >= 0) {
            // As integer() reads it, without decoding the text: NULL and "" are 0.
            const QByteArray raw =
                result_.valueIsNull(r, col)
                    ? QByteArray()
                    : QByteArray::fromRawData(result_.rawValue(r, col), result_.rawLength(r, col)).trimmed();
            bool ok = raw.isEmpty();
            const long long v = ok ? 0 : raw.toLongLong(&ok);
            if (ok && v == value) return row;
            continue;
        }
        try {
            if (integer(row, field) == value) return row;
        } catch (const Exception&) {
        }
    }
    return -1;
}

bool RowOverlay::isNull(int row, int field) const
{
    const int r = ref(row);
    // Typed text makes a field non-null even when the bytes under it are NULL.
    if (r < 0) return !value(row, field).has_value();
    return result_.valueIsNull(r, column(field));
}

// Copies a result row at its first change and points its position at the copy; later calls return
// that same copy. The reference holds until own_ grows again, since push_back may move the rows.
RowOverlay::Row& RowOverlay::own(int row)
{
    const int r = ref(row);
    if (r < 0) return own_[size_t(-r - 1)];
    materialiseOrder();
    Row copy;
    for (int f = 0; f < fieldCount(); ++f) copy.values.push_back(bytes(row, f));
    copy.original = copy.values;
    own_.push_back(std::move(copy));
    // Taken after push_back: with three own rows the entry is -3, which leads back to own_[2].
    order_[size_t(row)] = -int(own_.size());
    return own_.back();
}

void RowOverlay::beginInsert(int pos)
{
    materialiseOrder();
    Row fresh;
    fresh.values.resize(size_t(fieldCount()));
    own_.push_back(std::move(fresh));
    // pos may equal count(), which appends. The fresh row's original stays empty, and that is what
    // marks it as new.
    order_.insert(order_.begin() + pos, -int(own_.size()));
    mode_ = Mode::Insert;
    editRow_ = pos;
}

void RowOverlay::beginEdit(int row)
{
    own(row);
    mode_ = Mode::Edit;
    editRow_ = row;
}

void RowOverlay::store(int field, const SqlParam& value)
{
    // Needs an open edit, since editRow_ is -1 otherwise.
    Row& row = own(editRow_);
    row.values[size_t(field)] = value;
    if (!row.typed.empty()) row.typed[size_t(field)].reset();
}

void RowOverlay::keepTyped(int field, const QString& text)
{
    Row& row = own(editRow_);
    // typed stays empty until a field needs it, so code reading it checks for that first.
    if (row.typed.empty()) row.typed.resize(size_t(fieldCount()));
    row.typed[size_t(field)] = text;
}

bool RowOverlay::editedRowDiffers() const
{
    if (mode_ == Mode::None) return false;
    const int r = ref(editRow_);
    if (r >= 0) return false;
    const Row& row = own_[size_t(-r - 1)];
    const bool typed = std::any_of(row.typed.begin(), row.typed.end(), [](const auto& t) { return t.has_value(); });
    if (row.original.empty())
        return typed || std::any_of(row.values.begin(), row.values.end(), [](const auto& v) { return v.has_value(); });
    // Compares with the stored bytes, so a value changed and then set back does not count as a
    // difference; kept typed text does.
    return typed || row.values != row.original;
}

int RowOverlay::finishEdit(const std::vector<SqlParam>& stored)
{
    Row& done = own(editRow_);
    done.values = stored;
    // With original filled, a newly inserted row becomes an ordinary stored one, and the next edit
    // is compared with what was written.
    done.original = stored;
    done.typed.clear();
    const int row = editRow_;
    mode_ = Mode::None;
    editRow_ = -1;
    return row;
}

int RowOverlay::cancelEdit()
{
    const int row = editRow_;
    if (mode_ == Mode::Insert) {
        // Just the position goes. The row stays in own_, because erasing it would shift the
        // indexes that other entries of order_ refer to.
        order_.erase(order_.begin() + row);
    } else if (mode_ == Mode::Edit) {
        Row& r = own(row);
        r.values = r.original;
        r.typed.clear();
    }
    mode_ = Mode::None;
    editRow_ = -1;
    return row;
}

void RowOverlay::removeRow(int row)
{
    materialiseOrder();
    order_.erase(order_.begin() + row);
}

void RowOverlay::insertStored(int pos, Row row)
{
    materialiseOrder();
    own_.push_back(std::move(row));
    order_.insert(order_.begin() + pos, -int(own_.size()));
}

int RowOverlay::findResultRow(const std::vector<std::pair<int, SqlParam>>& values) const
{
    // Runs once per pairing over the whole view: the stored bytes are compared in place.
    const auto holds = [this](int r, int field, const SqlParam& value) {
        const int col = column(field);
        if (result_.valueIsNull(r, col)) return !value.has_value();
        const int length = result_.rawLength(r, col);
        // Lengths are compared first, so memcmp stays within both buffers; NULL matches nullopt
        // and not an empty value.
        return value && value->size() == length &&
               std::memcmp(value->constData(), result_.rawValue(r, col), size_t(length)) == 0;
    };
    for (int r = 0; r < result_.rows(); ++r) {
        const bool same =
            std::all_of(values.begin(), values.end(), [&](const auto& v) { return holds(r, v.first, v.second); });
        if (same) return r;
    }
    return -1;
}

RowOverlay::Row RowOverlay::takeStoredRow(const std::vector<std::pair<int, SqlParam>>& values)
{
    Row row;
    row.values.resize(size_t(fieldCount()));
    const int found = findResultRow(values);
    if (found >= 0) {
        for (int f = 0; f < fieldCount(); ++f) row.values[size_t(f)] = bytes(found, f);
        removeRow(found);
    } else {
        // Fields not named in values stay NULL.
        for (const auto& [f, value] : values) row.values[size_t(f)] = value;
    }
    // Marks the row as stored, so that it is not taken for a new one once insertStored has placed
    // it.
    row.original = row.values;
    return row;
}
