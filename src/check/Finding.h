#pragma once

#include "pairing/Side.h"
#include "pairing/WorkspaceKind.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the check found about one mapping row or one source record.
enum class FindingKind {
    DuplicateCode,    // a code in more than one complete pair: blocks the merge
    MissingRecord,    // a complete pair naming a record its source table no longer holds: blocks the merge
    NameDiffers,      // the copied name differs from the source record's current one
    TypeDiffers,      // the same for an item's type
    BothCodesMissing, // a mapping row with neither code
    HalfFilled,       // a mapping row with one side only (for information)
    FormulaName,      // an exported text beginning with = + - @
    UndefinedByte,    // a stored byte that Windows-1250 leaves undefined, shown as U+FFFD
    // The operators' decisions (the decisions table, when the database keeps it):
    PairedNoCounterpart, // a record in a complete pair that is also decided "nincs párja": blocks the merge
    DecisionRenamed,     // a decided record whose name changed since the decision (for information)
    DecisionGone,        // a decision about a record its source table no longer holds (for information)
    // A complete pair whose two records an operator also answered "nem pár" (the "nem pár" table,
    // when the database keeps it); which of the two is right is the operator's call (for information).
    PairedNotPair,
    // Pairs written in a batch of the "biztos párok" window that the rules would now offer otherwise
    // (for information):
    BatchPairToReview, // in the group "átnézendő"
    BatchPairLeftOut,  // in no group
};

// Why the rules would put a pair in no group of the "biztos párok" window.
enum class BatchPairMiss {
    None,
    NotEachOthersBest, // a record of it has a better candidate, or is in a sure pair of another
    Apart,             // the names differ by a number or a company form
    BelowThreshold,    // its score is below the threshold
    NoLead,            // it does not lead the second best by the margin
};

struct Finding {
    WorkspaceKind workspace = WorkspaceKind::Partner;
    FindingKind kind = FindingKind::HalfFilled;
    std::optional<Side> side; // none when the finding is about the row as a whole
    // A finding about a mapping row carries the row's codes and names as stored (NULL: nullopt / "").
    bool mappingRow = true;
    std::optional<long long> code3, code4;
    QString name3, name4;
    // A finding about a source record: its code (and the side above).
    long long recordCode = 0;
    // The two texts a difference is between, the count of pairs of a duplicate code,
    // the text of a formula or undefined byte finding.
    QString stored, current;
    long long pairs = 0;
    // A finding about a decision: its stored key ("nincs_parja", "kesobb"), who decided and when
    // (as the server writes the time: "2026-03-02 09:00").
    QString decision, decidedBy, decidedAt;
    // A pair written in a batch: the words of its names the other leaves unexplained (to review),
    // or why it is in no group, with its score (0-100, when its records are each other's best)
    // and the threshold it was judged by.
    QStringList unexplained;
    BatchPairMiss miss = BatchPairMiss::None;
    int score = 0;
    double threshold = 0.0;

    bool blocksMerge() const
    {
        return kind == FindingKind::DuplicateCode || kind == FindingKind::MissingRecord ||
               kind == FindingKind::PairedNoCounterpart;
    }
    // The kind's short Hungarian name, as the list and the findings file show it.
    QString kindText() const;
    // One Hungarian sentence about it.
    QString description() const;
};

// The workspace's caption in the tool: "PARTNER" or "TETEL".
QString workspaceCaption(WorkspaceKind workspace);
