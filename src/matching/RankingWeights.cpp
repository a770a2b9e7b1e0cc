#include "matching/RankingWeights.h"

#include <cmath>

double RankingWeights::probability(const PairFeatures& features) const
{
    double z = 0.0;
    for (int i = 0; i < PairFeatures::kCount; ++i)
        z += weights[static_cast<std::size_t>(i)] * features[i];
    return 1.0 / (1.0 + std::exp(-z));
}

QString RankingWeights::description() const
{
    if (origin == Origin::Default)
        return QStringLiteral("alapértelmezett súlyok");
    return QStringLiteral("tanult súlyok (%1 példa)").arg(examples);
}

QString RankingWeights::sourceTable() const
{
    QString out;
    for (int i = 0; i < PairFeatures::kCount; ++i)
        out += QStringLiteral("        %1, // %2\n").arg(weights[static_cast<std::size_t>(i)], 0, 'f', 6).arg(QLatin1String(PairFeatures::name(i)));
    return out;
}
