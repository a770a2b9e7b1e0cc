#include "pairing/AfterFailure.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
AfterFailure::Runner& runner()
{
    static AfterFailure::Runner r;
    return r;
}
} // namespace

namespace AfterFailure {

void setRunner(Runner r)
{
    runner() = std::move(r);
}

void run(std::function<void()> work)
{
    if (runner()) {
        runner()(std::move(work));
        return;
    }
    if (!QCoreApplication::instance()) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [work = std::move(work)] {
        try {
            work();
        } catch (...) {
        }
    });
}

} // namespace AfterFailure
