#pragma once

#include "db/BackgroundSession.h"

// Where a snapshot reads from: the same server, database and user as the window's
// connection, and the same password file.
using SnapshotTarget = ServerAddress;
using SnapshotRow = BackgroundRow;

// The mapping check's background session: its own short-lived snapshot, whose client encoding
// is UTF-8, so that no stored character has to fit a code page.
class SnapshotReader : public BackgroundSession {
public:
    SnapshotReader(const SnapshotTarget& target, int lockTimeoutMs)
        : BackgroundSession(target, {QStringLiteral("velta-ellenorzes"), Texts::Utf8, lockTimeoutMs})
    {
    }
};
