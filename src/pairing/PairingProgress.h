#pragma once

#include <QMetaType>
#include <QString>

class BackgroundSession;
struct WorkspaceTables;

// How far one workspace is: of the billing records with a present code, how
// many are in a complete pair.
struct PairingProgress {
    long long paired = 0;
    long long total = 0;
    bool known = false;

    int percent() const { return total > 0 ? int(paired * 100 / total) : 0; } // rounded down
    QString caption() const;

    // One statement on the session; raises on failure.
    static PairingProgress count(BackgroundSession& session, const WorkspaceTables& tables);
};
Q_DECLARE_METATYPE(PairingProgress)
