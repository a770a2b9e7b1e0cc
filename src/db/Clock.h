#pragma once

#include <QtGlobal>
#include <functional>

// The local date-and-time clock, in milliseconds. Tests replace it to make a
// slow ping or a clock step happen without waiting.
class Clock {
public:
    static qint64 nowMs();
    static void setOverride(std::function<qint64()> now); // empty restores the real clock
};
