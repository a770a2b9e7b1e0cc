#include "app/CheckRun.h"

#include "app/SurePairsOpener.h"

#include "check/MappingCheck.h"
#include "db/TZConnection.h"

#include <QMetaObject>

CheckRun::CheckRun(const SnapshotTarget& target, int lockTimeoutMs, const QString& exportDir, QObject* parent)
    : QObject(parent), target_(target), lockTimeoutMs_(lockTimeoutMs), exportDir_(exportDir)
{
    qRegisterMetaType<CheckResult>("CheckResult");
}

CheckRun::~CheckRun()
{
    // Cancelling first keeps the join short; destroying a std::thread that is still joinable would
    // end the program.
    cancel();
    if (thread_.joinable()) thread_.join();
}

void CheckRun::start()
{
    reader_ = std::make_shared<SnapshotReader>(target_, lockTimeoutMs_);
    running_ = true;
    // The pairs written in batches are judged by the threshold the "biztos párok" window starts at.
    const LikelyPairRule rule(SurePairsOpener::likelyThreshold());
    thread_ = std::thread([reader = reader_, exportDir = exportDir_, rule, run = this] {
        // Signals of this object cross to the window's thread queued; the object outlives the
        // thread (its destructor joins it).
        auto report = [run](int step, int steps, const QString& what) {
            QMetaObject::invokeMethod(
                run, [run, step, steps, what] { emit run->progressed(step, steps, what); }, Qt::QueuedConnection);
        };
        try {
            reader->open();
            CheckResult result = MappingCheck::run(*reader, exportDir, report, rule);
            reader->close(); // nothing of the run holds the server while the window shows its findings
            QMetaObject::invokeMethod(
                run,
                [run, result] {
                    run->running_ = false;
                    emit run->finished(result);
                },
                Qt::QueuedConnection);
        } catch (const Exception& e) {
            reader->close();
            const bool cancelled = reader->isCancelled();
            const QString message = e.message();
            QMetaObject::invokeMethod(
                run,
                [run, message, cancelled] {
                    run->running_ = false;
                    emit run->failed(message, cancelled);
                },
                Qt::QueuedConnection);
        }
    });
}

void CheckRun::cancel()
{
    if (reader_) reader_->cancel();
}
