#pragma once

#include "db/ServerAddress.h"
#include "pairing/PairingProgress.h"
#include "pairing/WorkerThread.h"
#include "pairing/WorkspaceKind.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

struct WorkspaceSpec;
class ProgressCount;

// Counts the workspaces' progress on background sessions, off the window's thread and
// connection. At most one count of a workspace runs; one asked for meanwhile starts when it
// ends, and only that later one is reported (the first may have read before the change it was
// asked for). Figures come back as a signal on the thread that made the counter.
class ProgressCounter : public QObject {
    Q_OBJECT
public:
    explicit ProgressCounter(QObject* parent = nullptr);
    ~ProgressCounter() override; // stops the counts under way, their statements cancelled

    // Counts the workspace again on a session of its own at that address.
    void count(const WorkspaceSpec& design, const ServerAddress& at);
    // Forgets the workspace's count under way and the one asked for after it.
    void drop(WorkspaceKind workspace);
    // A count runs or waits to run.
    bool counting() const;

signals:
    // The figure, or an unknown one when the count failed.
    void counted(WorkspaceKind workspace, PairingProgress progress);

private:
    struct State {
        std::unique_ptr<ProgressCount> running;
        const WorkspaceSpec* design = nullptr;
        std::optional<ServerAddress> next; // asked for while one ran
    };

    void start(State& state, const ServerAddress& at);

    std::map<WorkspaceKind, State> states_;
};

// One count of one workspace on its worker's session.
class ProgressCount : public QObject {
    Q_OBJECT
public:
    ProgressCount(const WorkspaceSpec& design, const ServerAddress& at, QObject* parent = nullptr);
    ~ProgressCount() override; // cancels the statement under way and waits for the thread

    void start();

signals:
    void finished(PairingProgress progress);

private:
    void work();

    const WorkspaceSpec& design_;
    WorkerThread worker_;
    BackgroundSession& session_; // the worker's
};
