#pragma once

#include "db/QueryModel.h"
#include "db/TZQuery.h"
#include "matching/RefusedCandidates.h"
#include "pairing/Decision.h"
#include "pairing/DecisionStore.h"
#include "pairing/NotPairStore.h"
#include "pairing/WorkerThread.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class DecisionRead;
class SqlSession;
class TZConnection;

// The decisions of one workspace as this window knows them: read from the decisions table on a
// background session of its own whenever a list is loaded on a window's session new to them
// (every connect may have missed notifications), then following every decision stored or taken
// away, this window's own and other operators'; those heard while a read runs are laid over
// what it read. A decided record keeps its row in its list; the row carries the decision's
// own look (background and tool tip), apart from the grey of a record paired elsewhere. The
// "nem pár"s of the workspace are read and followed alike: this window's and the other operators'
// from the "nem pár" table, and, without the table, this window's own for the session.
class DecisionMarks : public QObject {
    Q_OBJECT
public:
    DecisionMarks(WorkspaceKind workspace, TZQuery& billing, QueryModel* billingModel, TZQuery& logistics,
                  QueryModel* logisticsModel);

    DecisionMarks(const DecisionMarks&) = delete;
    DecisionMarks& operator=(const DecisionMarks&) = delete;
    ~DecisionMarks() override;

    // Reads the decisions in the background when this session of the window has not been read
    // on yet. A table that is missing (or that the tool's user may not read) leaves no decision
    // known.
    void follow(TZConnection& connection);
    // A read runs.
    bool reading() const { return read_ != nullptr; }
    // Whether the session's database holds the decisions table.
    bool available(SqlSession& session) { return store_.available(session); }
    DecisionStore& store() { return store_; }
    // Whether the session's database holds the "nem pár" table.
    bool notPairsAvailable(SqlSession& session) { return notPairStore_.available(session); }

    // Whether the record of `side` and the candidate of the other side are a "nem pár".
    bool isNotPair(Side side, int code, int candidate) const;
    // How many "nem pár"s a record has (the candidates taken off its list).
    int notPairCount(Side side, int code) const;
    // The side's "nem pár"s as they stand now, a copy that any thread may read.
    RefusedCandidates refusedNow(Side side) const;
    // Every "nem pár" of the side's records: record code -> candidate code.
    const QMultiHash<int, int>& notPairs(Side side) const { return side == Side::Billing ? notPairs3_ : notPairs4_; }
    // A "nem pár" stored or taken back (or, without the table, said in this window): the marks
    // follow, then notPairChanged() tells.
    void apply(const NotPairEvent& event);
    // A "nem pár" said in this window without the table: kept for the session.
    void keepUnstored(const NotPair& pair);

    std::optional<DecisionKind> of(Side side, int code) const;
    // Every decided record of the side, by code.
    const QHash<int, DecisionKind>& decided(Side side) const { return codes(side); }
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
    void notPairChanged(const NotPairEvent& event);

private:
    void repaint(Side side);
    void record(const DecisionEvent& event);
    void record(const NotPairEvent& event);
    void readDone(DecisionRead* read);
    QHash<int, DecisionKind>& codes(Side side) { return side == Side::Billing ? billing_ : logistics_; }
    const QHash<int, DecisionKind>& codes(Side side) const { return side == Side::Billing ? billing_ : logistics_; }

    WorkspaceKind workspace_;
    QPointer<TZQuery> billingList_, logisticsList_;
    QPointer<QueryModel> billingModel_, logisticsModel_;
    DecisionStore store_;
    NotPairStore notPairStore_;
    quint64 readOn_ = 0; // the window's session the decisions were last read for
    std::unique_ptr<DecisionRead> read_;
    std::vector<DecisionEvent> heardMeanwhile_; // while read_ runs
    std::vector<NotPairEvent> notPairsHeardMeanwhile_;
    QHash<int, DecisionKind> billing_, logistics_;
    // The "nem pár"s by billing code and by logistics code; those said without the table are
    // kept apart, so that a read of the table does not take them away.
    QMultiHash<int, int> notPairs3_, notPairs4_;
    std::vector<NotPair> unstoredNotPairs_;
};

// One read of a workspace's decisions on its worker's session.
class DecisionRead : public QObject {
    Q_OBJECT
public:
    DecisionRead(WorkspaceKind workspace, const ServerAddress& at);
    ~DecisionRead() override; // cancels the statement under way and waits for the thread

    void start();
    // Once finished: the decisions read (none when there is no readable table or it failed).
    const std::vector<Decision>& decisions() const { return decisions_; }
    const std::vector<NotPair>& notPairs() const { return notPairs_; }

signals:
    void finished();

private:
    void work();

    WorkspaceKind workspace_;
    WorkerThread worker_;
    BackgroundSession& session_; // the worker's
    std::vector<Decision> decisions_;
    std::vector<NotPair> notPairs_;
};
