#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "matching/AcceptGuard.h"
#include "matching/WorkQueue.h"
#include "pairing/DecisionKind.h"
#include "pairing/NotPair.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QueueFill;
class SuggestionIndexes;
class SuggestionWindow;
class TZQuery;
class WeightLearning;
class Workspace;
class WorkspaceWindow;

// Match suggestions for the main window: the button "javaslatok (F3)", F3 to open and close
// the suggestion window, which follows the current row of the source list the operator last
// moved in on the visible page. Its keys decide the record it shows: a digit or Ctrl+Enter
// pairs it with a candidate (asking first when AcceptGuard says so), N "nincs párja", S
// "később"; Delete takes the selected candidate off the record's list ("nem pár", stored for
// every operator and every later session where the database has the "nem pár" table, for the
// session otherwise), a negative example for the weights learned from the operator's pairs
// (WeightLearning).
// After every decision made in the window the work queue (WorkQueue, one per workspace and
// side) picks the next record and makes it the list's current row when the list shows it; a
// record a search hides is made current once the list shows it again. The queue is filled in
// the background (QueueFill) once both of the workspace's indexes are built and the window is
// open; until it is ready the window works as without one (a decision moves to the list's
// next row) and its status line says that the queue is being prepared. Esc and closing the
// window stop the fill; after Esc the next decision starts it again. Ctrl+Return in the main
// window pairs as the window's Ctrl+Enter does.
class SuggestionController : public QObject {
    Q_OBJECT
public:
    explicit SuggestionController(WorkspaceWindow& form);
    ~SuggestionController() override;

    void toggle();
    // Pairs the current record with the selected candidate, then moves to the next record.
    void pairSelected();
    // A digit: the candidate on that row (0-based).
    void pairRow(int row);
    // "nem pár": the selected candidate leaves the current record's list (Workspace::rejectCandidate).
    void rejectSelected();
    // N and S.
    void decideShown(DecisionKind kind);
    // A pair stored or removed, by this window or another session.
    void pairingChanged(bool paired, WorkspaceKind workspace, int billingCode, int logisticsCode);

    SuggestionWindow* window() const { return window_; } // nullptr until first opened
    SuggestionIndexes& indexes() const { return *indexes_; }
    WeightLearning& learning() const { return *learning_; }
    QPushButton* button() const { return button_; }
    // The side whose current row the window follows on the visible page.
    Side followedSide() const;
    // The work queue of a workspace and side; nullptr until its fill has ended.
    const WorkQueue* queue(WorkspaceKind kind, Side side) const;
    // The queue of the workspace and side is being filled.
    bool filling(WorkspaceKind kind, Side side) const;
    // The record the queue offers next when the list does not show it (0: none waiting).
    int waitingRecord() const { return waiting_.code; }
    // [matching] guardThreshold of the tool's settings, AcceptGuard's default without it.
    static int guardThreshold();
    // [matching] uncertaintySampling of the tool's settings (off without it): while the learned
    // weights are young the queue offers the record whose answer teaches most first.
    static bool uncertaintySampling();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Queue {
        WorkQueue queue;
    };
    // A pair stored or taken away, for the record own of the side and its counterpart.
    struct PairHeard {
        bool paired = false;
        int own = 0;
        int counterpart = 0;
    };
    struct Fill {
        QueueFill* fill = nullptr; // dismissed, not deleted, when stopped
        int progress = 0;
        std::vector<PairHeard> heard;       // while it runs, in order
        std::vector<NotPairEvent> refusals; // "nem pár"s stored or taken back while it runs, in order
    };
    using QueueKey = std::pair<WorkspaceKind, Side>;
    struct Place {
        WorkspaceKind kind = WorkspaceKind::Partner;
        Side side = Side::Billing;
        int code = 0;
    };

    TZQuery& listOf(Workspace& ws, Side side) const;
    void scheduleUpdate();
    void update();
    // The queue of the workspace and side; nullptr while it is not filled.
    Queue* queueOf(Workspace& ws, Side side);
    // Starts the fill of the queue unless it is filled, being filled, or its indexes not built.
    void startFill(Workspace& ws, Side side);
    void fillDone(const QueueKey& key, QueueFill* fill, std::shared_ptr<WorkQueue> queue);
    // The status line's word on the side's queue; empty when there is none to say.
    QString fillStatus(WorkspaceKind kind, Side side) const;
    static void pairHeard(WorkQueue& q, const PairHeard& pair);
    // A "nem pár" stored or taken back, for the queue of the side.
    static void refusalHeard(WorkQueue& q, Side side, const NotPairEvent& event);
    // Every "nem pár" the workspace knows now, for the queue of the side (after a fill, or after
    // the "nem pár"s were read anew).
    static void refusalsKnown(WorkQueue& q, Side side, const Workspace& ws);
    // Stops every fill under way (byEsc: each waits for the next decision to start again);
    // false when none ran.
    bool stopFills(bool byEsc);
    // No queue: on to the row that followed code (the row it was on when it left the list).
    void moveToFollowing(TZQuery& list, int row, int following);
    static int followingCode(const TZQuery& list, int row, int code);
    // The shown record is still the list's current row and no decision is being written; says
    // in the status line why the key is dropped otherwise.
    bool mayDecide(const QString& key);
    // After a decision on the record that was on row: on to the queue's next record, or without
    // a queue to following (the code of the record that followed it).
    void moveOn(Workspace& ws, Side side, const QString& done, int row, int following);
    // Makes code the list's current row when the list shows it.
    bool makeCurrent(TZQuery& list, int code);
    void showWaiting();
    QString recordText(Side side, int code, const QString& name) const;
    // A record opened again by a pair or decision taken back; kept while this window's undo runs.
    void heardReopened(WorkspaceKind kind, Side side, int code);
    // After this window's undo: the record it opened again on the side followed becomes current.
    void takenBack(Workspace& ws, Side side);
    // A record's decision stored (kind) or taken away (nullopt), as its queue keeps it.
    static void decisionChanged(Queue& q, int code, std::optional<DecisionKind> kind);

    WorkspaceWindow& form_;
    SuggestionIndexes* indexes_ = nullptr;
    WeightLearning* learning_ = nullptr;
    int selectNext_ = 0; // the row the next update selects
    std::map<QueueKey, Queue> queues_;
    std::map<QueueKey, Fill> fills_;
    std::set<QueueKey> fillsStopped_; // by Esc: started again by the next decision
    Place shown_;                     // the record the window shows (code 0: none)
    QString shownName_;               // its name
    Place waiting_;                   // the queue's next record, not shown by its list
    bool writing_ = false;
    std::optional<Place> undoing_; // the side followed while this window's undo runs
    std::vector<int> reopened_;    // its records the undo opened again
    QString pressed_;              // the key being handled, for the status line
    SuggestionWindow* window_ = nullptr;
    std::set<WorkspaceKind> unstoredNotPairs_; // workspaces with a "nem pár" said without its table
    QPushButton* button_ = nullptr;
    std::map<WorkspaceKind, Side> followed_{{WorkspaceKind::Partner, Side::Billing},
                                            {WorkspaceKind::Item, Side::Billing}};
    bool updatePending_ = false;
};
