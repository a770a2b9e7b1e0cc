#include "app/WorkspaceAssembly.h"

#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/FormBuilder.h"
#include "app/GridBinding.h"
#include "app/UnsavedRowQuestion.h"
#include "app/WorkspaceWidgets.h"
#include "db/Errors.h"
#include "db/QueryModel.h"
#include "db/TZQuery.h"
#include "pairing/Workspace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

WorkspaceAssembly::WorkspaceAssembly(QWidget& window, const FormBuilder& form, TZConnection& connection,
                                     PairingEvents* events, DecisionEvents* decisions, PairingHistory* history)
    : window_(window), form_(form), connection_(connection), events_(events), decisions_(decisions), history_(history)
{
}

std::unique_ptr<Workspace> WorkspaceAssembly::make(const WorkspaceSpec& design, TZQuery* billing, TZQuery* logistics,
                                                   TZQuery* mapping)
{
    using R = WorkspaceRole;
    Workspace::setUpQueries(design, *billing, *logistics, *mapping, &connection_);
    WorkspaceParts parts;
    parts.billing = billing;
    parts.logistics = logistics;
    parts.mapping = mapping;
    const WorkspaceLayout& layout = workspaceLayout(design.kind);
    WorkspaceControls controls;
    controls.billingBox = form_.get<QLineEdit>(layout.name(R::BillingEdit));
    controls.logisticsBox = form_.get<QLineEdit>(layout.name(R::LogisticsEdit));
    controls.billingCount = form_.get<QLabel>(layout.name(R::BillingCount));
    controls.logisticsCount = form_.get<QLabel>(layout.name(R::LogisticsCount));
    controls.mappingCount = form_.get<QLabel>(layout.name(R::MappingCount));
    controls.unpairedButton = form_.get<QRadioButton>(layout.name(R::ViewUnpaired));
    controls.pairedButton = form_.get<QRadioButton>(layout.name(R::ViewPaired));
    controls.autoFilter = form_.get<QCheckBox>(layout.name(R::AutoFilter));
    parts.billingModel = bindGrid(layout.name(R::BillingGrid), billing, design.billing.gridColumns, false);
    parts.logisticsModel = bindGrid(layout.name(R::LogisticsGrid), logistics, design.logistics.gridColumns, false);
    bindGrid(layout.name(R::MappingGrid), mapping, design.mapping.gridColumns, true);
    mapping->KeepUnsavedRow = [window = &window_](TZQuery&, const Exception& failure) {
        return UnsavedRowQuestion::keep(window, failure.message());
    };
    QObject::connect(mapping, &TZQuery::heldRowFoundStored, &window_,
                     [window = &window_] { UnsavedRowQuestion::tellStored(window); });
    parts.events = events_;
    parts.decisionEvents = decisions_;
    return std::make_unique<Workspace>(design, parts, std::make_unique<WorkspaceWidgets>(controls), history_);
}

QueryModel* WorkspaceAssembly::bindGrid(const QString& grid, TZQuery* query, const QStringList& columns, bool editable)
{
    auto* model = new QueryModel(query, columns, &window_);
    // Only the length of "ZQuery_" is cut off, whatever the first characters are, so query names
    // must start with that prefix: "ZQuery_X" gives "DataSource_X".
    model->setObjectName(QStringLiteral("DataSource_") + query->objectName().mid(int(qstrlen("ZQuery_"))));
    dataSources_.emplace_back(query->objectName(), model);
    new GridBinding(form_.get<DBGrid>(grid), model, editable);
    return model;
}

QueryModel* WorkspaceAssembly::dataSource(const QString& queryName) const
{
    // The first entry of that name wins, so query names have to be unique among the bound grids.
    for (const auto& [name, model] : dataSources_)
        if (name == queryName) return model;
    return nullptr;
}
