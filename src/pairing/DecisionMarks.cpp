#include "pairing/DecisionMarks.h"

#include "db/Errors.h"
#include "db/SqlSession.h"
#include "db/TZQuery.h"

#include <QBrush>
#include <QColor>

DecisionMarks::DecisionMarks(WorkspaceKind workspace, TZQuery& billing, QueryModel* billingModel, TZQuery& logistics,
                             QueryModel* logisticsModel)
    : workspace_(workspace), billingList_(&billing), logisticsList_(&logistics), billingModel_(billingModel),
      logisticsModel_(logisticsModel)
{
}

void DecisionMarks::follow(SqlSession& session)
{
    if (session.sessionId() == 0 || session.sessionId() == readOn_ || session.inTransaction()) return;
    readOn_ = session.sessionId();
    billing_.clear();
    logistics_.clear();
    try {
        if (store_.available(session))
            for (const Decision& d : DecisionStore::read(session, workspace_)) codes(d.side).insert(d.code, d.kind);
    } catch (const Exception&) {
        // Not readable by the tool's user: no decision is shown, nothing else changes.
        billing_.clear();
        logistics_.clear();
    }
    repaint(Side::Billing);
    repaint(Side::Logistics);
    emit reread();
}

std::optional<DecisionKind> DecisionMarks::of(Side side, int code) const
{
    const auto it = codes(side).constFind(code);
    if (it == codes(side).constEnd()) return std::nullopt;
    return *it;
}

void DecisionMarks::apply(const DecisionEvent& event)
{
    if (event.workspace != workspace_) return;
    QHash<int, DecisionKind>& c = codes(event.side);
    if (event.action == DecisionEvent::Action::Decide)
        c.insert(event.code, event.kind);
    else
        c.remove(event.code);
    repaint(event.side);
    emit changed(event);
}

QColor DecisionMarks::background(DecisionKind kind)
{
    // Apart from the grey of a record paired elsewhere: a pale rose for no counterpart, a pale
    // yellow for later.
    return kind == DecisionKind::NoCounterpart ? QColor(250, 218, 221) : QColor(255, 243, 196);
}

QString DecisionMarks::toolTip(DecisionKind kind)
{
    return QStringLiteral("Döntés: \u201E%1\u201D").arg(decisionCaption(kind));
}

QVariant DecisionMarks::rowStyle(Side side, int row, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole) return {};
    const QHash<int, DecisionKind>& c = codes(side);
    const TZQuery* list = side == Side::Billing ? billingList_.data() : logisticsList_.data();
    if (c.isEmpty() || !list || !list->Active() || row < 0 || row >= list->RecordCount()) return {};
    const int field = list->fieldIndex(QStringLiteral("kod"));
    if (field < 0 || list->isNull(row, field)) return {};
    const auto it = c.constFind(list->text(row, field).toInt());
    if (it == c.constEnd()) return {};
    if (role == Qt::BackgroundRole) return QBrush(background(*it));
    return toolTip(*it);
}

void DecisionMarks::repaint(Side side)
{
    QueryModel* model = side == Side::Billing ? billingModel_.data() : logisticsModel_.data();
    if (model) model->rowStylesChanged();
}
