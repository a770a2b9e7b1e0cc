#pragma once

#include "pairing/SurePair.h"

#include <vector>

class TZConnection;
struct WorkspaceSpec;

// Reads the unpaired records of both sides of a workspace and returns its sure
// pairs, ordered by billing name.
namespace SurePairFinder {
std::vector<SurePair> find(TZConnection& connection, const WorkspaceSpec& design);
}
