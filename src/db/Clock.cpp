/*
 * Reads the system clock unless a replacement is set; both methods share it through the static
 * inside override_().
 */
#include "db/Clock.h"

#include <QDateTime>

namespace {
std::function<qint64()>& override_()
{
    static std::function<qint64()> f;
    return f;
}
} // namespace

qint64 Clock::nowMs()
{
    if (override_()) return override_()();
    return QDateTime::currentDateTime().toMSecsSinceEpoch();
}

void Clock::setOverride(std::function<qint64()> now)
{
    override_() = std::move(now);
}
