#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

// The features a name is compared by, each a 64-bit hash with its count in the name:
// every word, and the character trigrams of every word padded at both ends (so a typing
// error or a cut word still shares most of its features, whatever the order of the words).
// The kind of a feature (word or trigram) sits in the hash's lowest bit.
struct NameFeature {
    std::uint64_t hash{0};
    std::uint32_t count{0};
};

class NameFeatures {
public:
    enum class Kind { Word = 0, Gram = 1 };

    // Sorted by hash, each hash once.
    static std::vector<NameFeature> of(const QStringList& foldedWords);
    static Kind kindOf(std::uint64_t hash) { return static_cast<Kind>(hash & 1U); }
};
