#include "app/CheckWindow.h"

#include "app/CheckRun.h"
#include "app/FindingsModel.h"
#include "app/ProgressChart.h"
#include "db/TZConnection.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The kind column of the folder dialog: Qt's catalogue leaves the kinds of folders and drives English.
class FolderKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot()) return QStringLiteral("Meghajtó");
        if (info.isDir()) return QStringLiteral("Mappa");
        return QFileIconProvider::type(info);
    }
};
} // namespace

CheckWindow::CheckWindow(const SnapshotTarget& target, Locate locate, QWidget* parent)
    : QDialog(parent), target_(target), locate_(std::move(locate))
{
    setObjectName(QStringLiteral("Form_ellenorzes"));
    setWindowTitle(QStringLiteral("ellenőrzés"));
    resize(900, 560);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl_ellenorzes"));

    auto* findingsPage = new QWidget;
    findingsPage->setObjectName(QStringLiteral("TabSheet_megallapitasok"));
    summary_ = new QLabel(findingsPage);
    summary_->setObjectName(QStringLiteral("Label_osszesites"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    model_ = new FindingsModel(this);
    grid_ = new QTableView(findingsPage);
    grid_->setObjectName(QStringLiteral("Grid_megallapitasok"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setColumnWidth(0, 80);
    grid_->setColumnWidth(1, 150);
    grid_->setColumnWidth(2, 60);
    grid_->setColumnWidth(3, 60);
    grid_->setColumnWidth(4, 150);
    grid_->setColumnWidth(5, 150);
    connect(grid_, &QTableView::doubleClicked, this, &CheckWindow::chooseFinding);
    grid_->installEventFilter(this);
    answer_ = new QLabel(findingsPage);
    answer_->setObjectName(QStringLiteral("Label_valasz"));
    answer_->setWordWrap(true);
    auto* findingsLayout = new QVBoxLayout(findingsPage);
    findingsLayout->addWidget(summary_);
    findingsLayout->addWidget(grid_, 1);
    findingsLayout->addWidget(answer_);
    pages_->addTab(findingsPage, QStringLiteral("megállapítások"));

    auto* chartPage = new QWidget;
    chartPage->setObjectName(QStringLiteral("TabSheet_haladas"));
    chart_ = new ProgressChart;
    auto* scroll = new QScrollArea(chartPage);
    scroll->setWidget(chart_);
    scroll->setWidgetResizable(true);
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->addWidget(scroll);
    pages_->addTab(chartPage, QStringLiteral("haladás"));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label_ellenorzes_allapot"));
    // A failure's message (a folder, what stayed as it was) is read whole: it has the window's
    // width above the buttons, and wraps.
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar_ellenorzes"));
    progress_->setValue(0);
    checkButton_ = new QPushButton(QStringLiteral("ellenőrzés"), this);
    checkButton_->setObjectName(QStringLiteral("Button_ellenorzes_ujra"));
    exportButton_ = new QPushButton(QStringLiteral("exportálás"), this);
    exportButton_->setObjectName(QStringLiteral("Button_exportalas"));
    cancelButton_ = new QPushButton(QStringLiteral("megszakítás (Esc)"), this);
    cancelButton_->setObjectName(QStringLiteral("Button_ellenorzes_megszakitas"));
    cancelButton_->setEnabled(false);
    connect(checkButton_, &QPushButton::clicked, this, [this] { runCheck(); });
    connect(exportButton_, &QPushButton::clicked, this, &CheckWindow::chooseExportFolder);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (run_) run_->cancel();
    });
    checkButton_->setAutoDefault(false);
    exportButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(checkButton_);
    buttons->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
}

// Destroying run_ cancels a run still going and waits for its thread.
CheckWindow::~CheckWindow() = default;

bool CheckWindow::isRunning() const
{
    return run_ && run_->isRunning();
}

void CheckWindow::runCheck(const QString& exportDir)
{
    if (isRunning()) return;
    run_ = std::make_unique<CheckRun>(target_, TZConnection::kLockTimeoutMs, exportDir);
    connect(run_.get(), &CheckRun::progressed, this, [this](int step, int steps, const QString& what) {
        progress_->setRange(0, steps);
        progress_->setValue(step);
        status_->setText(what + QStringLiteral(" …"));
    });
    connect(run_.get(), &CheckRun::finished, this,
            [this, exportDir](const CheckResult& r) { showResult(r, exportDir); });
    connect(run_.get(), &CheckRun::failed, this, [this, exportDir](const QString& message, bool cancelled) {
        showFailure(message, cancelled, !exportDir.isEmpty());
    });
    setRunning(true);
    status_->setText(exportDir.isEmpty() ? QStringLiteral("ellenőrzés fut …") : QStringLiteral("exportálás fut …"));
    run_->start();
}

void CheckWindow::setRunning(bool running)
{
    cancelButton_->setEnabled(running);
    checkButton_->setEnabled(!running);
    exportButton_->setEnabled(!running);
    // Fills the bar at the end of a run; showFailure() resets it to 0 afterwards, so there the
    // order of the two calls matters.
    if (!running) progress_->setValue(progress_->maximum());
}

void CheckWindow::showResult(const CheckResult& result, const QString& exportDir)
{
    result_ = result;
    setRunning(false);
    QStringList lines;
    for (const WorkspaceSummary& s : result.summaries) lines << s.text();
    lines << result.decisionLines();
    long long blocking = 0;
    for (const Finding& f : result.findings) blocking += f.blocksMerge() ? 1 : 0;
    lines << (blocking
                  ? QStringLiteral("%1 megállapítás, ebből %2 akadálya az egyesítésnek.")
                        .arg(result.findings.size())
                        .arg(blocking)
                  : QStringLiteral("%1 megállapítás; az egyesítésnek nincs akadálya.").arg(result.findings.size()));
    summary_->setText(lines.join(u'\n'));
    model_->setFindings(result.findings);
    chart_->setResult(result);
    answer_->clear();
    status_->setText(exportDir.isEmpty() ? QStringLiteral("kész")
                                         : QStringLiteral("kiírva ide: %1").arg(QDir::toNativeSeparators(exportDir)));
    emit runEnded();
}

void CheckWindow::showFailure(const QString& message, bool cancelled, bool exporting)
{
    setRunning(false);
    progress_->setValue(0);
    status_->setText(cancelled   ? QStringLiteral("megszakítva")
                     : exporting ? QStringLiteral("az exportálás nem sikerült: %1").arg(message)
                                 : QStringLiteral("az ellenőrzés nem sikerült: %1").arg(message));
    emit runEnded();
}

void CheckWindow::chooseExportFolder()
{
    // Qt's own dialog rather than the desktop's, so that it speaks Hungarian like the tool; its
    // main labels are set here, the rest (tool tips, columns, menus) come from Qt's catalogue.
    FolderKinds kinds;
    QFileDialog dialog(this, QStringLiteral("exportálás ide"));
    dialog.setIconProvider(&kinds);
    dialog.setObjectName(QStringLiteral("FileDialog_exportalas"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Keresés itt:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Mappa:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Kiválasztás"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Mégse"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString dir = dialog.selectedFiles().constFirst();
    if (!dir.isEmpty()) runCheck(dir);
}

void CheckWindow::chooseFinding(const QModelIndex& index)
{
    // Enter in an empty grid arrives with an invalid index.
    if (!index.isValid() || !locate_) return;
    // The view's row is used directly as the finding's number. This holds because the grid shows
    // model_ itself; a sorting proxy between them would need the index mapped first.
    answer_->setText(locate_(model_->finding(index.row())));
}

bool CheckWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list of findings: the finding's row in the main window.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseFinding(grid_->currentIndex());
            // Returning true keeps the key from the grid's own handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CheckWindow::keyPressEvent(QKeyEvent* e)
{
    // During a run Escape stops the run and leaves the dialog open; without this return QDialog
    // would close it. With no run going, Escape closes it as usual.
    if (e->key() == Qt::Key_Escape && isRunning()) {
        run_->cancel();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CheckWindow::reject()
{
    // Cancels without waiting, so the dialog hides at once. The run's end still arrives through
    // the event loop as long as this object lives, and runEnded() is then emitted from the hidden
    // dialog.
    if (run_) run_->cancel();
    QDialog::reject();
}
