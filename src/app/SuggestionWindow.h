#pragma once

#include "matching/MatchCandidate.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class SuggestionModel;
struct SuggestionExplanation;

// The tool window "javaslatok": the record it proposes counterparts for, the ranked
// candidates (best first, numbered 1 to 9, the first one selected), a status line while an
// index is being built, the weights the ranking uses, a line saying what the last key did, and
// the buttons of the decisions, each with its key.
//
// The keys are the window's own: 1-9 pair the record with that candidate, Ctrl+Enter with the
// selected one, N decides "nincs párja", S "később", Delete takes the selected candidate off
// the record's list ("nem pár"), Ctrl+Z takes the last decision back, Esc closes the window (a
// running statement Esc cancels before it gets here; work running for the window, such as the
// filling of the work queue, it stops first: setEscapeCancels). A decision key belongs to the record
// shown when it was pressed: one held back while the tool waited on the server arrives late
// (not spontaneous) and is dropped with keyDropped, never applied to the record shown by then.
class SuggestionWindow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionWindow(QWidget* owner);

    void showRecord(const QString& heading);
    // Selects row `select` (the last one when there are fewer).
    void showCandidates(std::vector<MatchCandidate> candidates, bool withType, int select = 0);
    // The same with each candidate's explanation (bold words, clashes), one per candidate.
    void showCandidates(std::vector<MatchCandidate> candidates, std::vector<SuggestionExplanation> explained,
                        bool withType, int select = 0);
    void showStatus(const QString& status);
    void showWeights(const QString& weights);
    // What the last key did, to which record.
    void showDecision(const QString& text);
    // The code of the selected candidate; 0 when none is selected.
    int selectedCode() const;
    // The row of the selected candidate; -1 when none is selected.
    int selectedRow() const;
    void selectRow(int row);
    // Esc first asks this to stop work running for the window (true: something was stopped, and
    // the window stays open); it closes the window only when nothing ran.
    void setEscapeCancels(std::function<bool()> cancel) { escapeCancels_ = std::move(cancel); }

    QTableView* view() const { return view_; }
    QPushButton* pairButton() const { return pairButton_; }
    QPushButton* noCounterpartButton() const { return noCounterpartButton_; }
    QPushButton* laterButton() const { return laterButton_; }
    QPushButton* rejectButton() const { return rejectButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* recordLabel() const { return record_; }
    QLabel* weightsLabel() const { return weights_; }
    QLabel* decisionLabel() const { return decision_; }
    SuggestionModel* model() const { return model_; }

signals:
    void pairRequested();
    // 1-9: the candidate on that row (0-based) is the record's counterpart.
    void pairRowRequested(int row);
    // N: the record has no counterpart; S: it is looked at again later.
    void noCounterpartRequested();
    void laterRequested();
    // Delete: the selected candidate is not the record's counterpart.
    void rejectRequested();
    // Ctrl+Z: the main window takes its last decision back.
    void undoRequested();
    // A decision key that arrived after the tool had waited on the server: it was pressed for
    // the record shown then, and is not applied.
    void keyDropped(const QString& key);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static bool isOwnKey(const QKeyEvent* e);

    QLabel* record_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* weights_ = nullptr;
    QLabel* decision_ = nullptr;
    QTableView* view_ = nullptr;
    SuggestionModel* model_ = nullptr;
    QPushButton* pairButton_ = nullptr;
    QPushButton* noCounterpartButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
    QPushButton* rejectButton_ = nullptr;
    std::function<bool()> escapeCancels_;
};
