#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A billing record and a logistics record that the sure pair rules match: the
// texts as shown, and the name and type bytes exactly as stored (in the
// database's encoding), by which a batch checks that the records are unchanged.
struct SurePair {
    int code3 = 0;
    QString name3;
    QString type3;
    int code4 = 0;
    QString name4;
    QString type4;
    QByteArray stored3, stored4;                        // the names
    std::optional<QByteArray> storedType3, storedType4; // items only; NULL as none
};
