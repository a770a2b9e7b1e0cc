#pragma once

#include "matching/BestCandidateFinder.h"
#include "matching/MatchIndex.h"
#include "matching/WorkQueue.h"
#include "pairing/WorkerThread.h"

#include <QObject>

#include <memory>

// Seeds a work queue off the window's thread: every record the index of the side followed
// shows (the ones left), with its best candidate in the other side's index
// (QueueSeeding), made into a WorkQueue on the worker. Nothing is read from the
// database. Both indexes are the window's own, shared: pairings may hide and show records
// meanwhile (a record paired during the fill may be seeded or not, so the owner lays the pairs
// heard meanwhile over the result), but nothing may rebuild, link or re-weigh them until the
// fill has ended (SuggestionIndexes::hold). Each record's refused candidates ("nem pár", a
// snapshot the fill's threads read) are left out as the suggestion window's list leaves them out;
// those said during the fill the owner lays over the result too. Progress and the queue come back as signals in the
// thread that made the fill; a fill stopped (cancel(), the destructor) sends nothing more.
class QueueFill : public QObject {
    Q_OBJECT
public:
    // hold: what keeps the indexes as they are (SuggestionIndexes::hold), let go when the fill
    // is deleted, after its thread has ended.
    QueueFill(std::shared_ptr<const MatchIndex> own, std::shared_ptr<const MatchIndex> other,
              std::shared_ptr<void> hold, RefusedCandidates refused = {}, QObject* parent = nullptr);
    ~QueueFill() override; // stops the work and waits for its thread

    void start();
    // Asks the work to stop and deletes the fill once its thread has ended, without waiting for
    // it (a few hundred records' queries at most): nothing more is sent.
    void dismiss();

    // While one lives, fills started wait before their work, until it is gone or they are
    // cancelled: for tests that act while a fill runs, whatever the size of their data.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

signals:
    // 0-100, when it changes.
    void progress(int percent);
    void finished(std::shared_ptr<WorkQueue> queue);

private:
    void work();
    void ended();

    std::shared_ptr<const MatchIndex> own_;
    std::shared_ptr<const MatchIndex> other_;
    std::shared_ptr<void> hold_;
    RefusedCandidates refused_;
    WorkerThread worker_;
    bool started_ = false;
    bool ended_ = false;
    bool dismissed_ = false;
};
