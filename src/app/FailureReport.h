#pragma once

#include "db/Errors.h"

#include <QString>
#include <exception>
#include <functional>

// Every event handler's failure ends that handler and comes here. The window
// installs the sink that shows the message box; without one it goes to the log.
class FailureReport {
public:
    using Sink = std::function<void(const QString& message)>;
    static void setSink(Sink sink);
    static void report(const std::exception& e);
    static void report(const QString& message);
    // Work that must wait until the operator has read the failure on its way (a list read
    // again after a failed pairing): it runs right after that failure's message is closed,
    // or on the next turn of the event loop when no message comes. Its own failures are
    // not reported: the first failure is the one the operator reads.
    static void afterReport(std::function<void()> work);
    // How afterReport's work waits when no message comes: by default it runs on the next turn
    // of the event loop; the window makes it wait for the end of the operation under way.
    using Deferral = std::function<void(std::function<void()> work)>;
    static void setDeferral(Deferral deferral);

    // Runs one handler; a failure ends it and is reported (an abort silently). Returns false on failure.
    template <class F>
    static bool guarded(F&& handler)
    {
        try {
            handler();
            return true;
        } catch (const EAbort&) {
            // Stopped on the operator's word: nothing to report.
        } catch (const std::exception& e) {
            report(e);
        } catch (...) {
            report(QStringLiteral("Ismeretlen hiba"));
        }
        return false;
    }
};
