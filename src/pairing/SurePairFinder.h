#pragma once

#include "matching/NameNormalizer.h"
#include "matching/SurePairMatcher.h"
#include "pairing/SourceRecord.h"

#include <QPair>
#include <QSet>
#include <vector>

class TZConnection;
struct WorkspaceSpec;

// Reads the unpaired records of both sides of a workspace and returns its sure
// pairs, ordered by billing name.
namespace SurePairFinder {

// The unpaired records of one side: as the matching reads them, and the values of their text
// pair fields as stored (in the database's encoding), `width` per record in the design's order.
struct SideRecords {
    std::vector<SureRecord> records;
    size_t width = 0;
    std::vector<SqlParam> texts;
};

// The sure pairs with the unpaired records they were found among (for the likely pairs).
struct Found {
    const WorkspaceSpec* design = nullptr;
    std::vector<RecordPair> pairs;
    // The "nem pár"s of the workspace (billing code, logistics code), read with the records:
    // never offered as a sure, likely or review pair.
    QSet<QPair<int, int>> notPairs;
    SideRecords billing;
    SideRecords logistics;
    NameKind kind = NameKind::Partner;
};

std::vector<RecordPair> find(TZConnection& connection, const WorkspaceSpec& design);
Found findWithRecords(TZConnection& connection, const WorkspaceSpec& design);

// The pair of billing record i and logistics record j of found.
RecordPair pairOf(const Found& found, size_t i, size_t j);

} // namespace SurePairFinder
