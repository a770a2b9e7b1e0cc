#pragma once

class TZQuery;

// The check that runs before every open and every ad-hoc statement: ping the
// server; when the ping fails or is too slow, reconnect within the query's
// time budget, logging each step to the debug log.
class ServerCheck {
public:
    static void run(TZQuery& query);
    static void setPingThresholdMs(int ms); // 20000 unless a test says otherwise
    static int pingThresholdMs();
};
