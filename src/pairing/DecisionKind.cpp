#include "pairing/DecisionKind.h"

QString storedKey(DecisionKind kind)
{
    return kind == DecisionKind::NoCounterpart ? QStringLiteral("nincs_parja") : QStringLiteral("kesobb");
}

std::optional<DecisionKind> decisionKindFromStoredKey(QStringView key)
{
    if (key == QLatin1String("nincs_parja")) return DecisionKind::NoCounterpart;
    if (key == QLatin1String("kesobb")) return DecisionKind::Later;
    return std::nullopt;
}

QString decisionCaption(DecisionKind kind)
{
    return kind == DecisionKind::NoCounterpart ? QStringLiteral("nincs párja") : QStringLiteral("később");
}
