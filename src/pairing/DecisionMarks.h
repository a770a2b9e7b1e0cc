#pragma once

#include "db/QueryModel.h"
#include "db/TZQuery.h"
#include "pairing/Decision.h"
#include "pairing/DecisionStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>

class SqlSession;

// The decisions of one workspace as this window knows them: read from the decisions table when
// a list is first loaded on a session (again after a reconnect, which may have missed
// notifications), then following every decision stored or taken away, this window's own and
// other operators'. A decided record keeps its row in its list; the row carries the decision's
// own look (background and tool tip), apart from the grey of a record paired elsewhere.
class DecisionMarks : public QObject {
    Q_OBJECT
public:
    DecisionMarks(WorkspaceKind workspace, TZQuery& billing, QueryModel* billingModel, TZQuery& logistics,
                  QueryModel* logisticsModel);

    // Reads the decisions when this session has not been read yet. A table that is missing (or
    // that the tool's user may not read) leaves no decision known.
    void follow(SqlSession& session);
    // Whether the session's database holds the decisions table.
    bool available(SqlSession& session) { return store_.available(session); }
    DecisionStore& store() { return store_; }

    std::optional<DecisionKind> of(Side side, int code) const;
    // A decision stored or taken away: the marks follow, then changed() tells.
    void apply(const DecisionEvent& event);
    // The look of a list's row: nothing for an undecided record.
    QVariant rowStyle(Side side, int row, int role) const;

    // Background colours and tool tip of a decided row.
    static QColor background(DecisionKind kind);
    static QString toolTip(DecisionKind kind);

signals:
    // After the marks show it.
    void changed(const DecisionEvent& event);
    // After the decisions were read anew.
    void reread();

private:
    void repaint(Side side);
    QHash<int, DecisionKind>& codes(Side side) { return side == Side::Billing ? billing_ : logistics_; }
    const QHash<int, DecisionKind>& codes(Side side) const { return side == Side::Billing ? billing_ : logistics_; }

    WorkspaceKind workspace_;
    QPointer<TZQuery> billingList_, logisticsList_;
    QPointer<QueryModel> billingModel_, logisticsModel_;
    DecisionStore store_;
    quint64 readOn_ = 0; // the session the decisions were read on
    QHash<int, DecisionKind> billing_, logistics_;
};
