#pragma once

#include "app/ControlSpec.h"
#include "db/ServerAddress.h"
#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QMetaObject>
#include <functional>

class DBGrid;
class DecisionEvents;
class PairingEvents;
class QObject;
class QWidget;
class Workspace;

// The main window as the helpers beside it see it (the suggestions, the check window and the
// finding locator): its two workspaces and their controls, the server it reads from, and when a
// refresh cycle has reloaded the lists. TForm1 implements it; a helper knows nothing else of
// the window, neither its components nor its handlers.
class WorkspaceWindow {
public:
    // The window itself: the parent of the helpers' own windows and shortcuts.
    virtual QWidget& widget() = 0;
    // The free left part of the top panel, where the helpers put their buttons.
    virtual QWidget& toolPanel() const = 0;

    virtual Workspace& workspace(WorkspaceKind kind) const = 0;
    // The workspace whose page is in front.
    virtual Workspace& visibleWorkspace() const = 0;
    // Brings a workspace's page to the front.
    virtual void showWorkspace(WorkspaceKind kind) = 0;
    // A control of a workspace's page by its role (ControlSpec.h names them).
    virtual QWidget& workspaceControl(WorkspaceKind kind, WorkspaceRole role) const = 0;
    // The grid of a workspace's source list on one side.
    DBGrid& grid(WorkspaceKind kind, Side side) const;

    // The server the window's lists are read from, as its connection last took it.
    virtual ServerAddress serverAddress() const = 0;
    // The server the location chosen in the window names, as the next connect would take it.
    // Raises EDatabaseError when that location is the central server and none is set.
    virtual ServerAddress chosenServerAddress() const = 0;

    // Pairings stored by this window and, as they are committed, by other sessions.
    virtual PairingEvents* pairingEvents() const = 0;
    // Decisions ("nincs párja", "később") stored by this window and, as they are committed,
    // by other sessions.
    virtual DecisionEvents* decisionEvents() const = 0;
    // Counts one workspace's progress again and shows it when its page is in front.
    virtual void updateProgress(const Workspace& workspace) = 0;
    // Ctrl+Z: takes this window's last pairing back.
    virtual void undoLastPairing() = 0;

    // Calls f, in context's thread and for as long as context lives, after every refresh cycle
    // that has reloaded the lists.
    virtual QMetaObject::Connection whenRefreshed(QObject* context, std::function<void()> f) = 0;
    // The same whenever another workspace's page comes to the front.
    virtual QMetaObject::Connection whenVisibleWorkspaceChanged(QObject* context, std::function<void()> f) = 0;

protected:
    ~WorkspaceWindow() = default;
};
