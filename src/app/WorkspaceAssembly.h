#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class FormBuilder;
class DecisionEvents;
class PairingEvents;
class PairingHistory;
class QWidget;
class QueryModel;
class TZConnection;
class TZQuery;
class Workspace;
struct WorkspaceSpec;

// Puts the window's workspaces together: each one's three queries set up on the window's
// connection, their grids bound to models, and its widgets found by their layout names.
class WorkspaceAssembly {
public:
    WorkspaceAssembly(QWidget& window, const FormBuilder& form, TZConnection& connection, PairingEvents* events,
                      DecisionEvents* decisions, PairingHistory* history);

    std::unique_ptr<Workspace> make(const WorkspaceSpec& design, TZQuery* billing, TZQuery* logistics,
                                    TZQuery* mapping);
    // The grid model of a query, by the query's component name; nullptr when it has none.
    QueryModel* dataSource(const QString& queryName) const;

private:
    QueryModel* bindGrid(const QString& grid, TZQuery* query, const QStringList& columns, bool editable);

    QWidget& window_;
    const FormBuilder& form_;
    TZConnection& connection_;
    PairingEvents* events_ = nullptr;
    DecisionEvents* decisions_ = nullptr;
    PairingHistory* history_ = nullptr;
    std::vector<std::pair<QString, QueryModel*>> dataSources_;
};
