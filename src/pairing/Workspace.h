#pragma once

#include "matching/RefusedCandidates.h"
#include "pairing/Decision.h"
#include "pairing/PairedElsewhereMarks.h"
#include "pairing/PairingAction.h"
#include "pairing/PairingEvent.h"
#include "pairing/PairingStep.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceView.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

class DecisionEvents;
class DecisionMarks;
class PairingHistory;
class QObject;
class PairingJournal;
class PairingEvents;
class QueryModel;
class TZConnection;
class TZQuery;

// The queries of one workspace, found by the names in its design.
struct WorkspaceParts {
    TZQuery* billing = nullptr;
    TZQuery* logistics = nullptr;
    TZQuery* mapping = nullptr;
    QueryModel* billingModel = nullptr; // the grids of the two source lists
    QueryModel* logisticsModel = nullptr;
    PairingEvents* events = nullptr;          // pairings of this window and of other sessions
    DecisionEvents* decisionEvents = nullptr; // decisions of this window and of other sessions
};

// The behaviour of one pairing workspace: name filters, counts, view modes,
// the clear button, the pairing action and the linked search. It binds the open
// and scroll events of its three queries to its own handlers; its boxes, labels
// and buttons it reaches through its view.
class Workspace {
public:
    Workspace(const WorkspaceSpec& design, WorkspaceParts parts, std::unique_ptr<WorkspaceView> view,
              PairingHistory* history = nullptr);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Names, templates and field definitions of the workspace's three queries.
    static void setUpQueries(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping,
                             TZConnection* connection);
    // The filter slot line of a source list for a search text; the text is bound as :pattern.
    static QString nameFilterLine(const QString& nameColumn);

    const WorkspaceSpec& design() const { return design_; }
    const WorkspaceParts& parts() const { return parts_; }

    void billingBeforeOpen();
    void logisticsBeforeOpen();
    void mappingBeforeOpen();
    void billingAfterOpen();
    void logisticsAfterOpen();
    void mappingAfterOpen();

    // The mode the view's buttons choose.
    ViewMode viewMode() const;

    void billingKeyPress(int key);   // Enter reloads the billing list
    void logisticsKeyPress(int key); // Enter: logistics list, then the billing list for the same text
    void clearClick();
    void logisticsDoubleClick();
    void logisticsAfterScroll(); // automatic filtering
    void pairClick();
    // Pairs the current row of the other side's list with the record counterpartCode of counterpartSide.
    void pairWithCounterpart(Side counterpartSide, int counterpartCode);
    // Another session paired (greys both records) or unpaired (takes the grey away).
    void pairingHappened(const PairingEvent& event);
    const PairedElsewhereMarks& billingMarks() const { return *billingMarks_; }
    const PairedElsewhereMarks& logisticsMarks() const { return *logisticsMarks_; }
    // Takes one pairing step of this workspace back (UndoWrite), tells this window and the
    // others what came back and what went, and reads the lists again. Once it is taken back,
    // the step leaves the history.
    void undo(const PairingStep& step, PairingJournal& journal);
    // Decides one record of this workspace "nincs párja" or "később" (MappingWrite with a
    // DecisionWrite): the record must still be in its list; a second decision replaces the
    // first; Ctrl+Z takes it back like a pairing. The lists keep their rows and current rows;
    // the record's row takes the decision's look. Without the decisions table it raises what
    // the operator reads (DecisionWrite::noTableText), and nothing changes.
    void decide(Side side, int code, DecisionKind kind);
    // A record's decision as this window knows it (its own and other operators', within a second).
    std::optional<DecisionKind> decisionOf(Side side, int code) const;
    // Calls f in context's thread after every decision of this workspace stored or taken away,
    // by this window or by another operator, once decisionOf() and the lists' marks show it.
    QMetaObject::Connection whenDecisionChanged(QObject* context, std::function<void(const DecisionEvent&)> f);
    const DecisionMarks& decisions() const { return *decisions_; }

    // "nem pár": the candidate of the other side is not the record's counterpart. Stored in the
    // "nem pár" table through the one write operation (NotPairWrite), announced to the other
    // windows, taken back by Ctrl+Z like a pairing; true. Without the table it is kept in this
    // window for the session (no undo); false, and NotPairWrite::noTableText() tells the operator.
    bool rejectCandidate(Side side, int code, int candidate);
    // Whether the record of `side` and the candidate are a "nem pár" (either way round, anyone's).
    bool isNotPair(Side side, int code, int candidate) const;
    // The candidates taken off the record's list.
    int notPairCount(Side side, int code) const;
    // The "nem pár"s of the side's records as they are left out of their candidates: as they
    // stand whenever asked (this thread only), or as they stand now (a copy, for other threads).
    RefusedCandidates refusedCandidates(Side side) const;
    RefusedCandidates refusedCandidatesNow(Side side) const;
    // Calls f in context's thread after every "nem pár" of this workspace stored or taken back.
    QMetaObject::Connection whenNotPairChanged(QObject* context, std::function<void(const NotPairEvent&)> f);
    // Calls f in context's thread after the decisions and the "nem pár"s were read anew (a new session).
    QMetaObject::Connection whenDecisionsReread(QObject* context, std::function<void()> f);

    // After a batch: the mapping view and both lists read again.
    void reloadAll();

    static void reload(TZQuery& q);

private:
    // The pairing of this workspace's current rows, recorded in its history.
    PairingAction pairingAction() const;
    void bindQueryEvents();
    // The search texts follow the boxes as they change, typed or set.
    void followSearchBoxes();
    static void writeNameFilter(TZQuery& q, const QString& nameColumn, const QString& text);
    // The decisions read once the lists are loaded on a session new to them.
    void followDecisions();

    const WorkspaceSpec& design_;
    WorkspaceParts parts_;
    std::unique_ptr<WorkspaceView> view_;
    PairingHistory* history_ = nullptr;

    // What each list is searched for: the text of its box.
    QString billingSearch_;
    QString logisticsSearch_;

    std::unique_ptr<PairedElsewhereMarks> billingMarks_;
    std::unique_ptr<PairedElsewhereMarks> logisticsMarks_;
    std::unique_ptr<DecisionMarks> decisions_;
    QMetaObject::Connection events_;
    QMetaObject::Connection decisionEvents_;
    QMetaObject::Connection notPairEvents_;
};
