#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What an operator decided about one record besides pairing it: it has no counterpart on the
// other side ("nincs párja"), or it is to be looked at again later ("később"). A record is
// decided when it is paired or has no counterpart; one left for later still counts as left.
enum class DecisionKind { NoCounterpart, Later };

// The table that keeps the decisions (made by tools/prepare-database.sh, never by the tool):
// one row per decided record, keyed by workspace, side and code.
inline constexpr const char* kDecisionTable = "parositas_dontes";
// The table that keeps the operators' "nem pár" answers (NotPair), made alike: one row per pair
// of codes and workspace.
inline constexpr const char* kNotPairTable = "parositas_nem_par";

// The decision's key as the table and the notifications store it: "nincs_parja" or "kesobb".
// Only these two texts stand for a decision.
QString storedKey(DecisionKind kind);
// The decision a stored key names; nothing for any other text (compared exactly).
std::optional<DecisionKind> decisionKindFromStoredKey(QStringView key);
// The decision as the operator reads it: "nincs párja" or "később".
QString decisionCaption(DecisionKind kind);
