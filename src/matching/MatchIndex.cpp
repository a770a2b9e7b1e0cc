#include "matching/MatchIndex.h"

#include "matching/NameComparison.h"
#include "matching/NameFeatures.h"
#include "matching/ParallelWork.h"

#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

namespace {

// Share of each kind of feature in a name's vector while candidates are gathered.
// Trigrams carry most of the weight: they survive typing errors, cut words and glued model
// numbers; whole words add a little for names that agree word by word. Features of words with
// a digit in them (model codes, sizes, years) count half as much again: two names that share
// one are seldom different things.
constexpr float kWordShare = 0.3F;
constexpr float kGramShare = 1.0F;
constexpr float kCodeFactor = 1.5F;
constexpr char kDetailSeparator = '\x1f';

// Inverse document frequency: a rare feature (a model number, an unusual surname) counts for
// more than one every third name has. It enters the product of two vectors once from each side,
// so a shared feature already counts with its idf squared; more than that would let a single
// rare word outweigh the rest of a name.
float idf(std::size_t records, std::uint32_t df)
{
    // The 1 inside the logarithm keeps a feature that every record has above zero. With 1000
    // records, df 1 gives log 1001 = 6.9, df 500 gives log 3 = 1.1 and df 1000 gives log 2 = 0.7.
    return static_cast<float>(std::log(1.0 + static_cast<double>(records) / std::max<std::uint32_t>(df, 1)));
}

// Both norms must be above zero. The clamp takes off the rounding that could push a sum of floats
// just past 1.
double cosine(double dot, double queryNorm, double recordNorm)
{
    return std::clamp(dot / (queryNorm * recordNorm), 0.0, 1.0);
}

// The share is part of both vectors, so it enters a dot product squared: at equal idf a shared
// plain word adds 0.3 * 0.3 = 0.09 of what a plain trigram adds, and a word with a digit 0.45 *
// 0.45 = 0.2.
float kindShare(std::uint64_t hash)
{
    const float share = NameFeatures::kindOf(hash) == NameFeatures::Kind::Word ? kWordShare : kGramShare;
    return NameFeatures::isCode(hash) ? share * kCodeFactor : share;
}

// Appends text as UTF-8 without a QByteArray of its own.
void appendUtf8(QByteArray& out, const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    // requiredSpace is an upper bound, so the buffer is grown to it first and cut back below to
    // where the encoder really stopped.
    out.resize(at + encoder.requiredSpace(text.size()));
    const char* end = encoder.appendToBuffer(out.data() + at, text);
    out.truncate(end - out.constData());
}

} // namespace

MatchIndex::MatchIndex(NameKind kind) : kind_(kind) {}

bool MatchIndex::build(const std::vector<MatchRecord>& records, const Progress& progress)
{
    const std::size_t budget = postingBudget_;
    const std::size_t pool = candidatePool_;
    const RankingWeights weights = weights_;
    const MatchIndex* querySide = querySide_;
    const PairSide side = side_;
    const auto reset = [&] {
        *this = MatchIndex(kind_);
        postingBudget_ = budget;
        candidatePool_ = pool;
        weights_ = weights;
        querySide_ = querySide;
        side_ = side;
    };
    reset();

    // Records by code, each code once.
    std::vector<std::uint32_t> order(records.size());
    std::iota(order.begin(), order.end(), 0U);
    const auto byCode = [&](std::uint32_t a, std::uint32_t b) { return records[a].code < records[b].code; };
    if (!std::is_sorted(order.begin(), order.end(), byCode)) std::stable_sort(order.begin(), order.end(), byCode);
    std::vector<std::uint32_t> chosen;
    chosen.reserve(order.size());
    for (const std::uint32_t r : order) {
        if (records[r].code == 0) continue;
        if (!chosen.empty() && records[chosen.back()].code == records[r].code) continue;
        chosen.push_back(r);
    }
    const std::size_t n = chosen.size();

    // Pass 1: features of every name as term numbers, and the names themselves.
    codes_.resize(n);
    textStart_.resize(n + 1);
    std::vector<std::uint32_t> featureStart(n + 1);
    std::vector<std::uint32_t> featureTerms;
    std::vector<std::uint16_t> featureCounts;
    // Room for the features is taken once the first names show how many a name has.
    constexpr std::size_t kSample = 4096;
    featureTerms.reserve(std::min(n, kSample) * 32);
    featureCounts.reserve(std::min(n, kSample) * 32);
    std::vector<std::uint32_t> df;
    std::vector<std::uint64_t> termHashes;
    terms_.reserve(n / 2 + 1024);
    QByteArray text;
    {
        // UTF-8 takes a byte for most characters of a name, two for an accented letter.
        std::size_t utf16 = 0;
        for (const std::uint32_t r : chosen)
            utf16 += static_cast<std::size_t>(records[r].name.size() + records[r].detail.size() + 1);
        text.reserve(static_cast<qsizetype>(utf16 + utf16 / 8));
    }
    NameFolder folder(kind_);
    std::vector<QStringView> views;
    std::vector<std::uint64_t> hashes;
    // Per term: the record that had it last and where that record's entry for it is.
    constexpr std::uint32_t kNoRecord = 0xffffffffU;
    std::vector<std::uint32_t> lastRecord;
    std::vector<std::uint32_t> lastSlot;
    for (std::size_t i = 0; i < n; ++i) {
        if (progress && (i % 8192) == 0 && !progress(i, n)) {
            reset();
            return false;
        }
        if (i == kSample && n > kSample) {
            const std::size_t perName = featureTerms.size() / kSample + 1;
            featureTerms.reserve(n * perName + n / 8);
            featureCounts.reserve(n * perName + n / 8);
        }
        const MatchRecord& rec = records[chosen[i]];
        codes_[i] = rec.code;
        textStart_[i] = static_cast<std::uint32_t>(text.size());
        appendUtf8(text, rec.name);
        if (!rec.detail.isEmpty()) {
            text.append(kDetailSeparator);
            appendUtf8(text, rec.detail);
        }
        featureStart[i] = static_cast<std::uint32_t>(featureTerms.size());
        const WordList& words = folder.fold(rec.name);
        views.clear();
        for (std::size_t w = 0; w < words.size(); ++w) views.push_back(words.at(w));
        // A feature met again in the same name counts once more where it was put first.
        NameFeatures::hashesOf(views.data(), views.size(), hashes);
        const auto self = static_cast<std::uint32_t>(i);
        for (const std::uint64_t hash : hashes) {
            const std::uint32_t term = terms_.insert(hash);
            if (term == df.size()) {
                df.push_back(0);
                termHashes.push_back(hash);
                lastRecord.push_back(kNoRecord);
                lastSlot.push_back(0);
            }
            if (lastRecord[term] == self) {
                std::uint16_t& count = featureCounts[lastSlot[term]];
                count = static_cast<std::uint16_t>(std::min(count + 1, 0xffff));
                continue;
            }
            lastRecord[term] = self;
            lastSlot[term] = static_cast<std::uint32_t>(featureTerms.size());
            ++df[term];
            featureTerms.push_back(term);
            featureCounts.push_back(1);
        }
    }
    featureStart[n] = static_cast<std::uint32_t>(featureTerms.size());
    textStart_[n] = static_cast<std::uint32_t>(text.size());
    text_ = std::move(text);
    text_.squeeze();

    // Weights of the terms.
    const std::size_t termCount = df.size();
    termWeights_.resize(termCount);
    for (std::size_t t = 0; t < termCount; ++t) termWeights_[t] = kindShare(termHashes[t]) * idf(n, df[t]);
    termRecords_ = std::move(df);
    unknownWeight_ = idf(n, 1);

    // Pass 2: posting lists (a record once per occurrence) and the length of every vector.
    postingStart_.assign(termCount + 1, 0);
    for (std::size_t i = 0; i < featureTerms.size(); ++i) postingStart_[featureTerms[i] + 1] += featureCounts[i];
    for (std::size_t t = 0; t < termCount; ++t) postingStart_[t + 1] += postingStart_[t];
    postings_.resize(postingStart_[termCount]);
    std::vector<std::uint32_t> fill(postingStart_.begin(), postingStart_.end() - 1);
    norms_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::uint32_t k = featureStart[i]; k < featureStart[i + 1]; ++k) {
            const std::uint32_t term = featureTerms[k];
            const double w = static_cast<double>(featureCounts[k]) * termWeights_[term];
            sum += w * w;
            for (std::uint16_t c = 0; c < featureCounts[k]; ++c)
                postings_[fill[term]++] = static_cast<std::uint32_t>(i);
        }
        norms_[i] = static_cast<float>(std::sqrt(sum));
    }
    terms_.shrink();
    hidden_.assign(n, 0);
    shown_ = n;
    if (progress) progress(n, n);
    return true;
}

float MatchIndex::termWeight(std::uint64_t hash) const
{
    const std::uint32_t term = terms_.find(hash);
    if (term == TermTable::kMissing) return kindShare(hash) * unknownWeight_;
    return termWeights_[term];
}

std::vector<std::uint32_t> MatchIndex::gather(const NormalizedName& query, std::size_t count, std::size_t budget,
                                              Scratch& scratch) const
{
    std::vector<std::uint32_t> result;
    const std::vector<NameFeature> features = NameFeatures::of(query.folded);
    if (features.empty()) return result;

    // The query's vector: known terms, rarest first; unknown features only lengthen it.
    std::vector<QueryTerm> known;
    std::vector<std::pair<std::uint64_t, float>> queryWeights; // by hash, for exact scoring
    queryWeights.reserve(features.size());
    double queryNormSq = 0.0;
    for (const NameFeature& f : features) {
        const std::uint32_t term = terms_.find(f.hash);
        const float w = static_cast<float>(f.count) * termWeight(f.hash);
        queryNormSq += static_cast<double>(w) * w;
        queryWeights.emplace_back(f.hash, w);
        if (term != TermTable::kMissing) known.push_back({term, w});
    }
    const double queryNorm = std::sqrt(queryNormSq);
    auto df = [&](std::uint32_t term) { return postingStart_[term + 1] - postingStart_[term]; };
    std::sort(known.begin(), known.end(), [&](const QueryTerm& a, const QueryTerm& b) {
        return df(a.term) != df(b.term) ? df(a.term) < df(b.term) : a.term < b.term;
    });

    // Candidates: accumulate the rarer terms' share of the dot product within the budget.
    std::vector<float>& scores = scratch.scores;
    std::vector<std::uint32_t>& touched = scratch.touched;
    if (scores.size() != codes_.size()) scores.assign(codes_.size(), 0.0F);
    touched.clear();
    std::size_t read = 0;
    for (std::size_t t = 0; t < known.size(); ++t) {
        const std::uint32_t term = known[t].term;
        const std::size_t len = df(term);
        if (t > 0 && read + len > budget) break;
        read += len;
        const float w = known[t].weight * termWeights_[term];
        const std::uint32_t* p = postings_.data() + postingStart_[term];
        const std::uint32_t* end = p + len;
        for (; p != end; ++p) {
            float& s = scores[*p];
            if (s == 0.0F) touched.push_back(*p);
            s += w;
        }
    }
    // The best count of the records touched, in a heap with the worst on top.
    using Entry = std::pair<float, std::uint32_t>;
    const auto better = [&](const Entry& a, const Entry& b) {
        return a.first != b.first ? a.first > b.first : codes_[a.second] < codes_[b.second];
    };
    std::vector<Entry> pool;
    pool.reserve(count + 1);
    for (const std::uint32_t r : touched) {
        const float dot = scores[r];
        scores[r] = 0.0F;
        if (isHidden(r) || norms_[r] <= 0.0F || count == 0) continue;
        const Entry entry{static_cast<float>(cosine(dot, queryNorm, norms_[r])), r};
        if (pool.size() < count) {
            pool.push_back(entry);
            std::push_heap(pool.begin(), pool.end(), better);
        } else if (better(entry, pool.front())) {
            std::pop_heap(pool.begin(), pool.end(), better);
            pool.back() = entry;
            std::push_heap(pool.begin(), pool.end(), better);
        }
    }
    std::sort_heap(pool.begin(), pool.end(), better);
    result.reserve(pool.size());
    for (const Entry& entry : pool) result.push_back(entry.second);
    return result;
}

float MatchIndex::plainIdf(std::uint64_t hash) const
{
    // Dividing takes the share out again: a word with a digit is stored as 0.45 times its idf and
    // comes back as the idf. The shares are meant for gathering only.
    return termWeight(hash) / kindShare(hash);
}

std::uint32_t MatchIndex::countOf(std::uint64_t hash) const
{
    const std::uint32_t term = terms_.find(hash);
    return term == TermTable::kMissing ? 0 : termRecords_[term];
}

NameProfile MatchIndex::profileOf(const NormalizedName& name, bool query) const
{
    // A query is weighed on its own side when that side's index is known, and compared with
    // this one; a record of this index the other way round.
    const MatchIndex& own = query && querySide_ ? *querySide_ : *this;
    const MatchIndex& other = query ? *this : (querySide_ ? *querySide_ : *this);
    return NameComparison::profile(
        name, [&own](std::uint64_t hash) { return own.plainIdf(hash); }, own.unknownWeight_,
        [&own](std::uint64_t hash) { return own.countOf(hash); },
        [&other](std::uint64_t hash) { return other.countOf(hash); }, kind_,
        query == (side_ == PairSide::Second) ? PairSide::First : PairSide::Second);
}

std::vector<RankedCandidate> MatchIndex::ranked(const QString& name, int k, std::size_t pool) const
{
    return ranked(name, k, pool, scratch_);
}

std::vector<RankedCandidate> MatchIndex::ranked(const QString& name, int k, std::size_t pool, Scratch& scratch) const
{
    return rankedWithin(name, k, pool, scratch.postingBudget != 0 ? scratch.postingBudget : postingBudget_, scratch);
}

std::vector<RankedCandidate> MatchIndex::rankedWithin(const QString& name, int k, std::size_t pool, std::size_t budget,
                                                      Scratch& scratch) const
{
    std::vector<RankedCandidate> result;
    if (codes_.empty() || shownCount() == 0 || k <= 0) return result;
    const NormalizedName query = NameNormalizer::normalize(name, kind_, true);
    const std::vector<std::uint32_t> gathered =
        gather(query, std::max(pool == 0 ? candidatePool_ : pool, static_cast<std::size_t>(k)), budget, scratch);
    if (gathered.empty()) return result;
    const NameProfile queryProfile = profileOf(query, true);
    result.reserve(gathered.size());
    for (const std::uint32_t r : gathered) {
        RankedCandidate c;
        c.candidate.code = codes_[r];
        c.candidate.name = nameAt(r);
        c.candidate.detail = detailAt(r);
        c.features = NameComparison::compare(
            queryProfile, profileOf(NameNormalizer::normalize(c.candidate.name, kind_, true), false), &c.words);
        result.push_back(std::move(c));
    }
    std::vector<PairFeatures> features;
    features.reserve(result.size());
    for (const RankedCandidate& c : result) features.push_back(c.features);
    const std::vector<double> p = weights_.probabilities(features, RankingWeights::standingStepFor(kind_));
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i].candidate.similarity = p[i];
        result[i].candidate.score = static_cast<int>(std::lround(p[i] * 100.0));
    }
    std::sort(result.begin(), result.end(), [](const RankedCandidate& a, const RankedCandidate& b) {
        return a.candidate.similarity != b.candidate.similarity ? a.candidate.similarity > b.candidate.similarity
                                                                : a.candidate.code < b.candidate.code;
    });
    if (result.size() > static_cast<std::size_t>(k)) result.resize(static_cast<std::size_t>(k));
    return result;
}

std::vector<RankedCandidate> MatchIndex::judged(const QString& name, int queryCode, int k) const
{
    std::vector<RankedCandidate> result = ranked(name, k, 0, scratch_);
    if (!querySide_) return result;
    // Each candidate with how likely both sides are to name the pair. The questions back are
    // independent: spread over a few threads, each with working space of its own kept between
    // calls, so that at a million records a list costs little more than its ranking.
    std::vector<std::pair<double, std::size_t>> order(result.size());
    const int parts = std::max(1, std::min({parallelwork::threads(), static_cast<int>(judgeScratch_.size()),
                                            static_cast<int>(result.size())}));
    parallelwork::forParts(parts, [&](int part) {
        for (std::size_t i = static_cast<std::size_t>(part); i < result.size(); i += static_cast<std::size_t>(parts)) {
            MatchCandidate& c = result[i].candidate;
            const double there =
                querySide_->leadScore(c.name, queryCode, judgeScratch_[static_cast<std::size_t>(part)]);
            order[i] = {c.similarity * there, i};
            c.similarity = std::min(c.similarity, there);
            c.score = static_cast<int>(std::lround(c.similarity * 100.0));
        }
    });
    std::sort(order.begin(), order.end(), [&result](const auto& x, const auto& y) {
        const MatchCandidate& a = result[x.second].candidate;
        const MatchCandidate& b = result[y.second].candidate;
        if (x.first != y.first) return x.first > y.first;
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        return a.code < b.code;
    });
    std::vector<RankedCandidate> listed;
    listed.reserve(result.size());
    for (const auto& entry : order) listed.push_back(std::move(result[entry.second]));
    return listed;
}

double MatchIndex::leadScore(const QString& name, int code, Scratch& scratch) const
{
    if (indexOf(code) < 0) return 0.0;
    const std::vector<RankedCandidate> found =
        rankedWithin(name, static_cast<int>(kLeadPool), kLeadPool, std::min(postingBudget_, kLeadBudget), scratch);
    const auto self =
        std::find_if(found.begin(), found.end(), [code](const RankedCandidate& c) { return c.candidate.code == code; });
    if (self != found.end()) return self->candidate.similarity;
    // Below the best few: its lead over them is what its score is made of.
    std::vector<PairFeatures> features;
    features.reserve(found.size() + 1);
    for (const RankedCandidate& c : found) features.push_back(c.features);
    features.push_back(*compare(name, code));
    return weights_.probabilities(features, RankingWeights::standingStepFor(kind_)).back();
}

std::vector<MatchCandidate> MatchIndex::top(const QString& name, int k) const
{
    std::vector<MatchCandidate> result;
    // The temporary list lives until the loop ends, so its candidates can be moved out.
    for (RankedCandidate& c : ranked(name, k)) result.push_back(std::move(c.candidate));
    return result;
}

std::optional<PairFeatures> MatchIndex::compare(const QString& name, int code, WordExplanation* words) const
{
    const std::int64_t r = indexOf(code);
    if (r < 0) return std::nullopt;
    const NormalizedName query = NameNormalizer::normalize(name, kind_, true);
    const NormalizedName other = NameNormalizer::normalize(nameAt(static_cast<std::size_t>(r)), kind_, true);
    return NameComparison::compare(profileOf(query, true), profileOf(other, false), words);
}

std::optional<MatchRecord> MatchIndex::record(int code) const
{
    const std::int64_t r = indexOf(code);
    if (r < 0) return std::nullopt;
    return MatchRecord{code, nameAt(static_cast<std::size_t>(r)), detailAt(static_cast<std::size_t>(r))};
}

std::int64_t MatchIndex::indexOf(int code) const
{
    // Binary search, which needs codes_ in the ascending order build gave it. The position found
    // is valid for the other arrays kept per record.
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
    if (it == codes_.end() || *it != code) return -1;
    return it - codes_.begin();
}

bool MatchIndex::isHidden(std::size_t record) const
{
    // Another thread may hide or show records while this one queries (see the class).
    return std::atomic_ref(const_cast<std::uint8_t&>(hidden_[record])).load(std::memory_order_relaxed) != 0;
}

std::size_t MatchIndex::shownCount() const
{
    return std::atomic_ref(const_cast<std::size_t&>(shown_)).load(std::memory_order_relaxed);
}

bool MatchIndex::hide(int code)
{
    const std::int64_t i = indexOf(code);
    if (i < 0) return false;
    if (!isHidden(static_cast<std::size_t>(i))) {
        std::atomic_ref(hidden_[static_cast<std::size_t>(i)]).store(1, std::memory_order_relaxed);
        std::atomic_ref(shown_).fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

bool MatchIndex::show(int code)
{
    const std::int64_t i = indexOf(code);
    if (i < 0) return false;
    if (isHidden(static_cast<std::size_t>(i))) {
        std::atomic_ref(hidden_[static_cast<std::size_t>(i)]).store(0, std::memory_order_relaxed);
        std::atomic_ref(shown_).fetch_add(1, std::memory_order_relaxed);
    }
    return true;
}

bool MatchIndex::contains(int code) const
{
    const std::int64_t i = indexOf(code);
    return i >= 0 && !isHidden(static_cast<std::size_t>(i));
}

bool MatchIndex::isIndexed(int code) const
{
    return indexOf(code) >= 0;
}

QString MatchIndex::nameAt(std::size_t record) const
{
    const char* begin = text_.constData() + textStart_[record];
    const char* end = text_.constData() + textStart_[record + 1];
    // Without a separator the search stops at end, and the whole span is the name.
    const char* sep = std::find(begin, end, kDetailSeparator);
    return QString::fromUtf8(begin, sep - begin);
}

QString MatchIndex::detailAt(std::size_t record) const
{
    const char* begin = text_.constData() + textStart_[record];
    const char* end = text_.constData() + textStart_[record + 1];
    const char* sep = std::find(begin, end, kDetailSeparator);
    // build writes a separator only for a detail that is not empty, so a missing one means an
    // empty detail.
    if (sep == end) return {};
    return QString::fromUtf8(sep + 1, end - sep - 1);
}

std::size_t MatchIndex::scratchBytes(const Scratch& s)
{
    return s.scores.capacity() * sizeof(float) + s.touched.capacity() * sizeof(std::uint32_t);
}

std::size_t MatchIndex::memoryBytes() const
{
    return codes_.capacity() * sizeof(std::int32_t) + norms_.capacity() * sizeof(float) + hidden_.capacity() +
           static_cast<std::size_t>(text_.capacity()) + textStart_.capacity() * sizeof(std::uint32_t) +
           terms_.memoryBytes() + termWeights_.capacity() * sizeof(float) +
           termRecords_.capacity() * sizeof(std::uint32_t) + postingStart_.capacity() * sizeof(std::uint32_t) +
           postings_.capacity() * sizeof(std::uint32_t) + scratchBytes(scratch_) +
           std::accumulate(judgeScratch_.begin(), judgeScratch_.end(), std::size_t{0},
                           [](std::size_t sum, const Scratch& s) { return sum + scratchBytes(s); });
}

std::vector<MatchRecord> MatchIndex::shownRecords() const
{
    std::vector<MatchRecord> out;
    out.reserve(shownCount());
    for (std::size_t r = 0; r < codes_.size(); ++r)
        if (!isHidden(r)) out.push_back({codes_[r], nameAt(r), detailAt(r)});
    return out;
}

QString MatchIndex::nameOf(int code) const
{
    const std::int64_t r = indexOf(code);
    return r < 0 ? QString() : nameAt(std::size_t(r));
}
