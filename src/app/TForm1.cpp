#include "app/TForm1.h"
#include "app/CycleLoader.h"

#include "app/BusyCursor.h"
#include "app/CheckWindowOpener.h"
#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/FailureDialog.h"
#include "app/FailureReport.h"
#include "app/FormFont.h"
#include "app/InteractionGate.h"
#include "app/LastPairingUndo.h"
#include "app/PostponedRefresh.h"
#include "app/ProgressDisplay.h"
#include "app/StatementActivity.h"
#include "app/SuggestionController.h"
#include "app/SurePairsDialog.h"
#include "app/SurePairsOpener.h"
#include "app/WindowReport.h"
#include "app/WorkspaceAssembly.h"
#include "app/YesNoQuestion.h"
#include "db/Errors.h"
#include "db/QueryModel.h"
#include "db/StatementExecutor.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/AfterFailure.h"
#include "pairing/DecisionEvents.h"
#include "pairing/OperatorReport.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingHistory.h"
#include "pairing/Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {
// A scrolling view receives its mouse events on its viewport, so the watched object is compared
// with the viewports of the cells and of the two headers, not with the grid itself.
bool isPartOf(QObject* watched, DBGrid* grid)
{
    return watched == grid->viewport() || watched == grid->horizontalHeader()->viewport() ||
           watched == grid->verticalHeader()->viewport();
}

// Turns f into a slot that reports a failure instead of letting an exception run into Qt's event
// loop, which does not support that. The slot keeps its own copy of f, so what f captures by
// reference must live as long as the connection.
template <class F>
auto guardedSlot(F f)
{
    return [f] { FailureReport::guarded(f); };
}

using R = WorkspaceRole;

// The window's named handlers of one workspace's controls.
struct WorkspaceHandlers {
    void (TForm1::*billingKeyPress)(int);
    void (TForm1::*logisticsKeyPress)(int);
    void (TForm1::*clearClick)();
    void (TForm1::*pairClick)();
};

// The one place that ties the numbered handlers to a workspace: bindEvents takes the click
// handlers from here, eventFilter the key handlers. Any kind other than Partner gets the item
// handlers.
const WorkspaceHandlers& handlersOf(const WorkspaceLayout& layout)
{
    static const WorkspaceHandlers partner{&TForm1::Edit_partner_3KeyPress, &TForm1::Edit_partner_4KeyPress,
                                           &TForm1::SpeedButton1Click, &TForm1::Button1Click};
    static const WorkspaceHandlers item{&TForm1::Edit_tetel_3KeyPress, &TForm1::Edit_tetel_4KeyPress,
                                        &TForm1::SpeedButton2Click, &TForm1::Button2Click};
    return layout.kind == WorkspaceKind::Partner ? partner : item;
}
} // namespace

TForm1::TForm1(const ConnectionSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), history_(std::make_unique<PairingHistory>())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VELTA adatbázis egyesítés előkészítés"));
    applyFormFont(this);
    form_.build(this);

    ZConnection1 = new TZConnection(this);
    ZConnection1->setObjectName(QStringLiteral("ZConnection1"));
    new BusyCursor(*ZConnection1, this);
    // Work of the pairing that follows a failure waits until the operator has read it.
    AfterFailure::setRunner(&FailureReport::afterReport);
    OperatorReport::setSink([](const QString& message) { FailureReport::report(message); });
    OperatorReport::setQuestion(
        [](const QString& question) { return YesNoQuestion::ask(QApplication::activeWindow(), question); });
    auto makeQuery = [this] { return new TZQuery(this); };
    ZQuery_tetel_3 = makeQuery();
    ZQuery_tetel_4 = makeQuery();
    ZQuery_tetel_kodok = makeQuery();
    ZQuery_partner = makeQuery();
    ZQuery_partner_3 = makeQuery();
    ZQuery_partner_4 = makeQuery();
    pairingEvents_ = new PairingEvents(this);
    pairingEvents_->listenOn(*ZConnection1);
    decisionEvents_ = new DecisionEvents(this);
    decisionEvents_->listenOn(*ZConnection1);
    assembly_ = std::make_unique<WorkspaceAssembly>(*this, form_, *ZConnection1, pairingEvents_, decisionEvents_,
                                                    history_.get());
    item_ = assembly_->make(::itemWorkspace(), ZQuery_tetel_3, ZQuery_tetel_4, ZQuery_tetel_kodok);
    partner_ = assembly_->make(::partnerWorkspace(), ZQuery_partner_3, ZQuery_partner_4, ZQuery_partner);
    progress_ = std::make_unique<ProgressDisplay>(*ZConnection1, *control<QLabel>(QStringLiteral("Label_parositva")),
                                                  [this]() -> const Workspace& { return visibleWorkspace(); });
    progress_->follow(*pairingEvents_, *decisionEvents_);
    undo_ = std::make_unique<LastPairingUndo>(
        *this, *history_, [this](WorkspaceKind kind) -> Workspace& { return workspace(kind); }, *progress_,
        [this] { return surePairsDialog() && surePairsDialog()->isWriting(); });
    surePairs_ = std::make_unique<SurePairsOpener>(
        *this, *history_, *progress_, [this]() -> Workspace& { return visibleWorkspace(); },
        [this] { undoLastPairing(); });
    check_ = std::make_unique<CheckWindowOpener>(*this);

    // The refresh timer counts from creation; the cycle disables it. A precise
    // timer never ticks before its interval has passed.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(500);
    Timer1->start();
    postponedRefresh_ = new PostponedRefresh(
        *ZConnection1, {ZQuery_tetel_kodok, ZQuery_partner},
        [this] { FailureReport::guarded([this] { RadioButton_data(); }); }, this);

    // The free left part of the top panel shows a statement that runs for a while, between
    // the suggestions and the check buttons.
    auto* running = new QLabel(control<QWidget>(QStringLiteral("Panel1")));
    running->setObjectName(QStringLiteral("Label_lekerdezes"));
    running->setGeometry(126, 12, kRunningLabelWidth, 15);
    new StatementActivity(ZConnection1, running, this);

    bindEvents();
    suggestions_ = new SuggestionController(*this);
    FormCreate();
}

// This body runs while the workspaces and helpers still exist, so whatever the closing of the
// queries calls can still reach them. Members are destroyed after it, child objects after the
// members.
TForm1::~TForm1()
{
    // Closing the link closes the queries first.
    ZConnection1->Disconnect();
}

std::array<const WorkspaceLayout*, 2> TForm1::partnerAndItemLayouts() const
{
    return {&workspaceLayout(::partnerWorkspace().kind), &workspaceLayout(::itemWorkspace().kind)};
}

DBGrid* TForm1::doubleClickGrid() const
{
    // Used both to install the event filter and to recognise the double click, so the two cannot
    // name different grids.
    return control<DBGrid>(workspaceLayout(::partnerWorkspace().kind).name(R::LogisticsGrid));
}

QueryModel* TForm1::dataSource(const QString& queryName) const
{
    return assembly_->dataSource(queryName);
}

void TForm1::bindEvents()
{
    ZConnection1->BeforeConnect = [this](TZConnection&) { ZConnection1BeforeConnect(); };
    // Each workspace has bound the open and scroll events of its three queries itself.

    // A tick that comes while a question, a message or a statement holds the gate waits for
    // it and then runs the cycle once.
    connect(Timer1, &QTimer::timeout, this, [this] {
        InteractionGate& gate = InteractionGate::instance();
        // The timer repeats, so it would otherwise tick again every 500 ms for as long as the gate
        // stays closed.
        if (gate.isClosed()) Timer1->stop();
        // The deferred call can come after the window is gone; the QPointer is null then and the
        // refresh is dropped.
        gate.deferUntilOpen(QStringLiteral("refresh"), [self = QPointer<TForm1>(this)] {
            if (self) FailureReport::guarded([&] { self->Timer1Timer(); });
        });
    });
    QStringList radioButtons{QStringLiteral("RadioButton_data_local"), QStringLiteral("RadioButton_data_tolmazin")};
    for (const WorkspaceLayout* layout : partnerAndItemLayouts())
        radioButtons << layout->name(R::ViewAll) << layout->name(R::ViewUnpaired) << layout->name(R::ViewPaired);
    for (const QString& name : radioButtons) {
        // Fires whenever a button turns checked, by the operator or by the program.
        connect(control<QRadioButton>(name), &QRadioButton::toggled, this, [this](bool checked) {
            // Changing over within a group raises toggled twice, for the button that goes off and
            // for the one that comes on. Reacting to the second alone gives one request per
            // change.
            if (checked) FailureReport::guarded([this] { RadioButton_data(); });
        });
    }
    for (const WorkspaceLayout* layout : partnerAndItemLayouts()) {
        const WorkspaceHandlers& handlers = handlersOf(*layout);
        // The filter sees a key before the box does; eventFilter tells the boxes apart by their
        // object names.
        control<QLineEdit>(layout->name(R::BillingEdit))->installEventFilter(this);
        control<QLineEdit>(layout->name(R::LogisticsEdit))->installEventFilter(this);
        // The member pointer is captured by value, because the handlers reference ends with this
        // turn of the loop.
        connect(control<QToolButton>(layout->name(R::ClearButton)), &QToolButton::clicked, this,
                guardedSlot([this, clear = handlers.clearClick] { (this->*clear)(); }));
        connect(control<QPushButton>(layout->name(R::PairButton)), &QPushButton::clicked, this,
                guardedSlot([this, pair = handlers.pairClick] { (this->*pair)(); }));
    }
    // A text box keeps Ctrl+Z for its own typing. The suggestion and sure pairs windows
    // pass it on here.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setObjectName(QStringLiteral("Shortcut_visszavonas"));
    connect(undo, &QShortcut::activated, this, guardedSlot([this] { undoLastPairing(); }));
    auto* sure = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    sure->setObjectName(QStringLiteral("Shortcut_biztos_parok"));
    connect(sure, &QShortcut::activated, this, guardedSlot([this] { openSurePairs(); }));
    connect(control<QPushButton>(QStringLiteral("Button_biztos_parok")), &QPushButton::clicked, this,
            guardedSlot([this] { openSurePairs(); }));
    auto* check = new QShortcut(QKeySequence(Qt::Key_F4), this);
    check->setObjectName(QStringLiteral("Shortcut_ellenorzes"));
    connect(check, &QShortcut::activated, this, guardedSlot([this] { openCheck(); }));
    connect(control<QPushButton>(QStringLiteral("Button_ellenorzes")), &QPushButton::clicked, this,
            guardedSlot([this] { openCheck(); }));
    // Switching pages reads nothing: the figures counted last are shown.
    connect(control<QTabWidget>(QStringLiteral("PageControl1")), &QTabWidget::currentChanged, this,
            [this] { progress_->show(); });
    // A double click anywhere in the partners' logistics grid: its cells, its titles and its row indicator.
    auto* logisticsGrid = doubleClickGrid();
    // These must be the same three viewports that isPartOf tests.
    for (QWidget* part : {logisticsGrid->viewport(), logisticsGrid->horizontalHeader()->viewport(),
                          logisticsGrid->verticalHeader()->viewport()})
        part->installEventFilter(this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A typed mapping row is written before the window goes; kept for correction, the window
    // stays. A row kept earlier is asked about again: it would be lost with the window.
    const bool settled = FailureReport::guarded([this] { ZConnection1->CheckBrowseMode(true); });
    // False means that the pending row could not be settled. Ignoring the event is what keeps the
    // window open, so the operator can still correct the row.
    if (!settled) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Watches the four text boxes for keys and the partners' logistics grid for double clicks. It
// returns false for both, so the watched widget still handles the event itself.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Reduces the key to one character code: both Enter keys give 13, "a" gives 97, "é" gives
        // 233, and a key without text, such as an arrow, gives 0.
        const int code = enter ? 13 : (key->text().isEmpty() ? 0 : key->text().at(0).unicode());
        const QString name = watched->objectName();
        // The key goes on to the box unchanged in every case.
        for (const WorkspaceLayout* layout : partnerAndItemLayouts()) {
            const WorkspaceHandlers& handlers = handlersOf(*layout);
            // The handler runs before the box has taken the key, so the box's text does not yet
            // contain the character just typed.
            if (name == layout->name(R::BillingEdit))
                FailureReport::guarded([&] { (this->*handlers.billingKeyPress)(code); });
            else if (name == layout->name(R::LogisticsEdit))
                FailureReport::guarded([&] { (this->*handlers.logisticsKeyPress)(code); });
        }
        return false;
    }
    // The zero timer puts the search off until control is back in the event loop, so the grid has
    // finished with the double click by then.
    if (event->type() == QEvent::MouseButtonDblClick && isPartOf(watched, doubleClickGrid())) {
        // The first click has already made the row under the mouse current.
        QTimer::singleShot(0, this, guardedSlot([this] { DBGrid3DblClick(); }));
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- start and refresh cycle --------------------------------------------------------

void TForm1::FormCreate()
{
    // Makes the central server the starting choice; ZConnection1BeforeConnect reads this button
    // when the first cycle connects.
    control<QRadioButton>(QStringLiteral("RadioButton_data_tolmazin"))->setChecked(true);
    for (const WorkspaceLayout* layout : partnerAndItemLayouts())
        control<QRadioButton>(layout->name(R::ViewUnpaired))->setChecked(true);
    for (const WorkspaceLayout* layout : partnerAndItemLayouts())
        control<QCheckBox>(layout->name(R::AutoFilter))->setChecked(false);
}

// Reads nothing itself; it asks for a refresh by arming the timer. Several changes in a row thus
// share one cycle: with a change at 0 ms and another at 200 ms, the second returns here and the
// lists are read once, at about 500 ms.
void TForm1::RadioButton_data()
{
    // Arming an armed timer leaves its countdown running.
    if (Timer1->isActive()) return;
    Timer1->start();
    // QTimer::start() returns no result, so a timer that could not be started shows only in
    // isActive().
    if (!Timer1->isActive()) throw Exception(QStringLiteral("Not enough timers available"));
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    // The cycle closes every list: a typed mapping row is written first, or the cycle waits
    // until it is written or dropped.
    postponedRefresh_->settleBeforeCycle();
    for (const WorkspaceLayout* layout : partnerAndItemLayouts()) {
        control<QLineEdit>(layout->name(R::LogisticsEdit))->setText(QString());
        control<QLineEdit>(layout->name(R::BillingEdit))->setText(QString());
    }
    ZConnection1->Disconnect();
    ZConnection1->Connect();
    CycleLoader::reloadAll(
        {ZQuery_tetel_kodok, ZQuery_tetel_3, ZQuery_tetel_4, ZQuery_partner, ZQuery_partner_3, ZQuery_partner_4});
    // The progress is counted beside the window's connection, which sends the six opens alone.
    updateProgress(*item_);
    updateProgress(*partner_);
    progress_->whenCounted([this] { WindowReport::writeIfAsked(*this); });
    emit refreshed();
}

// ---- undo, sure pairs, progress ------------------------------------------------------

void TForm1::undoLastPairing()
{
    undo_->run();
}
void TForm1::openSurePairs()
{
    surePairs_->open();
}
SurePairsDialog* TForm1::surePairsDialog() const
{
    return surePairs_->dialog();
}
void TForm1::openCheck()
{
    check_->open();
}
CheckWindow* TForm1::checkWindow() const
{
    return check_->window();
}

// ---- the window as its helpers see it ---------------------------------------------------

QWidget& TForm1::toolPanel() const
{
    return *control<QWidget>(QStringLiteral("Panel1"));
}

Workspace& TForm1::visibleWorkspace() const
{
    auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
    QWidget* partnerGrid = &workspaceControl(WorkspaceKind::Partner, R::BillingGrid);
    return pages->currentWidget() && pages->currentWidget()->isAncestorOf(partnerGrid) ? *partner_ : *item_;
}

void TForm1::showWorkspace(WorkspaceKind kind)
{
    control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentWidget(&workspaceControl(kind, R::Page));
}

QWidget& TForm1::workspaceControl(WorkspaceKind kind, WorkspaceRole role) const
{
    return *control<QWidget>(workspaceLayout(kind).name(role));
}

ServerAddress TForm1::serverAddress() const
{
    return ZConnection1->address();
}

ServerAddress TForm1::chosenServerAddress() const
{
    ServerAddress address = ZConnection1->address();
    if (control<QRadioButton>(QStringLiteral("RadioButton_data_tolmazin"))->isChecked()) {
        if (settings_.centralHost.isEmpty())
            throw EDatabaseError(
                QStringLiteral("Nincs megadva a központi szerver: írja be a server/centralHost értéket a(z) %1 fájlba, "
                               "vagy válassza a \u201Elocalhost\u201D helyet")
                    .arg(ConnectionSettings::userFile()));
        address.host = settings_.centralHost;
    }
    if (control<QRadioButton>(QStringLiteral("RadioButton_data_local"))->isChecked())
        address.host = QStringLiteral("localhost");
    address.port = settings_.port;
    address.database = settings_.database;
    address.passFile = settings_.passFile;
    return address;
}

QMetaObject::Connection TForm1::whenRefreshed(QObject* context, std::function<void()> f)
{
    return connect(this, &TForm1::refreshed, context, std::move(f));
}

QMetaObject::Connection TForm1::whenVisibleWorkspaceChanged(QObject* context, std::function<void()> f)
{
    return connect(control<QTabWidget>(QStringLiteral("PageControl1")), &QTabWidget::currentChanged, context,
                   [f = std::move(f)](int) { f(); });
}

const PairingProgress& TForm1::progressOf(const Workspace& workspace) const
{
    return progress_->of(workspace);
}
void TForm1::updateProgress(const Workspace& workspace)
{
    progress_->update(workspace);
}
bool TForm1::progressCounting() const
{
    return progress_->counting();
}

void TForm1::ZConnection1BeforeConnect()
{
    // The host from the location buttons (the central server or "localhost"; neither checked:
    // as it was), the rest from the settings.
    ZConnection1->setAddress(chosenServerAddress());
}

// ---- workspace events: each workspace handles its own; these name them ---------------

void TForm1::ZQuery_partner_3BeforeOpen()
{
    partner_->billingBeforeOpen();
}
void TForm1::ZQuery_partner_3AfterOpen()
{
    partner_->billingAfterOpen();
}
void TForm1::ZQuery_partner_4BeforeOpen()
{
    partner_->logisticsBeforeOpen();
}
void TForm1::ZQuery_partner_4AfterOpen()
{
    partner_->logisticsAfterOpen();
}
void TForm1::ZQuery_partner_4AfterScroll()
{
    partner_->logisticsAfterScroll();
}
void TForm1::ZQuery_tetel_3BeforeOpen()
{
    item_->billingBeforeOpen();
}
void TForm1::ZQuery_tetel_3AfterOpen()
{
    item_->billingAfterOpen();
}
void TForm1::ZQuery_tetel_4BeforeOpen()
{
    item_->logisticsBeforeOpen();
}
void TForm1::ZQuery_tetel_4AfterOpen()
{
    item_->logisticsAfterOpen();
}
void TForm1::ZQuery_tetel_4AfterScroll()
{
    item_->logisticsAfterScroll();
}
void TForm1::ZQuery_partnerBeforeOpen()
{
    partner_->mappingBeforeOpen();
}
void TForm1::ZQuery_partnerAfterOpen()
{
    partner_->mappingAfterOpen();
}
void TForm1::ZQuery_tetel_kodokBeforeOpen()
{
    item_->mappingBeforeOpen();
}
void TForm1::ZQuery_tetel_kodokAfterOpen()
{
    item_->mappingAfterOpen();
}
// Called through handlersOf from eventFilter, like the three key handlers after it. The key is the
// code computed there: 13 for Enter, 0 for a key without text.
void TForm1::Edit_partner_3KeyPress(int key)
{
    partner_->billingKeyPress(key);
}
void TForm1::Edit_tetel_3KeyPress(int key)
{
    item_->billingKeyPress(key);
}
void TForm1::Edit_partner_4KeyPress(int key)
{
    partner_->logisticsKeyPress(key);
}
void TForm1::Edit_tetel_4KeyPress(int key)
{
    item_->logisticsKeyPress(key);
}
// Number 1 belongs to the partner workspace and number 2 to the item workspace, for these buttons
// as for Button1 and Button2; handlersOf relies on that.
void TForm1::SpeedButton1Click()
{
    partner_->clearClick();
}
void TForm1::SpeedButton2Click()
{
    item_->clearClick();
}
// Runs one turn of the event loop after the double click, when the clicked row is already current
// in the logistics list.
void TForm1::DBGrid3DblClick()
{
    partner_->logisticsDoubleClick();
}
void TForm1::Button1Click()
{
    // The pairing runs inside recountAfter, which ties the recount to it. The workspace passed
    // must be the one that pairs, otherwise the wrong figures would be renewed.
    progress_->recountAfter(*partner_, [this] { partner_->pairClick(); });
}

void TForm1::Button2Click()
{
    // As in Button1Click, with the item workspace in both places.
    progress_->recountAfter(*item_, [this] { item_->pairClick(); });
}

// ---- statement executor ---------------------------------------------------------------

bool TForm1::ExecSqlLines(const QStringList& lines, TZConnection* connection)
{
    return StatementExecutor::ExecSqlLines(this, lines, connection);
}

bool TForm1::ExecSqlOn(const QString& text, TZConnection* connection)
{
    // The text becomes a single list element, even if it contains line breaks; nothing is split
    // here.
    return ExecSqlLines(QStringList{text}, connection);
}

bool TForm1::ExecSql(const QString& text)
{
    // This is the connection that the refresh cycle closes and opens again, so session state set
    // by a statement, such as a temporary table, does not outlast the next cycle.
    return ExecSqlOn(text, ZConnection1);
}
