#include "app/FailureReport.h"

#include "db/Errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <vector>

namespace {
FailureReport::Sink& sink()
{
    static FailureReport::Sink s;
    return s;
}

struct FollowUps {
    std::vector<std::function<void()>> work;
    int reporting = 0; // messages on screen
    bool queued = false;
    FailureReport::Deferral deferral;
};

FollowUps& followUps()
{
    static FollowUps f;
    return f;
}

void runFollowUps()
{
    FollowUps& f = followUps();
    while (!f.work.empty() && f.reporting == 0) {
        const std::function<void()> next = std::move(f.work.front());
        f.work.erase(f.work.begin());
        try {
            next();
        } catch (...) {
        }
    }
}
} // namespace

void FailureReport::setSink(Sink s)
{
    sink() = std::move(s);
}

void FailureReport::afterReport(std::function<void()> work)
{
    FollowUps& f = followUps();
    f.work.push_back(std::move(work));
    if (f.queued || !QCoreApplication::instance()) return;
    f.queued = true;
    // A message shown meanwhile runs the work when it closes; inside it nothing runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        followUps().queued = false;
        if (followUps().deferral)
            followUps().deferral(runFollowUps);
        else
            runFollowUps();
    });
}

void FailureReport::setDeferral(Deferral deferral)
{
    followUps().deferral = std::move(deferral);
}

void FailureReport::report(const std::exception& e)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        report(ours->message());
    else
        report(QString::fromLocal8Bit(e.what()));
}

void FailureReport::report(const QString& message)
{
    ++followUps().reporting;
    try {
        if (sink())
            sink()(message);
        else
            qWarning().noquote() << message;
    } catch (...) {
        --followUps().reporting;
        throw;
    }
    --followUps().reporting;
    runFollowUps();
}
