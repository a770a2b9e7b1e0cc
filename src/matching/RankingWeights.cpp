#include "matching/RankingWeights.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

double RankingWeights::linear(const PairFeatures& features) const
{
    double z = 0.0;
    for (int i = 0; i < PairFeatures::kCount; ++i) z += weights[static_cast<std::size_t>(i)] * features[i];
    return z;
}

double RankingWeights::probability(const PairFeatures& features, double leadOverOthers) const
{
    return 1.0 / (1.0 + std::exp(-(linear(features) + lead * leadOverOthers)));
}

std::vector<double> RankingWeights::leads(const std::vector<double>& z, double alone)
{
    std::vector<double> out(z.size(), 0.0);
    if (z.size() == 1) out[0] = std::max(0.0, z[0] - alone);
    if (z.size() < 2) return out;
    // The largest and the second largest value.
    std::size_t first = 0;
    for (std::size_t i = 1; i < z.size(); ++i) {
        if (z[i] > z[first]) first = i;
    }
    double second = -1e300;
    for (std::size_t i = 0; i < z.size(); ++i) {
        if (i != first) second = std::max(second, z[i]);
    }
    for (std::size_t i = 0; i < z.size(); ++i) out[i] = z[i] - (i == first ? second : z[first]);
    return out;
}

double RankingWeights::standingStepFor(NameKind kind)
{
    return kind == NameKind::Partner ? kPartnerStandingStep : 0.0;
}

std::vector<double> RankingWeights::probabilities(const std::vector<PairFeatures>& candidates,
                                                  double standingStep) const
{
    std::vector<double> z;
    std::vector<double> standing;
    z.reserve(candidates.size());
    standing.reserve(candidates.size());
    for (const PairFeatures& f : candidates) {
        z.push_back(linear(f));
        standing.push_back(f.standing() == PairFeatures::Standing::Clear ? z.back() : z.back() - standingStep);
    }
    // A record sharing nothing with the query compares as the constant alone.
    PairFeatures nothingShared;
    nothingShared[PairFeatures::Bias] = 1.0;
    const std::vector<double> l = leads(standing, linear(nothingShared));
    std::vector<double> p(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) p[i] = 1.0 / (1.0 + std::exp(-(z[i] + lead * l[i])));
    return p;
}

QString RankingWeights::description() const
{
    if (origin == Origin::Default) return QStringLiteral("alapértelmezett súlyok");
    return QStringLiteral("tanult súlyok (%1 példa)").arg(examples);
}

QString RankingWeights::sourceTable() const
{
    QString out;
    for (int i = 0; i < PairFeatures::kCount; ++i)
        out += QStringLiteral("        %1, // %2\n")
                   .arg(weights[static_cast<std::size_t>(i)], 0, 'f', 6)
                   .arg(QLatin1String(PairFeatures::name(i)));
    out += QStringLiteral("    };\n    w.lead = %1;\n").arg(lead, 0, 'f', 6);
    return out;
}

namespace {
const QString kLeadKey = QStringLiteral("lead");
} // namespace

QString RankingWeights::comparisonsVersion()
{
    QByteArray names;
    for (int i = 0; i < PairFeatures::kCount; ++i) names += QByteArray(PairFeatures::name(i)) + ',';
    const QByteArray digest = QCryptographicHash::hash(names, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1-%2-%3").arg(PairFeatures::kRevision).arg(PairFeatures::kCount).arg(QLatin1String(digest));
}

QByteArray RankingWeights::toJson() const
{
    QJsonObject o;
    for (int i = 0; i < PairFeatures::kCount; ++i)
        o.insert(QLatin1String(PairFeatures::name(i)), weights[static_cast<std::size_t>(i)]);
    o.insert(kLeadKey, lead);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<RankingWeights> RankingWeights::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.size() != PairFeatures::kCount + 1) return std::nullopt;
    const auto number = [&o](const QString& key) -> std::optional<double> {
        const QJsonValue v = o.value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
        return v.toDouble();
    };
    RankingWeights w;
    for (int i = 0; i < PairFeatures::kCount; ++i) {
        const std::optional<double> v = number(QLatin1String(PairFeatures::name(i)));
        if (!v) return std::nullopt;
        w.weights[static_cast<std::size_t>(i)] = *v;
    }
    const std::optional<double> lead = number(kLeadKey);
    if (!lead) return std::nullopt;
    w.lead = *lead;
    w.origin = Origin::Learned;
    return w;
}
