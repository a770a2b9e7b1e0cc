#pragma once

#include "matching/MatchCandidate.h"
#include "matching/MatchRecord.h"
#include "matching/NameComparison.h"
#include "matching/NameFeatures.h"
#include "matching/NameNormalizer.h"
#include "matching/PairFeatures.h"
#include "matching/RankingWeights.h"
#include "matching/TermTable.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A candidate with the comparisons its score was computed from (examples for WeightEstimator),
// and the words of the query (first) and of the candidate (second) the other leaves unexplained.
struct RankedCandidate {
    MatchCandidate candidate;
    PairFeatures features;
    WordExplanation words{};
};

// The records of one side, ranked against a name.
//
// Building reads every name once; afterwards the index is read-only apart from hiding and
// showing records by code, so it can be built on any thread and then handed to the one that
// queries it. Hiding and showing may go on while another thread queries (a query then sees a
// record hidden a moment ago or not yet); building, setWeights and setQuerySide may not. A query gathers candidates by tf/idf over words and character trigrams from its
// rarer features (a budget of posting entries keeps it quick on very common features), then
// compares the best candidatePool() of them with the name feature by feature (PairFeatures) and
// ranks them by the probability the weights give (RankingWeights): the score is that times 100.
// One query at a time, unless each query brings working space of its own (Scratch).
//
// A name is weighed on its own side: a candidate by this index's records, the query by the index
// of the side it comes from when one is given (setQuerySide), so that a pair compares alike
// whichever side asks; without one the query is weighed by this side's records too.
class MatchIndex {
public:
    // Working space of a query. Queries that each bring one may run on several threads at once,
    // as long as nothing builds meanwhile; the calls without one use the index's.
    class Scratch {
    public:
        // Posting entries a query with this working space reads; 0: the index's budget.
        std::size_t postingBudget = 0;

    private:
        friend class MatchIndex;
        std::vector<float> scores;
        std::vector<std::uint32_t> touched;
    };

    // Called now and then during build with the records read so far; returning false stops the build.
    using Progress = std::function<bool(std::size_t done, std::size_t total)>;

    static constexpr int kDefaultTop = 10;

    explicit MatchIndex(NameKind kind = NameKind::Partner);

    // Replaces the content. Records with the same code are kept once (the first); code 0 is left out.
    // Returns false when progress asked to stop (the index is then empty).
    bool build(const std::vector<MatchRecord>& records, const Progress& progress = {});

    // The best k shown records for name, best first (ties by code).
    std::vector<MatchCandidate> top(const QString& name, int k = kDefaultTop) const;
    // The same with the comparisons behind every score; pool, when not 0, compares that many
    // gathered candidates instead of candidatePool() (fewer: quicker, when only the best few matter).
    std::vector<RankedCandidate> ranked(const QString& name, int k = kDefaultTop, std::size_t pool = 0) const;
    // The same with working space of the caller's (see Scratch).
    std::vector<RankedCandidate> ranked(const QString& name, int k, std::size_t pool, Scratch& scratch) const;
    // The indexed record code as it was built (shown or not); none when not indexed.
    std::optional<MatchRecord> record(int code) const;
    // Candidates compared per query where a lead is judged on the other side too, and the
    // posting entries such a query reads: the likely search compares and reads as many for
    // every record, so that it and judged() score a pair alike.
    static constexpr std::size_t kLeadPool = 10;
    static constexpr std::size_t kLeadBudget = 20000;

    // The same as ranked, with every candidate's score judged on both sides: the lower of its
    // score here and the query record's (queryCode) score among the candidate's own kLeadPool
    // candidates in the query side's index (setQuerySide; none set: as ranked), the query record
    // scored beside them when it is not among them. A pair scores the same whichever side asks,
    // as the likely search scores it. The candidates are listed by how likely both sides' rankings
    // are to name the pair (the product of the two scores): one side's doubt between two
    // candidates of low scores does not outweigh the other side's clear choice.
    std::vector<RankedCandidate> judged(const QString& name, int queryCode, int k = kDefaultTop) const;
    // The score of the indexed record code among name's kLeadPool best candidates here (read
    // within kLeadBudget), as the likely search finds them, with the record scored beside them
    // when it is not among them: 0 to 1, 0 when code is not indexed.
    double leadScore(const QString& name, int code, Scratch& scratch) const;

    // The comparisons of name with the indexed record code (shown or not); none when not indexed.
    // words, when given, receives the words of name (first) and of the record (second) left unexplained.
    std::optional<PairFeatures> compare(const QString& name, int code, WordExplanation* words = nullptr) const;

    // The index over the side the queries come from, which weighs the query's words (idf, counts);
    // nullptr: this index's own. It must outlive every query made while it is set, and nothing
    // may build it meanwhile.
    void setQuerySide(const MatchIndex* side) { querySide_ = side; }
    // The side of the pairing this index's records are on (the queries come from the other):
    // the second (logistics) unless set. A pair's comparisons take the first side's name first.
    void setSide(PairSide side) { side_ = side; }
    PairSide side() const { return side_; }
    const MatchIndex* querySide() const { return querySide_; }
    // Records holding the folded word (as NameNormalizer gives it).
    std::uint32_t wordCount(QStringView foldedWord) const { return countOf(NameFeatures::wordHashOf(foldedWord)); }

    // The weights scores are computed with (the defaults until set).
    void setWeights(const RankingWeights& weights) { weights_ = weights; }
    const RankingWeights& weights() const { return weights_; }
    // How many gathered candidates are compared and ranked by the weights.
    void setCandidatePool(std::size_t count) { candidatePool_ = count; }
    std::size_t candidatePool() const { return candidatePool_; }

    // Hides a record (paired) or shows it again (pairing undone). False when the code is not indexed.
    bool hide(int code);
    bool show(int code);
    bool contains(int code) const; // indexed and shown
    // The records shown, by code; the name of an indexed record (empty when not indexed).
    std::vector<MatchRecord> shownRecords() const;
    QString nameOf(int code) const;
    bool isIndexed(int code) const; // indexed, shown or not

    NameKind kind() const { return kind_; }
    std::size_t recordCount() const { return codes_.size(); }
    std::size_t shownCount() const;
    // Heap bytes held by the index (names included).
    std::size_t memoryBytes() const;

    // Budget of posting entries a query reads before it only scores what it has found.
    void setPostingBudget(std::size_t budget) { postingBudget_ = budget; }
    std::size_t postingBudget() const { return postingBudget_; }

private:
    struct QueryTerm {
        std::uint32_t term{0};
        float weight{0.0F};
    };

    std::int64_t indexOf(int code) const;
    bool isHidden(std::size_t record) const;
    static std::size_t scratchBytes(const Scratch& s);
    std::vector<std::uint32_t> gather(const NormalizedName& query, std::size_t count, std::size_t budget,
                                      Scratch& scratch) const;
    std::vector<RankedCandidate> rankedWithin(const QString& name, int k, std::size_t pool, std::size_t budget,
                                              Scratch& scratch) const;
    float plainIdf(std::uint64_t hash) const;
    std::uint32_t countOf(std::uint64_t hash) const;
    // A query's profile (weighed on the query side) or an indexed record's.
    NameProfile profileOf(const NormalizedName& name, bool query) const;
    QString nameAt(std::size_t record) const;
    QString detailAt(std::size_t record) const;
    float termWeight(std::uint64_t hash) const;

    NameKind kind_;
    std::size_t postingBudget_{400000};
    std::size_t candidatePool_{50};
    RankingWeights weights_{RankingWeights::defaults()};

    // Records, sorted by code.
    std::vector<std::int32_t> codes_;
    std::vector<float> norms_;
    std::vector<std::uint8_t> hidden_;
    std::size_t shown_{0};
    // Names as UTF-8, name and detail separated by 0x1f; record r spans textStart_[r]..textStart_[r+1].
    QByteArray text_;
    std::vector<std::uint32_t> textStart_;

    // Terms: posting lists of record numbers (a record once per occurrence).
    TermTable terms_;
    std::vector<float> termWeights_;
    std::vector<std::uint32_t> termRecords_; // records holding each term
    std::vector<std::uint32_t> postingStart_;
    std::vector<std::uint32_t> postings_;
    float unknownWeight_{0.0F}; // idf of a feature no record has, before its share
    const MatchIndex* querySide_{nullptr};
    PairSide side_{PairSide::Second};

    // Working space of the queries without one of their own, kept between queries, and of
    // judged()'s questions to the query side, one per thread they run on.
    mutable Scratch scratch_;
    mutable std::array<Scratch, MatchIndex::kDefaultTop> judgeScratch_;
};
