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
// built, and the button "párosítás".
class SuggestionWindow : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionWindow(QWidget* owner);

    void showRecord(const QString& heading);
    void showCandidates(std::vector<MatchCandidate> candidates, bool withType);
    void showStatus(const QString& status);
    // The code of the selected candidate; 0 when none is selected.
    int selectedCode() const;

    QTableView* view() const { return view_; }
    QPushButton* pairButton() const { return pairButton_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* recordLabel() const { return record_; }
    SuggestionModel* model() const { return model_; }

signals:
    void pairRequested();
    // Ctrl+Z: the main window takes its last pairing back.
    void undoRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* record_ = nullptr;
    QLabel* status_ = nullptr;
    QTableView* view_ = nullptr;
    SuggestionModel* model_ = nullptr;
    QPushButton* pairButton_ = nullptr;
};
