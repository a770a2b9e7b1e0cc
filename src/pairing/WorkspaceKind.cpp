/*
 * Converts a workspace to its stored text and back, so both functions must keep using the same two
 * words.
 */
#include "pairing/WorkspaceKind.h"

QString storedKey(WorkspaceKind kind)
{
    return kind == WorkspaceKind::Partner ? QStringLiteral("partner") : QStringLiteral("tetel");
}

std::optional<WorkspaceKind> workspaceKindFromStoredKey(QStringView key)
{
    if (key == QLatin1String("partner")) return WorkspaceKind::Partner;
    if (key == QLatin1String("tetel")) return WorkspaceKind::Item;
    return std::nullopt;
}
