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
            report(QStringLiteral("Unknown failure"));
        }
        return false;
    }
};
