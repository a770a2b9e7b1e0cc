#pragma once

#include "check/CheckResult.h"
#include "db/SnapshotReader.h"

#include <QDialog>
#include <functional>
#include <memory>

class CheckRun;
class FindingsModel;
class ProgressChart;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

// "ellenőrzés": the check of the mapping tables, read on a thread of its own while the
// window stays usable. A list of the findings with a summary per workspace, the export
// ("exportálás") and the "haladás" chart. Enter or a double click on a finding asks the
// main window to select its mapping row and shows the answer. Escape cancels a running
// check; otherwise it closes the window.
class CheckWindow : public QDialog {
    Q_OBJECT
public:
    // `target`: where to read (the main window's current server and database).
    // `locate`: selects a finding's row in the main window and says what happened.
    using Locate = std::function<QString(const Finding&)>;
    CheckWindow(const SnapshotTarget& target, Locate locate, QWidget* parent = nullptr);
    ~CheckWindow() override;

    // A new check; with a folder, the export as well, from the same snapshot.
    void runCheck(const QString& exportDir = {});
    bool isRunning() const;
    const CheckResult& result() const { return result_; }
    FindingsModel& model() { return *model_; }

    void setTarget(const SnapshotTarget& target) { target_ = target; }

signals:
    // A run ended: done, failed or cancelled.
    void runEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void chooseExportFolder();
    void chooseFinding(const QModelIndex& index);
    void showResult(const CheckResult& result, const QString& exportDir);
    void showFailure(const QString& message, bool cancelled, bool exporting);
    void setRunning(bool running);

    SnapshotTarget target_;
    Locate locate_;
    CheckResult result_;
    std::unique_ptr<CheckRun> run_;
    QTabWidget* pages_ = nullptr;
    FindingsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* answer_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    ProgressChart* chart_ = nullptr;
    QLabel* chartNote_ = nullptr;
};
