/*
 * Turns each name into a profile, then two profiles into a set of numbers that say how alike the
 * names are. profile does the work that depends on one name alone: it hashes the folded words into
 * features, weighs them by idf and pulls out numbers, codes and the company form. compare walks
 * the two sorted feature lists for the cosines, then pairs the words through matchWords, whose
 * partners feed coverage, leftovers and word order. Both profiles need idf values of one source,
 * because compare multiplies and scales them together. The word tests are separate static
 * functions that compare shares with the matching helpers.
 */
#include "matching/NameComparison.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Company forms as the normalised words hold them, Hungarian and the common foreign ones.
bool isForm(const QString& word)
{
    // The entries must be spelled as the normaliser writes them, lower case and without accents,
    // or the lookup misses them. The "estsa" it writes for the partner ending is not among them,
    // so unexplained treats that as an ordinary word.
    static const QSet<QString> forms{"kft",
                                     "bt",
                                     "zrt",
                                     "nyrt",
                                     "kkt",
                                     "rt",
                                     "kht",
                                     "nonprofit",
                                     "ev",
                                     "szovetkezet",
                                     "termeloszovetkezet",
                                     "alapitvany",
                                     "egyesulet",
                                     "inc",
                                     "ltd",
                                     "llc",
                                     "corp",
                                     "co",
                                     "gmbh",
                                     "ag",
                                     "sa",
                                     "srl",
                                     "plc"};
    return forms.contains(word);
}

// A Roman numeral of two to four letters ("ii", "iv", "xiii"): it tells firms apart as a
// number does ("Zalai Ingatlankezelő IV. Szövetkezet").
bool isRomanNumeral(const QString& word)
{
    // A single "v" or "x" stays a plain word and does not enter the numbers. Only the letters are
    // tested, not their order, so "vix" passes as well as "xiv".
    if (word.size() < 2 || word.size() > 4) return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'i' || c == u'v' || c == u'x'; });
}

// The share of a feature in the index's own vectors: trigrams most, whole words a little,
// features of words with a digit half as much again.
double indexShare(std::uint64_t hash)
{
    // A trigram gets 1.0 and a word 0.3; with a digit in the source word they get 1.5 and 0.45.
    // profile puts this share into the norm and compare into the dot product, so both must take it
    // from here or the index cosine loses its scale.
    const double share = NameFeatures::kindOf(hash) == NameFeatures::Kind::Word ? 0.3 : 1.0;
    return NameFeatures::isCode(hash) ? share * 1.5 : share;
}

// Dampens repeats: a feature met once weighs 1, twice about 1.69, four times about 2.39. The count
// must be at least 1, which NameFeatures::collect ensures, since the logarithm of 0 is minus
// infinity.
double tfWeight(std::uint32_t tf)
{
    return 1.0 + std::log(static_cast<double>(tf));
}

// Greedy one-to-one match of the words of a to those of b: exact first, then nearly the same,
// then a word cut short ("flex" for "flexibilis"), either way round.
// Returns for every word of a the position of its partner in b, or -1.
std::vector<int> matchWords(const QStringList& a, const QStringList& b)
{
    std::vector<int> partner(static_cast<std::size_t>(a.size()), -1);
    // Keeps a word of b from being given out twice: for "bau bau" against "bau" the second word
    // stays at -1.
    std::vector<bool> used(static_cast<std::size_t>(b.size()), false);
    using Same = bool (*)(QStringView, QStringView);
    const Same passes[] = {[](QStringView x, QStringView y) { return x == y; }, &NameComparison::nearlySame,
                           &NameComparison::cutShort};
    // The passes form the outer loop so that exact pairs are settled before a looser test may
    // claim a word. With a = "flexibilis flex" and b = "flex", the exact pass gives "flex" to the
    // second word; going word by word, "flexibilis" would have taken it as a cut word.
    for (const Same same : passes) {
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (partner[static_cast<std::size_t>(i)] >= 0) continue;
            for (qsizetype j = 0; j < b.size(); ++j) {
                if (!used[static_cast<std::size_t>(j)] && same(a.at(i), b.at(j))) {
                    used[static_cast<std::size_t>(j)] = true;
                    partner[static_cast<std::size_t>(i)] = static_cast<int>(j);
                    break;
                }
            }
        }
    }
    return partner;
}

// Weighs the matched words by rarity instead of counting them: with idfs 2 and 6 and only the
// second matched, the result is 6 / 8 = 0.75. The idf list must run parallel to partner. A name
// without words has a total of 0 and yields 0 instead of a division by zero.
double coveredShare(const std::vector<int>& partner, const std::vector<float>& idf)
{
    double all = 0.0;
    double found = 0.0;
    for (std::size_t i = 0; i < partner.size(); ++i) {
        all += idf[i];
        if (partner[i] >= 0) found += idf[i];
    }
    return all > 0.0 ? found / all : 0.0;
}

// Whether a word left without a partner is still explained by one left in the other name: the
// same word with up to two typing errors, one in words of three or four letters. Numbers and
// codes must agree exactly.
bool looselySame(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    if (shorter < 3) return false;
    const auto digit = [](QChar c) { return c.isDigit(); };
    if (std::any_of(a.begin(), a.end(), digit) || std::any_of(b.begin(), b.end(), digit)) return false;
    // Wider than nearlySame, which allows one error up to seven letters and ignores words under
    // four. Two five-letter words two errors apart are thus left unpaired there but still explain
    // each other here.
    const int limit = shorter >= 5 ? 2 : 1;
    return NameComparison::editDistance(a, b, limit) <= limit;
}

// How rare the rarest word of a is that has no partner in b, not even loosely among the words
// of b left over: its idf over the largest idf there is (0 when none is left). Company forms
// are compared on their own (FormAgrees): a form written on one side only is no such word.
double unexplained(const QStringList& a, const std::vector<int>& partner, const std::vector<float>& idf,
                   const QStringList& b, const std::vector<int>& partnerOfB, double largestIdf)
{
    if (largestIdf <= 0.0) return 0.0;
    double rarest = 0.0;
    for (std::size_t i = 0; i < partner.size(); ++i) {
        const QString& word = a.at(static_cast<qsizetype>(i));
        // A word no rarer than the one already found cannot raise the maximum, so its distance
        // tests are skipped.
        if (partner[i] >= 0 || idf[i] <= rarest || isForm(word)) continue;
        bool explained = false;
        // A leftover word of b is not used up by explaining a word, so it may explain several
        // words of a.
        for (std::size_t j = 0; j < partnerOfB.size() && !explained; ++j)
            explained = partnerOfB[j] < 0 && looselySame(word, b.at(static_cast<qsizetype>(j)));
        if (!explained) rarest = idf[i];
    }
    // The cap keeps the result within 1 even if a word's idf is above the given scale.
    return std::min(1.0, rarest / largestIdf);
}

// Counts words spelled identically, accents included, each word of other used once, over the
// longer word count: two equal words between names of two and three words give 2 / 3. Profiles
// built without accented words get 0.
double accentAgreement(const QStringList& query, const QStringList& other)
{
    if (query.isEmpty() || other.isEmpty()) return 0.0;
    std::vector<bool> used(static_cast<std::size_t>(other.size()), false);
    int same = 0;
    for (const QString& word : query) {
        for (qsizetype i = 0; i < other.size(); ++i) {
            if (!used[static_cast<std::size_t>(i)] && other.at(i) == word) {
                used[static_cast<std::size_t>(i)] = true;
                ++same;
                break;
            }
        }
    }
    return static_cast<double>(same) / static_cast<double>(std::max(query.size(), other.size()));
}

} // namespace

// Fills the distance table row by row, keeping three rows, and gives up as soon as the limit is
// out of reach. Callers only test the result against the limit, so the exact size of a larger
// distance is not needed.
int NameComparison::editDistance(QStringView a, QStringView b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Each insertion or deletion changes the length by one, so the length difference is a lower
    // bound of the distance.
    if (std::abs(n - m) > limit) return limit + 1;
    // Three rows: two letters swapped count as one error ("Tizsa" / "Tisza").
    const auto width = static_cast<std::size_t>(m + 1);
    std::vector<int> rows(3 * width);
    int* before = rows.data();
    int* previous = before + width;
    int* row = previous + width;
    // Row 0: turning an empty prefix into the first j letters of b takes j insertions.
    for (qsizetype j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        int best = row[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int d = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d = std::min(d, before[j - 2] + 1);
            row[j] = d;
            best = std::min(best, d);
        }
        // Later rows cannot fall below this minimum, so stopping is exact. That holds for swaps
        // too: a swap starting from v two rows back costs v + 1, and the row between already holds
        // a value of at most v + 1.
        if (best > limit) return limit + 1;
        // Rotates the rows: previous becomes the row just filled, before the one above it, and row
        // the oldest, which is overwritten next. After the loop the answer is therefore in
        // previous, also when a is empty.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return std::min(previous[m], limit + 1);
}

bool NameComparison::nearlySame(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    if (shorter < 4) return false;
    // Numbers and codes must agree exactly.
    const auto digit = [](QChar c) { return c.isDigit(); };
    if (std::any_of(a.begin(), a.end(), digit) || std::any_of(b.begin(), b.end(), digit)) return false;
    // One error up to seven letters, two from eight on, measured on the shorter word. Short words
    // differ by one letter too often for more to be forgiven.
    const int limit = shorter >= 8 ? 2 : 1;
    return editDistance(a, b, limit) <= limit;
}

bool NameComparison::cutShort(QStringView a, QStringView b)
{
    const QStringView shorter = a.size() <= b.size() ? a : b;
    const QStringView longer = a.size() <= b.size() ? b : a;
    // Equal lengths are refused because an equal word is no cut one; matchWords has its exact pass
    // for that.
    if (shorter.size() < 3 || shorter.size() == longer.size()) return false;
    if (std::any_of(shorter.begin(), shorter.end(), [](QChar c) { return c.isDigit(); })) return false;
    return longer.startsWith(shorter);
}

NameProfile NameComparison::profile(const NormalizedName& name, const Idf& idf, double largestIdf)
{
    NameProfile p;
    p.largestIdf = largestIdf;
    p.folded = name.folded;
    p.accented = name.accented;
    p.features = NameFeatures::of(name.folded);
    p.featureIdf.reserve(p.features.size());
    for (const NameFeature& f : p.features) {
        const float w = idf(f.hash);
        p.featureIdf.push_back(w);
        const double v = tfWeight(f.count) * w;
        if (NameFeatures::kindOf(f.hash) == NameFeatures::Kind::Gram)
            p.gramNorm += v * v;
        else
            p.wordNorm += v * v;
        // The index vector takes the plain count where the gram and word vectors take tfWeight.
        // compare builds indexDot the same way, and the two must change together.
        const double x = f.count * w * indexShare(f.hash);
        p.indexNorm += x * x;
    }
    p.indexNorm = std::sqrt(p.indexNorm);
    p.gramNorm = std::sqrt(p.gramNorm);
    p.wordNorm = std::sqrt(p.wordNorm);
    p.wordIdf.reserve(static_cast<std::size_t>(name.folded.size()));
    for (const QString& w : name.folded) {
        // One entry per folded word, in the same order, as coveredShare and unexplained read
        // wordIdf by word position.
        p.wordIdf.push_back(idf(NameFeatures::wordHashOf(w)));
        p.length += static_cast<int>(w.size());
        QString run;
        for (const QChar c : w) {
            if (c.isDigit()) {
                run.append(c);
            } else if (!run.isEmpty()) {
                p.numbers.push_back(run);
                run.clear();
            }
        }
        // A run that reaches the end of the word has no following character to close it. "12.5mm"
        // gives "12" and "5", while "m8" needs this line to give "8".
        if (!run.isEmpty()) p.numbers.push_back(run);
        if (isRomanNumeral(w)) p.numbers.push_back(w);
        // With several forms in a name the last one stays.
        if (isForm(w)) p.form = w;
        p.joined += w;
        if (w.size() >= 4 && std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); })) p.codes << w;
    }
    // compare intersects the lists with std::set_intersection, which needs both sorted.
    std::sort(p.numbers.begin(), p.numbers.end());
    return p;
}

PairFeatures NameComparison::compare(const NameProfile& q, const NameProfile& o)
{
    PairFeatures f;
    f[PairFeatures::Bias] = 1.0;

    // Cosines: both feature lists are sorted by hash.
    double gramDot = 0.0;
    double wordDot = 0.0;
    double indexDot = 0.0;
    // A merge of the two lists: the side with the smaller hash moves on, and equal hashes add to
    // the dot products. This relies on each hash standing once per list.
    for (std::size_t i = 0, j = 0; i < q.features.size() && j < o.features.size();) {
        if (q.features[i].hash < o.features[j].hash) {
            ++i;
        } else if (q.features[i].hash > o.features[j].hash) {
            ++j;
        } else {
            const double v =
                tfWeight(q.features[i].count) * q.featureIdf[i] * tfWeight(o.features[j].count) * o.featureIdf[j];
            if (NameFeatures::kindOf(q.features[i].hash) == NameFeatures::Kind::Gram)
                gramDot += v;
            else
                wordDot += v;
            // Squared below because the share is a factor of both vectors, and each indexNorm
            // holds it once.
            const double share = indexShare(q.features[i].hash);
            indexDot += static_cast<double>(q.features[i].count) * o.features[j].count * q.featureIdf[i] *
                        o.featureIdf[j] * share * share;
            ++i;
            ++j;
        }
    }
    // A norm of 0 means that side has no weighted feature of the kind, so the cosine is not set.
    // The cap takes off rounding that could lift equal names just above 1.
    if (q.indexNorm > 0.0 && o.indexNorm > 0.0)
        f[PairFeatures::IndexCosine] = std::min(1.0, indexDot / (q.indexNorm * o.indexNorm));
    if (q.gramNorm > 0.0 && o.gramNorm > 0.0)
        f[PairFeatures::GramCosine] = std::min(1.0, gramDot / (q.gramNorm * o.gramNorm));
    if (q.wordNorm > 0.0 && o.wordNorm > 0.0)
        f[PairFeatures::WordCosine] = std::min(1.0, wordDot / (q.wordNorm * o.wordNorm));

    const std::vector<int> forward = matchWords(q.folded, o.folded);
    // Matched anew from the other side, since the greedy choice depends on which name's words go
    // first; it need not be the mirror of forward.
    const std::vector<int> backward = matchWords(o.folded, q.folded);
    f[PairFeatures::QueryCovered] = coveredShare(forward, q.wordIdf);
    f[PairFeatures::OtherCovered] = coveredShare(backward, o.wordIdf);
    f[PairFeatures::QueryUnexplained] = unexplained(q.folded, forward, q.wordIdf, o.folded, backward, q.largestIdf);
    f[PairFeatures::OtherUnexplained] = unexplained(o.folded, backward, o.wordIdf, q.folded, forward, q.largestIdf);

    if (!q.numbers.empty() && !o.numbers.empty()) {
        std::vector<QString> shared;
        std::set_intersection(q.numbers.begin(), q.numbers.end(), o.numbers.begin(), o.numbers.end(),
                              std::back_inserter(shared));
        // The size of the union, repeats counted: {5, 10} and {10, 20} share one number of 2 + 2 -
        // 1 = 3, so NumbersShared is 0.33 and there is no clash.
        const std::size_t all = q.numbers.size() + o.numbers.size() - shared.size();
        f[PairFeatures::NumbersShared] = static_cast<double>(shared.size()) / static_cast<double>(all);
        f[PairFeatures::NumbersClash] = shared.empty() ? 1.0 : 0.0;
    } else if (q.numbers.empty() != o.numbers.empty()) {
        f[PairFeatures::NumbersOneSide] = 1.0;
    }

    if (!q.codes.isEmpty() || !o.codes.isEmpty()) {
        int found = 0;
        int near = 0;
        const auto nearCode = [](const QString& c, const QStringList& others) {
            return std::any_of(others.begin(), others.end(), [&c](const QString& d) {
                const QStringView shorter = c.size() <= d.size() ? QStringView(c) : QStringView(d);
                const QStringView longer = c.size() <= d.size() ? QStringView(d) : QStringView(c);
                return editDistance(c, d, 1) <= 1 || (shorter.size() >= 5 && longer.startsWith(shorter));
            });
        };
        // Looks for a code in the other name's joined words first, so "dr410" is found in "d r410"
        // though no single word there equals it. Codes of both sides are tallied, hence the sum of
        // both counts as divisor.
        const auto tally = [&](const QStringList& codes, const NameProfile& other) {
            for (const QString& c : codes) {
                if (other.joined.contains(c))
                    ++found;
                else if (nearCode(c, other.codes))
                    ++near;
            }
        };
        tally(q.codes, o);
        tally(o.codes, q);
        f[PairFeatures::CodesNear] = static_cast<double>(near) / static_cast<double>(q.codes.size() + o.codes.size());
        f[PairFeatures::CodesFound] = static_cast<double>(found) / static_cast<double>(q.codes.size() + o.codes.size());
        // Near codes do not prevent the clash; only a code found whole does.
        if (found == 0 && !q.codes.isEmpty() && !o.codes.isEmpty()) f[PairFeatures::CodesClash] = 1.0;
    }

    if (!q.form.isEmpty() && !o.form.isEmpty()) f[PairFeatures::FormAgrees] = q.form == o.form ? 1.0 : -1.0;

    // Order: pairs of matched query words whose partners keep their order.
    std::vector<int> positions;
    for (const int p : forward) {
        if (p >= 0) positions.push_back(p);
    }
    // The share of pairs whose partners stand in reverse order. Partners at 2, 0, 1 make three
    // pairs, of which (2, 0) and (2, 1) are reversed, giving 0.67. With fewer than two matched
    // words there is no order to judge.
    if (positions.size() >= 2) {
        int kept = 0;
        int pairs = 0;
        for (std::size_t a = 0; a < positions.size(); ++a) {
            for (std::size_t b = a + 1; b < positions.size(); ++b) {
                ++pairs;
                if (positions[a] > positions[b]) ++kept;
            }
        }
        f[PairFeatures::WordsSwapped] = static_cast<double>(kept) / pairs;
    }

    const int longer = std::max(q.length, o.length);
    f[PairFeatures::LengthRatio] = longer > 0 ? static_cast<double>(std::min(q.length, o.length)) / longer : 0.0;
    f[PairFeatures::BothCovered] = f[PairFeatures::QueryCovered] * f[PairFeatures::OtherCovered];
    f[PairFeatures::GramSquared] = f[PairFeatures::GramCosine] * f[PairFeatures::GramCosine];
    f[PairFeatures::AccentsAgree] = accentAgreement(q.accented, o.accented);
    if (!q.folded.isEmpty() && !o.folded.isEmpty()) {
        const QString& a = q.folded.front();
        const QString& b = o.folded.front();
        f[PairFeatures::FirstWordAgrees] = (a == b || nearlySame(a, b)) ? 1.0 : 0.0;
    }
    return f;
}
