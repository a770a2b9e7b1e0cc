#pragma once

#include "matching/MatchCandidate.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class SuggestionModel;

// The tool window "javaslatok": the record it proposes counterparts for, the ranked
// candidates (best first, the first one selected), a status line while an index is being
// built, the weights the ranking uses, and the button "párosítás". Delete takes the selected
// candidate off the record's list ("nem pár").
class SuggestionWindow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionWindow(QWidget* owner);

    void showRecord(const QString& heading);
    // Selects row `select` (the last one when there are fewer).
    void showCandidates(std::vector<MatchCandidate> candidates, bool withType, int select = 0);
    void showStatus(const QString& status);
    void showWeights(const QString& weights);
    // The code of the selected candidate; 0 when none is selected.
    int selectedCode() const;

    QTableView* view() const { return view_; }
    QPushButton* pairButton() const { return pairButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* recordLabel() const { return record_; }
    QLabel* weightsLabel() const { return weights_; }
    SuggestionModel* model() const { return model_; }

signals:
    void pairRequested();
    // Delete: the selected candidate is not the record's counterpart.
    void rejectRequested();
    // Ctrl+Z: the main window takes its last pairing back.
    void undoRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* record_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* weights_ = nullptr;
    QTableView* view_ = nullptr;
    SuggestionModel* model_ = nullptr;
    QPushButton* pairButton_ = nullptr;
};
