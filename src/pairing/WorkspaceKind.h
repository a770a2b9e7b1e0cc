#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Which of the two pairing workspaces: the partners or the items.
enum class WorkspaceKind { Partner, Item };

// The workspace's key as the journal rows, the notifications and the check's files
// store it: "partner" or "tetel". Only these two texts stand for a workspace.
QString storedKey(WorkspaceKind kind);
// The workspace a stored key names; nothing for any other text (compared exactly).
std::optional<WorkspaceKind> workspaceKindFromStoredKey(QStringView key);
