#include "pairing/ProgressCounter.h"

#include "db/Errors.h"
#include "db/SessionSetup.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

ProgressCounter::ProgressCounter(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<PairingProgress>();
}

ProgressCounter::~ProgressCounter() = default;

void ProgressCounter::count(const WorkspaceSpec& design, const ServerAddress& at)
{
    State& state = states_[design.kind];
    state.design = &design;
    if (state.running)
        state.next = at;
    else
        start(state, at);
}

void ProgressCounter::drop(WorkspaceKind workspace)
{
    states_.erase(workspace);
}

bool ProgressCounter::counting() const
{
    for (const auto& [kind, state] : states_)
        if (state.running) return true;
    return false;
}

void ProgressCounter::start(State& state, const ServerAddress& at)
{
    state.next.reset();
    state.running = std::make_unique<ProgressCount>(*state.design, at);
    ProgressCount* job = state.running.get();
    const WorkspaceKind kind = state.design->kind;
    connect(job, &ProgressCount::finished, this, [this, kind, job](const PairingProgress& progress) {
        const auto it = states_.find(kind);
        if (it == states_.end() || it->second.running.get() != job) return;
        State& s = it->second;
        // Its thread has ended or is about to: deleting it later waits for that.
        ProgressCount* done = s.running.release();
        done->setParent(this);
        done->deleteLater();
        if (s.next) {
            start(s, *s.next);
            return;
        }
        emit counted(kind, progress);
    });
    job->start();
}

ProgressCount::ProgressCount(const WorkspaceSpec& design, const ServerAddress& at, QObject* parent)
    : QObject(parent), design_(design),
      session_(worker_.session(at, {QStringLiteral("velta-haladas"), BackgroundSession::Texts::WindowCodePage,
                                    SessionSetup::kLockTimeoutMs}))
{
}

ProgressCount::~ProgressCount()
{
    worker_.stop();
}

void ProgressCount::start()
{
    worker_.start([this] { work(); });
}

void ProgressCount::work()
{
    PairingProgress progress;
    try {
        session_.open();
        progress = PairingProgress::count(session_, design_.kind, tablesOf(design_));
        session_.close();
    } catch (const Exception&) {
        // The figure is a help, not a step of any operation: it shows as unknown.
        progress = PairingProgress{};
    }
    if (!worker_.stopAsked()) emit finished(progress);
}
