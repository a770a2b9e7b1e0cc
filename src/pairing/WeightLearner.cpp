#include "pairing/WeightLearner.h"

#include "db/Errors.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"
#include "matching/MatchIndex.h"
#include "matching/SurePairMatcher.h"
#include "matching/WeightEstimator.h"
#include "pairing/DecisionStore.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QElapsedTimer>
#include <QSet>

#include <thread>

namespace {

// Every record of a side with a code and a name, the first name of a code repeated.
std::vector<MatchRecord> readSide(BackgroundSession& session, const WorkspaceTables& t, Side side, bool utf8)
{
    const QString type = t.hasTypes() ? QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(t.typeColumn)
                                      : QStringLiteral("NULL::bytea");
    const auto text = [utf8](const QByteArray& bytes) {
        return utf8 ? QString::fromUtf8(bytes) : win1250::decodeLossy(bytes.constData(), bytes.size());
    };
    std::vector<MatchRecord> out;
    session.each(QStringLiteral("SELECT s.kod, convert_to(s.%2, getdatabaseencoding()), %3 FROM %1 s "
                                "WHERE s.kod <> 0 AND s.%2 IS NOT NULL ORDER BY s.kod")
                     .arg(side == Side::Billing ? t.billing : t.logistics, t.nameColumn, type),
                 [&](const BackgroundRow& r) {
                     const int code = int(r.integer(0));
                     if (!out.empty() && out.back().code == code) return;
                     const std::optional<QByteArray> type = r.bytea(2);
                     out.push_back({code, text(r.bytea(1).value_or(QByteArray())), type ? text(*type) : QString()});
                 });
    return out;
}

using CodePairs = std::vector<std::pair<int, int>>;

CodePairs codePairs(BackgroundSession& session, const QString& sql,
                    const std::vector<std::optional<QByteArray>>& params = {})
{
    CodePairs out;
    session.each(sql, params, [&](const BackgroundRow& r) { out.emplace_back(int(r.integer(0)), int(r.integer(1))); });
    return out;
}

// The pairs the journal shows written in batches of more than one pair.
QSet<QPair<int, int>> batchPairs(BackgroundSession& session, const WorkspaceTables& t, WorkspaceKind workspace)
{
    const CodePairs pairs = codePairs(
        session,
        QStringLiteral("SELECT (e->>'%1')::int, (e->>'%2')::int FROM parositas_naplo n, "
                       "jsonb_array_elements(CASE jsonb_typeof(n.beszurt::jsonb) WHEN 'array' THEN n.beszurt::jsonb "
                       "ELSE jsonb_build_array(n.beszurt::jsonb) END) AS e "
                       "WHERE n.munkater = $1 AND n.muvelet = 'pair' AND n.koteg IN "
                       "(SELECT koteg FROM parositas_naplo WHERE munkater = $1 AND muvelet = 'pair' "
                       "GROUP BY koteg HAVING count(*) > 1)")
            .arg(t.code3, t.code4),
        {storedKey(workspace).toLatin1()});
    QSet<QPair<int, int>> out;
    for (const auto& [a, b] : pairs) out.insert({a, b});
    return out;
}

// Shows what was hidden and is not paired now, hides what is paired now.
void rehide(MatchIndex& index, std::set<int>& hidden, const std::set<int>& paired)
{
    for (auto it = hidden.begin(); it != hidden.end();) {
        if (paired.count(*it) == 0) {
            index.show(*it);
            it = hidden.erase(it);
        } else {
            ++it;
        }
    }
    for (const int code : paired) {
        if (hidden.insert(code).second) index.hide(code);
    }
}

// Runs work(i, scratch) for every i below count, the even ones on this thread and the odd
// ones on a helper thread, each with working space of its own for either index.
void inTwo(std::size_t count, const std::function<void(std::size_t, MatchIndex::Scratch&, MatchIndex::Scratch&)>& work)
{
    const auto half = [&](std::size_t first) {
        MatchIndex::Scratch billing, logistics;
        for (std::size_t i = first; i < count; i += 2) work(i, billing, logistics);
    };
    if (count < 2) return half(0);
    std::thread helper(half, 1);
    half(0);
    helper.join();
}

} // namespace

WeightLearner::WeightLearner(SuggestionSource source, const WorkspaceSpec& design,
                             std::vector<RejectedCandidate> rejected, std::shared_ptr<LearningMemory> memory,
                             bool readKept, QObject* parent)
    : QObject(parent), source_(std::move(source)), design_(design), rejected_(std::move(rejected)),
      memory_(memory ? std::move(memory) : std::make_shared<LearningMemory>()), readKept_(readKept),
      session_(worker_.session(source_, {QStringLiteral("velta-tanulas"), BackgroundSession::Texts::WindowCodePage,
                                         SessionSetup::kLockTimeoutMs}))
{
    qRegisterMetaType<RankingWeights>();
    qRegisterMetaType<KeptWeights>();
    qRegisterMetaType<LearningReport>();
}

WeightLearner::~WeightLearner()
{
    worker_.stop();
}

void WeightLearner::start()
{
    worker_.start([this] { work(); });
}

void WeightLearner::work()
{
    try {
        const WorkspaceTables& t = tablesOf(design_);
        const NameKind kind = t.hasTypes() ? NameKind::Item : NameKind::Partner;
        LearningMemory& memory = *memory_;
        LearningReport report;
        QElapsedTimer clock;
        clock.start();

        session_.open();
        const LearnedWeightsStore::Access access = LearnedWeightsStore::access(session_);
        if (readKept_ && access != LearnedWeightsStore::Access::None) {
            if (const std::optional<KeptWeights> kept = LearnedWeightsStore::read(session_, design_.kind))
                emit loaded(*kept);
        }
        const bool indexed = memory.billing && memory.logistics;
        std::vector<MatchRecord> billing, logistics;
        if (!indexed) {
            const bool utf8 = session_.scalar(QStringLiteral("SELECT (getdatabaseencoding() = 'UTF8')::int")) == 1;
            billing = readSide(session_, t, Side::Billing, utf8);
            logistics = readSide(session_, t, Side::Logistics, utf8);
        }
        const CodePairs stored =
            codePairs(session_, QStringLiteral("SELECT DISTINCT %2, %3 FROM %1 WHERE %2 <> 0 AND %3 <> 0 ORDER BY 1, 2")
                                    .arg(t.mapping, t.code3, t.code4));
        const bool journal = session_.relationExists(QStringLiteral("parositas_naplo"));
        const QSet<QPair<int, int>> batches = journal ? batchPairs(session_, t, design_.kind) : QSet<QPair<int, int>>{};
        std::vector<std::pair<Side, int>> noCounterpart;
        if (session_.tableAllows(QLatin1String(kDecisionTable), QStringLiteral("SELECT"))) {
            for (const Decision& d : DecisionStore::read(session_, design_.kind))
                if (d.kind == DecisionKind::NoCounterpart) noCounterpart.emplace_back(d.side, d.code);
        }
        session_.close();
        report.readMs = clock.restart();
        if (worker_.stopAsked()) return;

        // The indexes, built once for the session on this thread and a helper.
        if (!indexed) {
            auto index3 = std::make_unique<MatchIndex>(kind);
            auto index4 = std::make_unique<MatchIndex>(kind);
            const auto goOn = [this](std::size_t, std::size_t) { return !worker_.stopAsked(); };
            bool built3 = false;
            std::thread helper([&] { built3 = index3->build(billing, goOn); });
            const bool built4 = index4->build(logistics, goOn);
            helper.join();
            if (!built3 || !built4) return;
            std::vector<MatchRecord>().swap(billing);
            std::vector<MatchRecord>().swap(logistics);
            memory = LearningMemory{};
            memory.billing = std::move(index3);
            memory.logistics = std::move(index4);
        }
        MatchIndex& index3 = *memory.billing;
        MatchIndex& index4 = *memory.logistics;
        // Hidden as the suggestions see them now: the paired records.
        std::set<int> paired3, paired4;
        for (const auto& [c3, c4] : stored) {
            paired3.insert(c3);
            paired4.insert(c4);
        }
        rehide(index3, memory.hiddenBilling, paired3);
        rehide(index4, memory.hiddenLogistics, paired4);
        report.indexMs = clock.restart();

        // The pairs that count, and the "nincs párja" records the indexes know that are in no
        // complete pair (one both paired and "nincs párja" is the check's finding, not an example).
        std::vector<std::pair<int, int>> counted;
        for (const auto& [c3, c4] : stored) {
            const std::optional<MatchRecord> r3 = index3.record(c3);
            const std::optional<MatchRecord> r4 = index4.record(c4);
            if (!r3 || !r4) continue;
            if (journal) {
                if (batches.contains({c3, c4})) continue;
            } else {
                const QString key = SurePairMatcher::keyOf({r3->code, r3->name, r3->detail}, kind);
                if (!key.isEmpty() && key == SurePairMatcher::keyOf({r4->code, r4->name, r4->detail}, kind)) continue;
            }
            counted.emplace_back(c3, c4);
        }
        std::vector<std::pair<Side, int>> unmatched;
        for (const auto& [side, code] : noCounterpart) {
            const bool billingSide = side == Side::Billing;
            if (!(billingSide ? index3 : index4).isIndexed(code) || (billingSide ? paired3 : paired4).count(code))
                continue;
            unmatched.emplace_back(side, code);
        }

        // What the memory holds not yet is compared, on this thread and a helper.
        std::vector<std::pair<int, int>> newPairs;
        for (const auto& key : counted)
            if (memory.pairs.count(key) == 0) newPairs.push_back(key);
        std::vector<std::pair<Side, int>> newUnmatched;
        for (const auto& key : unmatched)
            if (memory.unmatched.count(key) == 0) newUnmatched.push_back(key);
        std::vector<std::optional<QueryExample>> made(newPairs.size() + newUnmatched.size());
        inTwo(made.size(), [&](std::size_t i, MatchIndex::Scratch& scratch3, MatchIndex::Scratch& scratch4) {
            if (worker_.stopAsked()) return;
            if (i < newPairs.size()) {
                const auto& [c3, c4] = newPairs[i];
                made[i] = StoredPairExample::ofPair(index4, index3.record(c3)->name, c4, &scratch4);
            } else {
                const auto& [side, code] = newUnmatched[i - newPairs.size()];
                const bool billingSide = side == Side::Billing;
                const MatchIndex& other = billingSide ? index4 : index3;
                const QString name = (billingSide ? index3 : index4).record(code)->name;
                made[i] = StoredPairExample::ofUnmatched(other, name, billingSide ? &scratch4 : &scratch3);
            }
        });
        if (worker_.stopAsked()) return;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (!made[i]) continue;
            if (i < newPairs.size())
                memory.pairs.emplace(newPairs[i], std::move(*made[i]));
            else
                memory.unmatched.emplace(newUnmatched[i - newPairs.size()], std::move(*made[i]));
        }
        report.compared = int(made.size());
        // Pairs taken apart and decisions taken back leave the memory.
        const std::set<std::pair<int, int>> countedSet(counted.begin(), counted.end());
        std::erase_if(memory.pairs, [&](const auto& e) { return countedSet.count(e.first) == 0; });
        const std::set<std::pair<Side, int>> unmatchedSet(unmatched.begin(), unmatched.end());
        std::erase_if(memory.unmatched, [&](const auto& e) { return unmatchedSet.count(e.first) == 0; });
        report.examplesMs = clock.restart();

        WeightEstimator estimator;
        estimator.setPrior(RankingWeights::defaults(), WeightEstimator::kLearningStrength);
        for (const auto& [key, example] : memory.pairs) {
            example.addTo(estimator);
            ++report.pairs;
        }
        for (const auto& [key, example] : memory.unmatched) {
            example.addTo(estimator);
            ++report.noCounterpart;
        }
        for (const RejectedCandidate& r : rejected_) {
            if (StoredPairExample::addRejected(estimator, r.side == Side::Billing ? index4 : index3, r.name,
                                               r.candidate))
                ++report.rejected;
        }
        if (worker_.stopAsked()) return;

        RankingWeights weights = RankingWeights::defaults();
        if (report.pairs >= kMinimumPairs) {
            weights = estimator.estimate([this](int, int) { return !worker_.stopAsked(); });
            if (worker_.stopAsked()) return;
            weights.examples = report.pairs;
        }
        report.estimateMs = clock.restart();

        // Kept for the next start, in one short transaction of the job's own.
        if (access == LearnedWeightsStore::Access::ReadWrite) {
            try {
                session_.open(BackgroundSession::Transaction::Write);
                LearnedWeightsStore::write(session_, design_.kind, weights);
                session_.commit();
                report.kept = true;
            } catch (const Exception& e) {
                session_.close();
                if (worker_.stopAsked()) return;
                // The weights are good for the session all the same.
                report.keepFailure = e.message();
                if (const auto* sql = dynamic_cast<const EZSQLException*>(&e))
                    report.keepFailureState = sql->sqlState();
            }
        }
        report.keepMs = clock.restart();
        emit finished(weights, report);
    } catch (const Exception& e) {
        if (!worker_.stopAsked()) emit failed(e.message());
    } catch (const std::exception& e) {
        if (!worker_.stopAsked()) emit failed(QString::fromLocal8Bit(e.what()));
    }
}
