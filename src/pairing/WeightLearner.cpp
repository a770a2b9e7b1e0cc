#include "pairing/WeightLearner.h"

#include "db/Errors.h"
#include "db/SessionSetup.h"
#include "db/SqlValues.h"
#include "db/Win1250.h"
#include "matching/MatchIndex.h"
#include "matching/SurePairMatcher.h"
#include "matching/WeightEstimator.h"
#include "pairing/DecisionStore.h"
#include "pairing/MappingRows.h"
#include "pairing/NotPairStore.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <thread>

namespace {

// The records of a side with a code and a name, the first name of a code repeated: every one,
// or those of the codes given.
std::vector<MatchRecord> readSide(BackgroundSession& session, const WorkspaceTables& t, Side side, bool utf8,
                                  const std::optional<std::vector<int>>& codes = std::nullopt)
{
    const QString type = t.hasTypes() ? QStringLiteral("convert_to(s.%1, getdatabaseencoding())").arg(t.typeColumn)
                                      : QStringLiteral("NULL::bytea");
    const auto text = [utf8](const QByteArray& bytes) {
        return utf8 ? QString::fromUtf8(bytes) : win1250::decodeLossy(bytes.constData(), bytes.size());
    };
    std::vector<MatchRecord> out;
    std::vector<std::optional<QByteArray>> params;
    if (codes) params.push_back(sqlvalue::intArray(*codes));
    session.each(QStringLiteral("SELECT s.kod, convert_to(s.%2, getdatabaseencoding()), %3 FROM %1 s "
                                "WHERE s.kod <> 0 AND s.%2 IS NOT NULL %4 ORDER BY s.kod")
                     .arg(side == Side::Billing ? t.billing : t.logistics, t.nameColumn, type,
                          codes ? QStringLiteral("AND s.kod = ANY($1::int[])") : QString()),
                 params, [&](const BackgroundRow& r) {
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
        const bool utf8 = session_.scalar(QStringLiteral("SELECT (getdatabaseencoding() = 'UTF8')::int")) == 1;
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
        // The "nem pár"s of every operator and session, beside those this session keeps alone.
        const std::vector<NotPair> notPairs =
            session_.tableAllows(QLatin1String(kNotPairTable), QStringLiteral("SELECT"))
                ? NotPairStore::read(session_, design_.kind)
                : std::vector<NotPair>{};
        // The logistics side is searched for every pair: its index is built once for the session.
        // The billing side is searched only for logistics records (decided "nincs párja", or a
        // "nem pár" of the window following the logistics list): its index is built when they come.
        // Otherwise only the billing records of the pairs and decisions are read.
        const bool billingSearched =
            std::any_of(noCounterpart.begin(), noCounterpart.end(),
                        [](const auto& d) { return d.first == Side::Logistics; }) ||
            std::any_of(rejected_.begin(), rejected_.end(),
                        [](const RejectedCandidate& r) { return r.side == Side::Logistics; }) ||
            std::any_of(notPairs.begin(), notPairs.end(), [](const NotPair& p) { return p.side == Side::Logistics; });
        std::vector<MatchRecord> logistics, billing;
        if (!memory.logistics) logistics = readSide(session_, t, Side::Logistics, utf8);
        if (billingSearched && !memory.billing) {
            billing = readSide(session_, t, Side::Billing, utf8);
        } else if (!memory.billing) {
            std::vector<int> codes;
            for (const auto& [c3, c4] : stored) codes.push_back(c3);
            for (const auto& [side, code] : noCounterpart)
                if (side == Side::Billing) codes.push_back(code);
            for (const NotPair& p : notPairs) codes.push_back(p.code3);
            billing = readSide(session_, t, Side::Billing, utf8, mappingrows::codeSet(std::move(codes)));
        }
        session_.close();
        report.readMs = clock.restart();
        if (worker_.stopAsked()) return;

        // The indexes the memory lacks, on this thread and a helper.
        const auto goOn = [this](std::size_t, std::size_t) { return !worker_.stopAsked(); };
        std::unique_ptr<MatchIndex> built3, built4;
        if (!memory.logistics) built4 = std::make_unique<MatchIndex>(kind);
        if (billingSearched && !memory.billing) built3 = std::make_unique<MatchIndex>(kind);
        bool ok3 = true, ok4 = true;
        {
            std::thread helper;
            if (built3) helper = std::thread([&] { ok3 = built3->build(billing, goOn); });
            if (built4) ok4 = built4->build(logistics, goOn);
            if (helper.joinable()) helper.join();
        }
        if (!ok3 || !ok4) return;
        std::vector<MatchRecord>().swap(logistics);
        if (built4) {
            // Examples compared against other indexes are of no use with a new one.
            memory = LearningMemory{};
            memory.logistics = std::move(built4);
        }
        if (built3) {
            memory.billing = std::move(built3);
            memory.hiddenBilling.clear();
        }
        MatchIndex& index4 = *memory.logistics;
        MatchIndex* index3 = memory.billing.get();
        // The billing records by code: from the index when there is one, else as read now.
        QHash<int, MatchRecord> billingRead;
        if (!index3)
            for (MatchRecord& r : billing) billingRead.insert(r.code, std::move(r));
        std::vector<MatchRecord>().swap(billing);
        const auto billingRecord = [&](int code) -> std::optional<MatchRecord> {
            if (index3) return index3->record(code);
            const auto it = billingRead.constFind(code);
            return it == billingRead.constEnd() ? std::nullopt : std::optional<MatchRecord>(*it);
        };
        // Hidden as the suggestions see them now: the paired records.
        std::set<int> paired3, paired4;
        for (const auto& [c3, c4] : stored) {
            paired3.insert(c3);
            paired4.insert(c4);
        }
        if (index3) rehide(*index3, memory.hiddenBilling, paired3);
        rehide(index4, memory.hiddenLogistics, paired4);
        report.indexMs = clock.restart();

        // The pairs that count, and the "nincs párja" records the indexes know that are in no
        // complete pair (one both paired and "nincs párja" is the check's finding, not an example).
        std::vector<std::pair<int, int>> counted;
        for (const auto& [c3, c4] : stored) {
            const std::optional<MatchRecord> r3 = billingRecord(c3);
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
            const bool known = billingSide ? billingRecord(code).has_value() : index4.isIndexed(code);
            if (!known || (billingSide ? paired3 : paired4).count(code)) continue;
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
        // The names the new queries ask with, looked up before the threads start.
        std::vector<QString> names(made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            const bool pair = i < newPairs.size();
            const Side side = pair ? Side::Billing : newUnmatched[i - newPairs.size()].first;
            const int code = pair ? newPairs[i].first : newUnmatched[i - newPairs.size()].second;
            const std::optional<MatchRecord> r = side == Side::Billing ? billingRecord(code) : index4.record(code);
            names[i] = r ? r->name : QString();
        }
        inTwo(made.size(), [&](std::size_t i, MatchIndex::Scratch& scratch3, MatchIndex::Scratch& scratch4) {
            if (worker_.stopAsked()) return;
            if (i < newPairs.size()) {
                const auto& [c3, c4] = newPairs[i];
                made[i] = StoredPairExample::ofPair(index4, names[i], c4, &scratch4);
            } else if (newUnmatched[i - newPairs.size()].first == Side::Billing) {
                made[i] = StoredPairExample::ofUnmatched(index4, names[i], &scratch4);
            } else if (index3) {
                made[i] = StoredPairExample::ofUnmatched(*index3, names[i], &scratch3);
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
            const MatchIndex* other = r.side == Side::Billing ? &index4 : index3;
            if (other && StoredPairExample::addRejected(estimator, *other, r.name, r.candidate)) ++report.rejected;
        }
        for (const NotPair& p : notPairs) {
            // The record's name as it is now, the candidate looked up on the other side.
            const std::optional<MatchRecord> record =
                p.side == Side::Billing ? billingRecord(p.code3) : index4.record(p.code4);
            const MatchIndex* other = p.side == Side::Billing ? &index4 : index3;
            if (record && other && StoredPairExample::addRejected(estimator, *other, record->name, p.candidateCode()))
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
