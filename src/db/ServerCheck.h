#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class ServerLink;

// The check that runs before every open and every ad-hoc statement: ping the server; when the
// ping fails or is too slow, reconnect within the time budget, writing each step to the log
// it is given.
class ServerCheck {
public:
    struct Settings {
        qint32 timeoutSeconds = 30;  // the reconnect cycle's budget
        int pingThresholdMs = 20000; // the longest ping that passes
    };
    using Log = std::function<void(const QString& message)>;

    static void run(ServerLink& link, const Settings& settings, const Log& log);
};
