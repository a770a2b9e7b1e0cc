#pragma once

#include "pairing/BatchWrite.h"
#include "pairing/LikelyPairSearch.h"
#include "pairing/SourceRecord.h"

#include <QDialog>
#include <vector>

class PairingHistory;
class QFrame;
class LikelyPairsModel;
class QLabel;
class QDoubleSpinBox;
class QProgressBar;
class QPushButton;
class QTableView;
class SurePairsModel;
class Workspace;

// "biztos párok": the sure pairs of one workspace, each with a check box, then the group
// "valószínű párok" (found in the background, unchecked, most doubtful first, every word of
// both names explained by the other) and the group "átnézendő" (the same, but a word of either
// name left unexplained, shown in bold), and the writing of the checked ones of every group
// (BatchWrite) with a progress bar, a cancel button that stops after the batch in hand, and a
// report of what was written. Space ticks or unticks the current row, Ctrl+A ticks every row of
// its group (never of "átnézendő", whose pairs are ticked one by one); Tab and Shift+Tab (also
// with Ctrl) move between the groups' lists, and the group that has the keyboard is framed.
// The threshold of the likely pairs is a control of the window, for the session only: never
// below the one the search ran with (the settings'), and a change takes every tick off. The
// buttons are for the mouse only: they never take the keyboard, so Space always ticks.
class SurePairsDialog : public QDialog {
    Q_OBJECT
public:
    // The pairs of this workspace, written on its mapping view's connection; every
    // batch stored goes into the history, one undo step each.
    SurePairsDialog(Workspace& workspace, PairingHistory& history, QWidget* parent = nullptr);

    void setPairs(std::vector<RecordPair> pairs);
    // Starts finding the likely pairs and the pairs to review among found's records (the dialog
    // owns the search); the rule's threshold is the lowest the window's control allows.
    void findLikelyPairs(SurePairFinder::Found found, const LikelyPairRule& rule);
    SurePairsModel& model() { return *model_; }
    LikelyPairsModel& likelyModel() { return *likelyModel_; }
    LikelyPairsModel& reviewModel() { return *reviewModel_; }
    // The threshold the groups are shown at; raised with the control (or this), never below the
    // rule's. Every tick of every group is taken off when it changes.
    double threshold() const;
    void setThreshold(double threshold);
    // True while the likely pairs are being found.
    bool isSearching() const { return search_ != nullptr; }
    bool isWriting() const { return writing_; }

    // Writes the checked pairs (the button "párosítás", Ctrl+Return).
    void writeChecked();

signals:
    // After a write run in which at least one batch was stored.
    void written();
    // Ctrl+Z: the main window takes its last pairing (a batch) back.
    void undoRequested();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    // Tab, Shift+Tab, Ctrl+Tab or Ctrl+Shift+Tab in a group's list: the next or previous group.
    void moveToGroup(QTableView* from, bool forward);
    void markKeyboardGroup();
    void showCounts();
    void searchEnded();
    void thresholdChanged(double threshold);
    // The report's lines naming the skipped pairs (empty: none skipped).
    static QString skippedText(const std::vector<PairWriter::Skipped>& skipped);

    SurePairsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QFrame* sureFrame_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* report_ = nullptr;
    QProgressBar* progress_ = nullptr;
    LikelyPairsModel* likelyModel_ = nullptr;
    QTableView* likelyGrid_ = nullptr;
    QFrame* likelyFrame_ = nullptr;
    QLabel* likelyCounts_ = nullptr;
    QProgressBar* likelyProgress_ = nullptr;
    QPushButton* likelyCancel_ = nullptr;
    QDoubleSpinBox* threshold_ = nullptr;
    LikelyPairsModel* reviewModel_ = nullptr;
    QTableView* reviewGrid_ = nullptr;
    QFrame* reviewFrame_ = nullptr;
    QLabel* reviewCounts_ = nullptr;
    LikelyPairSearch* search_ = nullptr;
    QString likelyState_; // why the group is empty: searching, cancelled
    QPushButton* writeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    // The list of the group that has (or, while the window is inactive, last had) the keyboard.
    QTableView* keyboardGroup_ = nullptr;
    bool writing_ = false;
    bool cancelled_ = false;
    BatchWrite batches_;
};
