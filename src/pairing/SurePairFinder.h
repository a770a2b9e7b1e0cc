#pragma once

#include "matching/NameNormalizer.h"
#include "matching/SurePairMatcher.h"
#include "pairing/SurePair.h"

#include <QByteArray>
#include <optional>
#include <vector>

class TZConnection;
struct WorkspaceSpec;

// Reads the unpaired records of both sides of a workspace and returns its sure
// pairs, ordered by billing name.
namespace SurePairFinder {

// The unpaired records of one side: as the matching reads them, and their name and
// type bytes as stored.
struct SideRecords {
    std::vector<SureRecord> records;
    std::vector<QByteArray> names;
    std::vector<std::optional<QByteArray>> types;
};

// The sure pairs with the unpaired records they were found among (for the likely pairs).
struct Found {
    std::vector<SurePair> pairs;
    SideRecords billing;
    SideRecords logistics;
    NameKind kind = NameKind::Partner;
};

std::vector<SurePair> find(TZConnection& connection, const WorkspaceSpec& design);
Found findWithRecords(TZConnection& connection, const WorkspaceSpec& design);

// The pair of billing record i and logistics record j of found.
SurePair pairOf(const Found& found, size_t i, size_t j);

} // namespace SurePairFinder
