#pragma once

#include "matching/RankingWeights.h"
#include "pairing/WorkspaceKind.h"

#include <QtGlobal>
#include <optional>

class BackgroundSession;

// The table that keeps the learned weights (made by tools/prepare-database.sh, never by the
// tool): one row per workspace and version of the comparisons.
inline constexpr const char* kWeightsTable = "parositas_sulyok";

// Learned weights as the table kept them.
struct KeptWeights {
    RankingWeights weights;           // origin Learned, examples the labelled pairs they were estimated from
    qint64 estimatedMsSinceEpoch = 0; // when, by the server's clock
};

// The learned weights table, read and written on a background session. Only the row of this
// program's version of the comparisons (RankingWeights::comparisonsVersion()) is read or
// written: a row of another version belongs to other comparisons and is left alone.
class LearnedWeightsStore {
public:
    // What the session's user may do with the table; None when there is no table.
    enum class Access { None, Read, ReadWrite };
    static Access access(BackgroundSession& session);

    // The kept weights of the workspace; none when there is no row of this version, or its
    // weights are not a complete set of this version's comparisons.
    static std::optional<KeptWeights> read(BackgroundSession& session, WorkspaceKind workspace);
    // On a session opened with BackgroundSession::Transaction::Write, inside its transaction:
    // learned weights replace the workspace's row (who and when as the journal records them);
    // the defaults (too few examples to learn from) take the row away, so that nothing older
    // than the last estimate survives it.
    static void write(BackgroundSession& session, WorkspaceKind workspace, const RankingWeights& weights);
};
