#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <tuple>

#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

class QPushButton;
class SuggestionIndexes;
class SuggestionWindow;
class TZQuery;
class WeightLearning;
class Workspace;
class WorkspaceWindow;

// Match suggestions for the main window: the button "javaslatok (F3)", F3 to open and close
// the suggestion window, which follows the current row of the source list the operator last
// moved in on the visible page, and Ctrl+Return / Ctrl+Enter / "párosítás" to pair that row
// with the selected candidate and move on to the record that followed it; Delete takes the
// selected candidate off the record's list for the session ("nem pár"), a negative example
// for the weights learned from the operator's pairs (WeightLearning).
class SuggestionController : public QObject {
    Q_OBJECT
public:
    explicit SuggestionController(WorkspaceWindow& form);
    ~SuggestionController() override;

    void toggle();
    // Pairs the current record with the selected candidate, then moves to the next record.
    void pairSelected();
    // "nem pár": the selected candidate leaves the current record's list for the session.
    void rejectSelected();
    // A pair stored or removed, by this window or another session.
    void pairingChanged(bool paired, WorkspaceKind workspace, int billingCode, int logisticsCode);

    SuggestionWindow* window() const { return window_; } // nullptr until first opened
    SuggestionIndexes& indexes() const { return *indexes_; }
    WeightLearning& learning() const { return *learning_; }
    QPushButton* button() const { return button_; }
    // The side whose current row the window follows on the visible page.
    Side followedSide() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TZQuery& listOf(Workspace& ws, Side side) const;
    void scheduleUpdate();
    void update();

    WorkspaceWindow& form_;
    SuggestionIndexes* indexes_ = nullptr;
    WeightLearning* learning_ = nullptr;
    // Candidates taken off a record's list: workspace, the record's side and code, the candidate.
    std::set<std::tuple<WorkspaceKind, Side, int, int>> rejected_;
    int selectNext_ = 0; // the row the next update selects
    SuggestionWindow* window_ = nullptr;
    QPushButton* button_ = nullptr;
    std::map<WorkspaceKind, Side> followed_{{WorkspaceKind::Partner, Side::Billing},
                                            {WorkspaceKind::Item, Side::Billing}};
    bool updatePending_ = false;
};
