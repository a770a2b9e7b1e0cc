#pragma once

#include <QObject>

class TZConnection;

// The application-wide cursor while the connection's reconnect cycle runs: the hourglass from
// its start, the default cursor again when it ends, on every way out of it. The cursor is one
// value: whatever was set before the cycle is not kept.
class BusyCursor : public QObject {
    Q_OBJECT
public:
    BusyCursor(TZConnection& connection, QObject* parent);
};
