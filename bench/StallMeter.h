#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>

// The longest time the event loop did not run while an operation ran: a 1 ms timer notes
// every turn of the loop; the gaps between its ticks, from start() to stop() (or to now, by
// worst()), are the stalls.
class StallMeter {
public:
    using Clock = std::chrono::steady_clock;

    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        worst_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop()
    {
        tick();
        timer_.stop();
        return worst_;
    }
    // The longest gap so far, the one running now included.
    double worst()
    {
        tick();
        return worst_;
    }

private:
    void tick()
    {
        const auto now = Clock::now();
        worst_ = std::max(worst_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double worst_ = 0;
};
