#include "matching/NameComparison.h"

#include "matching/WordClasses.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// A Roman numeral of two to four letters ("ii", "iv", "xiii"): it tells firms apart as a
// number does ("Zalai Ingatlankezelő IV. Szövetkezet").
bool isRomanNumeral(const QString& word)
{
    // A single "v" or "x" stays a plain word and does not enter the numbers. Only the letters are
    // tested, not their order, so "vix" passes as well as "xiv".
    if (word.size() < 2 || word.size() > 4) return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'i' || c == u'v' || c == u'x'; });
}

bool hasDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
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

// The family a word names: a family word's, or that of a family word of five letters or more the
// word is with one typing error or cut short to three letters or more ("Tasra", "Tára" for
// "Társa", "Test." for "Testvérek"); empty for any other word.
QStringView familyKey(const QString& word)
{
    const QStringView family = wordclass::familyOf(word);
    if (!family.isEmpty() || word.size() < 3 || hasDigit(word)) return family;
    for (const QStringView key : {QStringView(u"tarsa"), QStringView(u"tarsai"), QStringView(u"lanya"),
                                  QStringView(u"lanyai"), QStringView(u"testverek"), QStringView(u"utodai")}) {
        if ((word.size() >= 4 && NameComparison::editDistance(word, key, 1) <= 1) ||
            (key.size() >= 7 && key.startsWith(word)))
            return wordclass::familyOf(key);
    }
    return {};
}

// Word i of a and word j of b are two words of the data: each occurs often enough on the side
// the other comes from, and neither is a small share of the other. Then they name two things
// (two surnames, two trades, two places), whatever their letters.
bool wordsOfTheData(const NameProfile& a, qsizetype i, const NameProfile& b, qsizetype j)
{
    const auto ai = static_cast<std::size_t>(i);
    const auto bj = static_cast<std::size_t>(j);
    if (ai >= a.otherCount.size() || bj >= b.otherCount.size()) return false;
    if (std::min(a.otherCount[ai], b.otherCount[bj]) < NameComparison::kDataWordCount) return false;
    const double x = static_cast<double>(a.ownCount[ai]) + a.otherCount[ai];
    const double y = static_cast<double>(b.ownCount[bj]) + b.otherCount[bj];
    return std::min(x, y) >= NameComparison::kDataWordShare * std::max(x, y);
}

// A word that occurs often enough on either side to be a word of the data.
bool dataWord(const NameProfile& p, std::size_t i)
{
    return i < p.ownCount.size() && std::max(p.ownCount[i], p.otherCount[i]) >= NameComparison::kDataWordCount;
}

enum class Likeness { Same, Typo, Cut };

// Letters a word may have more at its end and still be the same word of the data cut short.
constexpr qsizetype kShortEnding = 2;

bool flagged(const NameProfile& p, qsizetype i, std::uint8_t flags)
{
    return (p.wordFlags[static_cast<std::size_t>(i)] & flags) != 0;
}

bool alike(Likeness how, const NameProfile& a, qsizetype i, const NameProfile& b, qsizetype j)
{
    const QString& x = a.folded.at(i);
    const QString& y = b.folded.at(j);
    if (how == Likeness::Same) return x == y;
    const QStringView family = a.wordFamily[static_cast<std::size_t>(i)];
    if (!family.isEmpty() || !b.wordFamily[static_cast<std::size_t>(j)].isEmpty()) {
        // "és Társa" and a "Társa" whose "és" went elsewhere or that was mistyped name one family;
        // two families never agree.
        return how == Likeness::Typo && family == b.wordFamily[static_cast<std::size_t>(j)];
    }
    // Two company forms agree only when they are the same; a word mistyped or cut from a form is it.
    if (x == y || (flagged(a, i, NameProfile::CompanyForm) && flagged(b, j, NameProfile::CompanyForm))) return false;
    if (how == Likeness::Typo) return NameComparison::nearlySame(x, y) && !wordsOfTheData(a, i, b, j);
    // An ending of a letter or two makes no other word ("Győr" / "Győri", "database" / "databases");
    // a longer one may ("Hold" / "Holding").
    if (!NameComparison::cutShort(x, y)) return false;
    return std::abs(x.size() - y.size()) <= kShortEnding || !wordsOfTheData(a, i, b, j);
}

// Greedy one-to-one match of the words of a to those of b: exact first, then nearly the same,
// then a word cut short ("flex" for "flexibilis"), either way round.
// Returns for every word of a the position of its partner in b, or -1.
std::vector<int> matchWords(const NameProfile& a, const NameProfile& b)
{
    std::vector<int> partner(static_cast<std::size_t>(a.folded.size()), -1);
    std::vector<bool> used(static_cast<std::size_t>(b.folded.size()), false);
    for (const Likeness how : {Likeness::Same, Likeness::Typo, Likeness::Cut}) {
        for (qsizetype i = 0; i < a.folded.size(); ++i) {
            if (partner[static_cast<std::size_t>(i)] >= 0) continue;
            for (qsizetype j = 0; j < b.folded.size(); ++j) {
                if (!used[static_cast<std::size_t>(j)] && alike(how, a, i, b, j)) {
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
// codes must agree exactly, and two words of the data never explain each other.
bool looselySame(const NameProfile& a, qsizetype i, const NameProfile& b, qsizetype j)
{
    const QString& x = a.folded.at(i);
    const QString& y = b.folded.at(j);
    const qsizetype shorter = std::min(x.size(), y.size());
    constexpr std::uint8_t kExact = NameProfile::CompanyForm | NameProfile::Family | NameProfile::Digit;
    if (shorter < 3 || flagged(a, i, kExact) || flagged(b, j, kExact)) return false;
    const int limit = shorter >= 5 ? 2 : 1;
    return NameComparison::editDistance(x, y, limit) <= limit && !wordsOfTheData(a, i, b, j);
}

// Which words of a the words of b leave unexplained (partner: a's one-to-one match into b,
// partnerOfB: b's into a). Besides its match, a word is explained by a word of b left over that
// is loosely the same, by any word of b that it is cut from or that is cut from it ("Győr" beside
// "Győri"), and by two or three neighbouring words of b written together, or together with its
// neighbours by one word of b ("SólyomHatvani" / "Sólyom-Hatvani"). Company forms and noise words
// need none.
std::vector<bool> unexplainedWords(const NameProfile& a, const std::vector<int>& partner, const NameProfile& b,
                                   const std::vector<int>& partnerOfB)
{
    const qsizetype n = a.folded.size();
    const qsizetype m = b.folded.size();
    std::vector<bool> open(static_cast<std::size_t>(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (partner[static_cast<std::size_t>(i)] >= 0 || flagged(a, i, NameProfile::CompanyForm | NameProfile::Noise))
            continue;
        bool explained = false;
        for (qsizetype j = 0; j < m && !explained; ++j) {
            explained = (partnerOfB[static_cast<std::size_t>(j)] < 0 && looselySame(a, i, b, j)) ||
                        alike(Likeness::Cut, a, i, b, j);
        }
        open[static_cast<std::size_t>(i)] = !explained;
    }
    // Pieces written together on one side and apart on the other, exactly.
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype len = 2; len <= 3 && i + len <= n; ++len) {
            QString glued;
            for (qsizetype k = i; k < i + len; ++k) glued += a.folded.at(k);
            if (b.folded.contains(glued)) {
                for (qsizetype k = i; k < i + len; ++k) open[static_cast<std::size_t>(k)] = false;
            }
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!open[static_cast<std::size_t>(i)]) continue;
        for (qsizetype j = 0; j < m && open[static_cast<std::size_t>(i)]; ++j) {
            for (qsizetype len = 2; len <= 3 && j + len <= m; ++len) {
                QString glued;
                for (qsizetype k = j; k < j + len; ++k) glued += b.folded.at(k);
                if (glued == a.folded.at(i)) {
                    open[static_cast<std::size_t>(i)] = false;
                    break;
                }
            }
        }
    }
    return open;
}

// How rare the rarest word of a is that b leaves unexplained: its idf over the largest idf of
// a's side (0 when none is left).
double rarestUnexplained(const NameProfile& a, const std::vector<bool>& open)
{
    if (a.largestIdf <= 0.0) return 0.0;
    double rarest = 0.0;
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i]) rarest = std::max(rarest, static_cast<double>(a.wordIdf[i]));
    }
    return std::min(1.0, rarest / a.largestIdf);
}

std::uint64_t maskOf(const std::vector<bool>& open)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i]) mask |= std::uint64_t{1} << std::min<std::size_t>(i, 63);
    }
    return mask;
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

// The order two names are compared in, whichever was given first: the first side's first.
bool comesFirst(const NameProfile& a, const NameProfile& b)
{
    if (a.side != b.side) return a.side == PairSide::First;
    if (a.folded != b.folded) return a.folded < b.folded;
    return a.accented < b.accented;
}

// Digits the numbers left over on one side must hold for longer ones holding them to be the same
// number cut short or beside another: a size or a count has fewer ("8" / "18", "10" / "100").
constexpr qsizetype kCutNumberDigits = 3;

// The numbers of a name that the other name does not hold in a word of the same shape, written
// together by shape, in the order they stand.
QMap<QString, QString> numbersBeyond(const std::vector<std::pair<QString, QString>>& numbers,
                                     const std::vector<std::pair<QString, QString>>& other)
{
    std::vector<bool> used(other.size(), false);
    QMap<QString, QString> rest;
    for (const auto& number : numbers) {
        bool taken = false;
        for (std::size_t k = 0; k < other.size() && !taken; ++k) {
            if (!used[k] && other[k] == number) used[k] = taken = true;
        }
        if (!taken) rest[number.first] += number.second;
    }
    return rest;
}

// Two names hold numbers of the same kind (the same shape of word) that the other lacks, and
// they are not the same digits grouped otherwise, cut short or beside another number.
bool numbersClash(const QMap<QString, QString>& restQ, const QMap<QString, QString>& restO)
{
    for (auto it = restQ.cbegin(); it != restQ.cend(); ++it) {
        const auto other = restO.constFind(it.key());
        if (other == restO.cend()) continue;
        const QString& shorter = it->size() <= other->size() ? *it : *other;
        const QString& longer = it->size() <= other->size() ? *other : *it;
        if (shorter == longer || (shorter.size() >= kCutNumberDigits && longer.contains(shorter))) continue;
        return true;
    }
    return false;
}

} // namespace

std::vector<TextSpan> WordExplanation::spansOf(const QString& name, NameKind kind, std::uint64_t mask)
{
    if (mask == 0) return {};
    const std::vector<TextSpan> spans = NameNormalizer::spans(name, kind);
    std::vector<TextSpan> out;
    for (const int i : positions(mask, static_cast<int>(spans.size())))
        out.push_back(spans[static_cast<std::size_t>(i)]);
    return out;
}

std::vector<int> WordExplanation::positions(std::uint64_t mask, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        if (mask & (std::uint64_t{1} << std::min(i, 63))) out.push_back(i);
    }
    return out;
}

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

NameProfile NameComparison::profile(const NormalizedName& name, const Idf& idf, double largestIdf,
                                    const Count& ownCount, const Count& otherCount, NameKind kind, PairSide side)
{
    NameProfile p;
    p.kind = kind;
    p.side = side;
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
        const double x = f.count * w * indexShare(f.hash);
        p.indexNorm += x * x;
    }
    p.indexNorm = std::sqrt(p.indexNorm);
    p.gramNorm = std::sqrt(p.gramNorm);
    p.wordNorm = std::sqrt(p.wordNorm);
    p.wordIdf.reserve(static_cast<std::size_t>(name.folded.size()));
    p.ownCount.reserve(static_cast<std::size_t>(name.folded.size()));
    p.wordFlags.reserve(static_cast<std::size_t>(name.folded.size()));
    p.wordFamily.reserve(static_cast<std::size_t>(name.folded.size()));
    p.otherCount.reserve(static_cast<std::size_t>(name.folded.size()));
    for (const QString& w : name.folded) {
        const std::uint64_t hash = NameFeatures::wordHashOf(w);
        p.wordIdf.push_back(idf(hash));
        p.ownCount.push_back(ownCount ? ownCount(hash) : 0);
        p.otherCount.push_back(otherCount ? otherCount(hash) : 0);
        const QStringView family = familyKey(w);
        if (!family.isEmpty() && !p.family.contains(family)) p.family << family.toString();
        p.wordFamily.push_back(family);
        std::uint8_t flags = 0;
        if (wordclass::isCompanyForm(w)) flags |= NameProfile::CompanyForm;
        if (!family.isEmpty()) flags |= NameProfile::Family;
        if (wordclass::isNoiseWord(w)) flags |= NameProfile::Noise;
        if (hasDigit(w)) flags |= NameProfile::Digit;
        p.wordFlags.push_back(flags);
        p.length += static_cast<int>(w.size());
        QString run;
        QString shape;
        const std::size_t firstNumber = p.shapedNumbers.size();
        for (const QChar c : w) {
            if (c.isDigit()) {
                if (run.isEmpty()) shape.append(u'#');
                run.append(c);
                continue;
            }
            shape.append(c);
            if (!run.isEmpty()) {
                p.shapedNumbers.emplace_back(QString(), run);
                run.clear();
            }
        }
        if (!run.isEmpty()) p.shapedNumbers.emplace_back(QString(), run);
        for (std::size_t n = firstNumber; n < p.shapedNumbers.size(); ++n) p.shapedNumbers[n].first = shape;
        if (isRomanNumeral(w)) p.shapedNumbers.emplace_back(QStringLiteral("#"), w);
        if (flags & NameProfile::CompanyForm) p.form = w;
        p.joined += w;
        if (w.size() >= 4 && (flags & NameProfile::Digit)) p.codes << w;
    }
    for (const auto& shaped : p.shapedNumbers) p.numbers.push_back(shaped.second);
    std::sort(p.numbers.begin(), p.numbers.end());
    p.family.sort();
    return p;
}

PairFeatures NameComparison::compare(const NameProfile& first, const NameProfile& other, WordExplanation* words)
{
    // The same order whichever name was given first, so that every comparison is symmetric.
    const bool swapped = comesFirst(other, first);
    const NameProfile& q = swapped ? other : first;
    const NameProfile& o = swapped ? first : other;
    PairFeatures f;
    f[PairFeatures::Bias] = 1.0;

    // Cosines: both feature lists are sorted by hash.
    double gramDot = 0.0;
    double wordDot = 0.0;
    double indexDot = 0.0;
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
            const double share = indexShare(q.features[i].hash);
            indexDot += static_cast<double>(q.features[i].count) * o.features[j].count * q.featureIdf[i] *
                        o.featureIdf[j] * share * share;
            ++i;
            ++j;
        }
    }
    if (q.indexNorm > 0.0 && o.indexNorm > 0.0)
        f[PairFeatures::IndexCosine] = std::min(1.0, indexDot / (q.indexNorm * o.indexNorm));
    if (q.gramNorm > 0.0 && o.gramNorm > 0.0)
        f[PairFeatures::GramCosine] = std::min(1.0, gramDot / (q.gramNorm * o.gramNorm));
    if (q.wordNorm > 0.0 && o.wordNorm > 0.0)
        f[PairFeatures::WordCosine] = std::min(1.0, wordDot / (q.wordNorm * o.wordNorm));

    const std::vector<int> forward = matchWords(q, o);
    const std::vector<int> backward = matchWords(o, q);
    const double queryCovered = coveredShare(forward, q.wordIdf);
    const double otherCovered = coveredShare(backward, o.wordIdf);
    f[PairFeatures::FirstCovered] = queryCovered;
    f[PairFeatures::SecondCovered] = otherCovered;
    const std::vector<bool> openQ = unexplainedWords(q, forward, o, backward);
    const std::vector<bool> openO = unexplainedWords(o, backward, q, forward);
    const double queryUnexplained = rarestUnexplained(q, openQ);
    const double otherUnexplained = rarestUnexplained(o, openO);
    f[PairFeatures::FirstUnexplained] = queryUnexplained;
    f[PairFeatures::SecondUnexplained] = otherUnexplained;
    int dataWords = 0;
    for (std::size_t i = 0; i < openQ.size(); ++i) dataWords += openQ[i] && dataWord(q, i) ? 1 : 0;
    for (std::size_t i = 0; i < openO.size(); ++i) dataWords += openO[i] && dataWord(o, i) ? 1 : 0;
    f[PairFeatures::DataWordsUnexplained] = std::min(dataWords, 2) / 2.0;
    f[PairFeatures::FamilyDiffers] = q.family != o.family ? 1.0 : 0.0;
    if (q.kind == NameKind::Item) {
        // Item names carry describing words one system writes and the other leaves out (a brand,
        // a colour, a pack): only a rare word more beside an otherwise covered name is a doubt.
        const bool rareMore = (queryUnexplained >= kRareWord && otherCovered >= kAllCovered) ||
                              (otherUnexplained >= kRareWord && queryCovered >= kAllCovered);
        f[PairFeatures::WordsUnexplained] = rareMore ? 1.0 : 0.0;
    } else {
        const bool open = std::find(openQ.begin(), openQ.end(), true) != openQ.end() ||
                          std::find(openO.begin(), openO.end(), true) != openO.end();
        f[PairFeatures::WordsUnexplained] = open ? 1.0 : 0.0;
    }
    if (words) {
        words->first = maskOf(swapped ? openO : openQ);
        words->second = maskOf(swapped ? openQ : openO);
    }

    if (!q.numbers.empty() && !o.numbers.empty()) {
        std::vector<QString> shared;
        std::set_intersection(q.numbers.begin(), q.numbers.end(), o.numbers.begin(), o.numbers.end(),
                              std::back_inserter(shared));
        const std::size_t all = q.numbers.size() + o.numbers.size() - shared.size();
        f[PairFeatures::NumbersShared] = static_cast<double>(shared.size()) / static_cast<double>(all);
        // Each name holding a number of a kind (the shape of its word) that the other lacks is
        // two sizes, types or years ("M8 10 mm" / "M10 10 mm", 10 shared), unless those are the
        // same digits grouped otherwise ("5 979 030" / "5979030"), or an article number cut short
        // ("45954" / "4595465") or beside another number. A number on one side only, or of a
        // kind the other name lacks ("1 db" / "500 ml"), is a pack or a detail the other system
        // left out.
        f[PairFeatures::NumbersClash] = numbersClash(numbersBeyond(q.shapedNumbers, o.shapedNumbers),
                                                     numbersBeyond(o.shapedNumbers, q.shapedNumbers))
                                            ? 1.0
                                            : 0.0;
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
        if (found == 0 && !q.codes.isEmpty() && !o.codes.isEmpty()) f[PairFeatures::CodesClash] = 1.0;
    }

    if (!q.form.isEmpty() && !o.form.isEmpty()) f[PairFeatures::FormAgrees] = q.form == o.form ? 1.0 : -1.0;

    // Order: pairs of matched query words whose partners keep their order.
    std::vector<int> positions;
    for (const int p : forward) {
        if (p >= 0) positions.push_back(p);
    }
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
    f[PairFeatures::BothCovered] = queryCovered * otherCovered;
    f[PairFeatures::GramSquared] = f[PairFeatures::GramCosine] * f[PairFeatures::GramCosine];
    f[PairFeatures::AccentsAgree] = accentAgreement(q.accented, o.accented);
    if (!q.folded.isEmpty() && !o.folded.isEmpty())
        f[PairFeatures::FirstWordAgrees] =
            alike(Likeness::Same, q, 0, o, 0) || alike(Likeness::Typo, q, 0, o, 0) ? 1.0 : 0.0;
    return f;
}
