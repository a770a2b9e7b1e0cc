#include "matching/NameFeatures.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

std::uint64_t mix(std::uint64_t h, char16_t c)
{
    h ^= static_cast<std::uint64_t>(c & 0xff);
    h *= kFnvPrime;
    h ^= static_cast<std::uint64_t>(c >> 8);
    h *= kFnvPrime;
    return h;
}

std::uint64_t finish(std::uint64_t h, NameFeatures::Kind kind)
{
    // A final avalanche so the low bit is free for the kind.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return (h & ~std::uint64_t{1}) | static_cast<std::uint64_t>(kind);
}

} // namespace

std::vector<NameFeature> NameFeatures::of(const QStringList& foldedWords)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(foldedWords.size()) * 10);
    const std::uint64_t wordSeed = mix(kFnvOffset, u'w');
    const std::uint64_t gramSeed = mix(kFnvOffset, u'g');
    for (const QString& word : foldedWords) {
        std::uint64_t h = wordSeed;
        for (const QChar c : word)
            h = mix(h, c.unicode());
        hashes.push_back(finish(h, Kind::Word));
        // Trigrams of "\1word\1".
        const qsizetype len = word.size() + 2;
        auto at = [&](qsizetype k) -> char16_t {
            return (k == 0 || k == len - 1) ? char16_t{1} : word.at(k - 1).unicode();
        };
        for (qsizetype k = 0; k + 3 <= len; ++k)
            hashes.push_back(finish(mix(mix(mix(gramSeed, at(k)), at(k + 1)), at(k + 2)), Kind::Gram));
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<NameFeature> features;
    features.reserve(hashes.size());
    for (const std::uint64_t h : hashes) {
        if (!features.empty() && features.back().hash == h)
            ++features.back().count;
        else
            features.push_back({h, 1});
    }
    return features;
}
