#pragma once

#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// The features a name is compared by, each a 64-bit hash with its count in the name:
// every word, and the character trigrams of every word padded at both ends (so a typing
// error or a cut word still shares most of its features, whatever the order of the words).
//
// Model codes and numbers are often written in pieces on one side and in one run on the
// other ("D-R410" / "DR410", "010-10823-00" / "0101082300"). So neighbouring words are glued
// when one holds a digit and the other holds a digit too or is at most three characters long:
// a run of up to four such pieces adds its glued words and the trigrams across every seam.
//
// The two lowest bits of a hash carry what the feature is: bit 0 its kind (word or trigram),
// bit 1 whether it comes from a word with a digit in it (a code, a size, a year).
struct NameFeature {
    std::uint64_t hash{0};
    std::uint32_t count{0};
};

class NameFeatures {
public:
    enum class Kind { Word = 0, Gram = 1 };

    // Sorted by hash, each hash once.
    static std::vector<NameFeature> of(const QStringList& foldedWords);
    // The same into out (cleared first); scratch is working space kept by the caller, so that
    // features of many names can be had without allocating for each.
    static void collect(const QStringView* words, std::size_t count, std::vector<NameFeature>& out,
                        std::vector<std::uint64_t>& scratch);
    // Every feature's hash into out (cleared first), in no order, as often as the feature occurs.
    static void hashesOf(const QStringView* words, std::size_t count, std::vector<std::uint64_t>& out);

    // The hash a single word has among a name's features.
    static std::uint64_t wordHashOf(QStringView word);

    static Kind kindOf(std::uint64_t hash) { return static_cast<Kind>(hash & 1U); }
    static bool isCode(std::uint64_t hash) { return (hash & 2U) != 0; }
};
