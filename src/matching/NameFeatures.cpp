#include "matching/NameFeatures.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
// Padding at both ends of a word for its trigrams.
constexpr char16_t kPad = 1;
// A piece of a code this long or shorter is glued to a neighbour that holds a digit.
constexpr qsizetype kShortPiece = 3;
// Runs of more pieces than this are not glued as a whole.
constexpr std::size_t kLongestRun = 4;

std::uint64_t mix(std::uint64_t h, char16_t c)
{
    return (h ^ c) * kFnvPrime;
}

std::uint64_t avalanche(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The two low bits of a hash say what the feature is.
std::uint64_t mark(std::uint64_t h, NameFeatures::Kind kind, bool code)
{
    return (h & ~std::uint64_t{3}) | static_cast<std::uint64_t>(kind) | (code ? std::uint64_t{2} : 0);
}

bool hasDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// A trigram's three characters fit in 48 bits: one avalanche of them is its hash.
std::uint64_t gram(char16_t a, char16_t b, char16_t c, bool code)
{
    const std::uint64_t packed = std::uint64_t{a} | (std::uint64_t{b} << 16) | (std::uint64_t{c} << 32);
    return mark(avalanche(packed), NameFeatures::Kind::Gram, code);
}

std::uint64_t wordHash(std::uint64_t fnv, bool code)
{
    return mark(avalanche(fnv), NameFeatures::Kind::Word, code);
}

} // namespace

std::uint64_t NameFeatures::wordHashOf(QStringView word)
{
    std::uint64_t h = kFnvOffset;
    for (const QChar c : word) h = mix(h, c.unicode());
    return wordHash(h, hasDigit(word));
}

void NameFeatures::hashesOf(const QStringView* words, std::size_t count, std::vector<std::uint64_t>& hashes)
{
    hashes.clear();
    bool previousHasDigit = false;
    std::size_t runStart = 0; // first word of the current run of glued pieces
    for (std::size_t i = 0; i < count; ++i) {
        const QStringView text = words[i];
        const bool code = hasDigit(text);
        std::uint64_t h = kFnvOffset;
        for (const QChar c : text) h = mix(h, c.unicode());
        hashes.push_back(wordHash(h, code));
        // Trigrams of "\1word\1".
        const qsizetype len = text.size() + 2;
        auto at = [&](qsizetype k) -> char16_t { return (k == 0 || k == len - 1) ? kPad : text.at(k - 1).unicode(); };
        for (qsizetype k = 0; k + 3 <= len; ++k) hashes.push_back(gram(at(k), at(k + 1), at(k + 2), code));

        // The previous word and this one glued, when they look like two pieces of one code.
        if (i == 0) {
            previousHasDigit = code;
            runStart = 0;
            continue;
        }
        const QStringView before = words[i - 1];
        const bool glue = (previousHasDigit && code) ||
                          ((previousHasDigit || code) && std::min(before.size(), text.size()) <= kShortPiece);
        previousHasDigit = code;
        if (!glue) {
            runStart = i;
            continue;
        }
        // Every glued run of up to kLongestRun pieces that ends here, as one word.
        for (std::size_t from = i - std::min(i - runStart, kLongestRun - 1); from < i; ++from) {
            std::uint64_t g = kFnvOffset;
            for (std::size_t p = from; p <= i; ++p) {
                for (const QChar c : words[p]) g = mix(g, c.unicode());
            }
            hashes.push_back(wordHash(g, true));
        }
        // The trigrams across the seam: the last one or two characters before it and the first after.
        auto glued = [&](qsizetype k) -> char16_t {
            return k < before.size() ? before.at(k).unicode() : text.at(k - before.size()).unicode();
        };
        const qsizetype gluedSize = before.size() + text.size();
        for (qsizetype k = std::max<qsizetype>(0, before.size() - 2); k < before.size() && k + 3 <= gluedSize; ++k)
            hashes.push_back(gram(glued(k), glued(k + 1), glued(k + 2), true));
    }
}

void NameFeatures::collect(const QStringView* words, std::size_t count, std::vector<NameFeature>& out,
                           std::vector<std::uint64_t>& scratch)
{
    std::vector<std::uint64_t>& hashes = scratch;
    hashesOf(words, count, hashes);
    out.clear();
    // Most names are short, and an insertion sort beats the general one on a few dozen hashes.
    if (hashes.size() > 64) {
        std::sort(hashes.begin(), hashes.end());
    } else {
        for (std::size_t i = 1; i < hashes.size(); ++i) {
            const std::uint64_t v = hashes[i];
            std::size_t j = i;
            for (; j > 0 && hashes[j - 1] > v; --j) hashes[j] = hashes[j - 1];
            hashes[j] = v;
        }
    }
    for (const std::uint64_t h : hashes) {
        if (!out.empty() && out.back().hash == h)
            ++out.back().count;
        else
            out.push_back({h, 1});
    }
}

std::vector<NameFeature> NameFeatures::of(const QStringList& foldedWords)
{
    std::vector<QStringView> views;
    views.reserve(static_cast<std::size_t>(foldedWords.size()));
    for (const QString& w : foldedWords) views.emplace_back(w);
    std::vector<NameFeature> features;
    std::vector<std::uint64_t> scratch;
    scratch.reserve(views.size() * 12);
    features.reserve(views.size() * 12);
    collect(views.data(), views.size(), features, scratch);
    return features;
}
