#include "app/FindingsModel.h"

#include <QBrush>
#include <QColor>

namespace {
enum Column { Workspace, Kind, Code3, Code4, Name3, Name4, Description, ColumnCount };

QString codeText(const std::optional<long long>& c)
{
    // A missing code is an empty cell, as the mapping grid shows it.
    return c ? QString::number(*c) : QString();
}
} // namespace

void FindingsModel::setFindings(std::vector<Finding> findings)
{
    beginResetModel();
    findings_ = std::move(findings);
    endResetModel();
}

int FindingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(findings_.size());
}
int FindingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const Finding& f = finding(index.row());
    if (role == Qt::ForegroundRole && f.blocksMerge()) return QBrush(QColor(0xb0, 0, 0));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case Workspace: return workspaceCaption(f.workspace);
    case Kind: return f.kindText();
    case Code3:
        return f.mappingRow ? codeText(f.code3) : (f.side == Side::Billing ? QString::number(f.recordCode) : QString());
    case Code4:
        return f.mappingRow ? codeText(f.code4)
                            : (f.side == Side::Logistics ? QString::number(f.recordCode) : QString());
    case Name3: return f.name3;
    case Name4: return f.name4;
    case Description: return f.description();
    }
    return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"munkaterület", "megállapítás", "kód 3", "kód 4", "név 3", "név 4", "leírás"};
    return QString::fromUtf8(titles[section]);
}
