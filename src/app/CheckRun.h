#pragma once

#include "check/CheckResult.h"
#include "db/SnapshotReader.h"

#include <QObject>
#include <QString>
#include <memory>
#include <thread>

// One run of the mapping check (and, with a folder, the export) on a thread of its own, so
// that the window stays usable meanwhile. Progress and the end come as signals through the
// event loop. The snapshot's session is closed before the end is signalled, so that nothing
// of the check stays open on the server while the window shows its findings. cancel() stops the
// statement in hand; a run left running is cancelled and waited for when the object goes.
class CheckRun : public QObject {
    Q_OBJECT
public:
    CheckRun(const SnapshotTarget& target, int lockTimeoutMs, const QString& exportDir, QObject* parent = nullptr);
    ~CheckRun() override;

    void start();
    void cancel();
    bool isRunning() const { return running_; }

signals:
    void progressed(int step, int steps, const QString& what);
    void finished(const CheckResult& result);
    void failed(const QString& message, bool cancelled);

private:
    SnapshotTarget target_;
    int lockTimeoutMs_;
    QString exportDir_;
    std::shared_ptr<SnapshotReader> reader_;
    std::thread thread_;
    bool running_ = false;
};
