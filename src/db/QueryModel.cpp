#include "db/QueryModel.h"

#include "db/TZQuery.h"

QueryModel::QueryModel(TZQuery* query, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), query_(query), wanted_(std::move(columns))
{
    // The query may already be open, in which case no reset signal would come to fill the columns.
    rebuildColumns();
    connect(query, &TZQuery::aboutToReset, this, [this] { beginResetModel(); });
    connect(query, &TZQuery::datasetReset, this, [this] {
        // Has to run between begin and end of the reset: views read the column count again once
        // the reset ends.
        rebuildColumns();
        endResetModel();
    });
    connect(query, &TZQuery::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(query, &TZQuery::rowInserted, this, [this](int) { endInsertRows(); });
    connect(query, &TZQuery::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(query, &TZQuery::rowRemoved, this, [this](int) { endRemoveRows(); });
    // Qt clears QPointers before it emits destroyed, so query_ is already null here and the
    // rebuild leaves no bound field; listed titles remain.
    connect(query, &QObject::destroyed, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    });
    connect(query, &TZQuery::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        // The row's mark follows its state.
        if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
    });
}

void QueryModel::rebuildColumns()
{
    fields_.clear();
    titles_.clear();
    if (!wanted_.isEmpty()) {
        // Listed columns keep their titles while the query is closed.
        for (const QString& name : wanted_) {
            // -1 marks a column without a field: its cells read as empty and cannot be edited.
            fields_.push_back(query_ && query_->Active() ? query_->fieldIndex(name) : -1);
            titles_ << name;
        }
        return;
    }
    if (!query_ || !query_->Active()) return;
    for (int f = 0; f < query_->fieldCount(); ++f) {
        fields_.push_back(f);
        titles_ << query_->field(f).name;
    }
}

void QueryModel::rowStylesChanged()
{
    // The guard matters because index(0, 0) is invalid in a model without rows or columns.
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int QueryModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(fields_.size()) ? fields_[size_t(column)] : -1;
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !query_) return 0;
    return query_->RecordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !query_) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        // The style gets the row but not the column, so a role has one answer across the whole
        // row.
        if (rowStyle_ && index.row() < query_->RecordCount()) return rowStyle_(index.row(), role);
        return {};
    }
    const int f = fieldOfColumn(index.column());
    if (f < 0 || index.row() >= query_->RecordCount()) return {};
    // NULL gives an invalid QVariant, which keeps it distinct from a field holding empty text.
    if (query_->isNull(index.row(), f)) return {};
    return query_->text(index.row(), f);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == RowMarkRole) {
            // Only the current row can be in edit or insert state.
            if (!query_ || section != query_->RecNo()) return int(RowMark::None);
            if (query_->state() == TZQuery::State::Edit) return int(RowMark::Edited);
            if (query_->state() == TZQuery::State::Insert) return int(RowMark::Inserted);
            return int(RowMark::None);
        }
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (section < 0 || section >= int(titles_.size())) return {};
    if (role == Qt::DisplayRole) return titles_[section];
    if (role == Qt::UserRole) {
        // Display width in characters, for the grid's default column width.
        const int f = fieldOfColumn(section);
        // Worked widths: an integer field gives 10, a text field of size 35 gives 35, a text field
        // of size 0 gives 20, and a column without a field gives 10.
        if (!query_ || f < 0) return 10;
        const FieldDef& def = query_->field(f);
        if (def.kind == FieldKind::Integer) return 10;
        return def.size > 0 ? def.size : 20;
    }
    return {};
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (editable_ && fieldOfColumn(index.column()) >= 0) f |= Qt::ItemIsEditable;
    return f;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!editable_ || role != Qt::EditRole || !index.isValid() || !query_) return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0) return false;
    try {
        query_->setText(index.row(), f, value.toString());
    } catch (...) {
        emit editFailed(std::current_exception());
        return false;
    }
    return true;
}
