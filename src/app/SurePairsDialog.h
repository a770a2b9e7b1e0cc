#pragma once

#include "pairing/SurePair.h"

#include <QDialog>
#include <vector>

class PairingHistory;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class SurePairsModel;
class Workspace;

// "biztos párok": the sure pairs of one workspace, each with a check box, and
// the writing of the checked ones in batches with a progress bar and a cancel
// button that stops after the batch in hand.
class SurePairsDialog : public QDialog {
    Q_OBJECT
public:
    // The pairs of this workspace, written on its mapping view's connection; every
    // batch stored goes into the history, one undo step each.
    SurePairsDialog(Workspace& workspace, PairingHistory& history, QWidget* parent = nullptr);

    void setPairs(std::vector<SurePair> pairs);
    SurePairsModel& model() { return *model_; }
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
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void showCounts();

    Workspace& workspace_;
    PairingHistory& history_;
    SurePairsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* report_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool writing_ = false;
    bool cancelled_ = false;
};
