#pragma once

#include "app/FormBuilder.h"
#include "app/WorkspaceWindow.h"
#include "db/ConnectionSettings.h"
#include "pairing/WorkspaceKind.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class CheckWindow;
class CheckWindowOpener;
class DBGrid;
class DecisionEvents;
class LastPairingUndo;
class PairingEvents;
class PairingHistory;
class PostponedRefresh;
class ProgressDisplay;
class QTimer;
class QueryModel;
class SuggestionController;
class SurePairsDialog;
class SurePairsOpener;
struct PairingProgress;
class TZConnection;
class TZQuery;
class Workspace;
class WorkspaceAssembly;
struct WorkspaceLayout;

// The main window. It owns the connection, the six queries, their grid models
// and the refresh timer, and binds each event to its handler; the workspace
// logic lives in Workspace. The helpers beside it see it as a WorkspaceWindow.
class TForm1 : public QWidget, public WorkspaceWindow {
    Q_OBJECT
public:
    explicit TForm1(const ConnectionSettings& settings = ConnectionSettings::load(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Components.
    TZConnection* ZConnection1 = nullptr;
    TZQuery* ZQuery_tetel_3 = nullptr;
    TZQuery* ZQuery_tetel_4 = nullptr;
    TZQuery* ZQuery_tetel_kodok = nullptr;
    TZQuery* ZQuery_partner = nullptr;
    TZQuery* ZQuery_partner_3 = nullptr;
    TZQuery* ZQuery_partner_4 = nullptr;
    QTimer* Timer1 = nullptr;

    template <class T>
    T* control(const QString& name) const
    {
        return form_.get<T>(name);
    }
    QueryModel* dataSource(const QString& queryName) const;
    ConnectionSettings& settings() { return settings_; }
    SuggestionController& suggestions() const { return *suggestions_; }

    // WorkspaceWindow.
    QWidget& widget() override { return *this; }
    QWidget& toolPanel() const override;
    Workspace& workspace(WorkspaceKind kind) const override
    {
        return kind == WorkspaceKind::Partner ? *partner_ : *item_;
    }
    Workspace& visibleWorkspace() const override;
    void showWorkspace(WorkspaceKind kind) override;
    QWidget& workspaceControl(WorkspaceKind kind, WorkspaceRole role) const override;
    ServerAddress serverAddress() const override;
    ServerAddress chosenServerAddress() const override;
    PairingEvents* pairingEvents() const override { return pairingEvents_; }
    DecisionEvents* decisionEvents() const override { return decisionEvents_; }
    // Counts in the background; a figure shows once its count has come back.
    void updateProgress(const Workspace& workspace) override;
    // A batch is taken back after a question.
    void undoLastPairing() override;
    QMetaObject::Connection whenRefreshed(QObject* context, std::function<void()> f) override;
    QMetaObject::Connection whenVisibleWorkspaceChanged(QObject* context, std::function<void()> f) override;

    const PairingProgress& progressOf(const Workspace& workspace) const;
    // A progress count asked for has not come back yet.
    bool progressCounting() const;
    PairingHistory& pairingHistory() { return *history_; }
    // Ctrl+B and "biztos párok": the sure pairs of the visible workspace.
    void openSurePairs();
    SurePairsDialog* surePairsDialog() const;
    // F4 and "ellenőrzés (F4)": the check of the mapping tables.
    void openCheck();
    CheckWindow* checkWindow() const;

    // Handlers.
    void FormCreate();
    void Timer1Timer();
    void RadioButton_data();
    void ZConnection1BeforeConnect();
    void ZQuery_partner_3BeforeOpen();
    void ZQuery_partner_3AfterOpen();
    void ZQuery_partner_4BeforeOpen();
    void ZQuery_partner_4AfterOpen();
    void ZQuery_partner_4AfterScroll();
    void ZQuery_tetel_3BeforeOpen();
    void ZQuery_tetel_3AfterOpen();
    void ZQuery_tetel_4BeforeOpen();
    void ZQuery_tetel_4AfterOpen();
    void ZQuery_tetel_4AfterScroll();
    void ZQuery_partnerBeforeOpen();
    void ZQuery_partnerAfterOpen();
    void ZQuery_tetel_kodokBeforeOpen();
    void ZQuery_tetel_kodokAfterOpen();
    void Edit_partner_3KeyPress(int key);
    void Edit_tetel_3KeyPress(int key);
    void Edit_partner_4KeyPress(int key);
    void Edit_tetel_4KeyPress(int key);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void DBGrid3DblClick();
    void Button1Click();
    void Button2Click();

    // Statement executor.
    bool ExecSqlLines(const QStringList& lines, TZConnection* connection);
    bool ExecSqlOn(const QString& text, TZConnection* connection);
    bool ExecSql(const QString& text);

signals:
    // A refresh cycle has reloaded the six lists.
    void refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindEvents();
    // The layouts of the partner and of the item workspace, in that order.
    std::array<const WorkspaceLayout*, 2> partnerAndItemLayouts() const;
    // The grid whose double click searches (the partners' logistics list).
    DBGrid* doubleClickGrid() const;

    ConnectionSettings settings_;
    FormBuilder form_;
    PairingEvents* pairingEvents_ = nullptr;
    DecisionEvents* decisionEvents_ = nullptr;
    std::unique_ptr<WorkspaceAssembly> assembly_;
    std::unique_ptr<Workspace> partner_;
    std::unique_ptr<Workspace> item_;
    SuggestionController* suggestions_ = nullptr;
    std::unique_ptr<PairingHistory> history_;
    std::unique_ptr<ProgressDisplay> progress_;
    std::unique_ptr<LastPairingUndo> undo_;
    std::unique_ptr<SurePairsOpener> surePairs_;
    std::unique_ptr<CheckWindowOpener> check_;
    PostponedRefresh* postponedRefresh_ = nullptr;
};
