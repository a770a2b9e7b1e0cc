#include "pairing/WeightLearner.h"

#include "db/Errors.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"
#include "matching/MatchIndex.h"
#include "matching/StoredPairExample.h"
#include "matching/SurePairMatcher.h"
#include "matching/WeightEstimator.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"

#include <QHash>
#include <QSet>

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

} // namespace

WeightLearner::WeightLearner(SuggestionSource source, const WorkspaceSpec& design,
                             std::vector<RejectedCandidate> rejected, QObject* parent)
    : QObject(parent), source_(std::move(source)), design_(design), rejected_(std::move(rejected)),
      session_(worker_.session(source_, {QStringLiteral("velta-tanulas"), BackgroundSession::Texts::WindowCodePage,
                                         SessionSetup::kLockTimeoutMs}))
{
    qRegisterMetaType<RankingWeights>();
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
        session_.open();
        const bool utf8 = session_.scalar(QStringLiteral("SELECT (getdatabaseencoding() = 'UTF8')::int")) == 1;
        const std::vector<MatchRecord> billing = readSide(session_, t, Side::Billing, utf8);
        const std::vector<MatchRecord> logistics = readSide(session_, t, Side::Logistics, utf8);
        const CodePairs stored =
            codePairs(session_, QStringLiteral("SELECT DISTINCT %2, %3 FROM %1 WHERE %2 <> 0 AND %3 <> 0 ORDER BY 1, 2")
                                    .arg(t.mapping, t.code3, t.code4));
        const bool journal = session_.relationExists(QStringLiteral("parositas_naplo"));
        const QSet<QPair<int, int>> batches = journal ? batchPairs(session_, t, design_.kind) : QSet<QPair<int, int>>{};
        session_.close();
        if (worker_.stopAsked()) return;

        // The indexes as the suggestions see them now: paired records hidden.
        MatchIndex index3(kind), index4(kind);
        if (!index3.build(billing, [this](std::size_t, std::size_t) { return !worker_.stopAsked(); }) ||
            !index4.build(logistics, [this](std::size_t, std::size_t) { return !worker_.stopAsked(); }))
            return;
        for (const auto& [c3, c4] : stored) {
            index3.hide(c3);
            index4.hide(c4);
        }
        QHash<int, const MatchRecord*> byCode3, byCode4;
        for (const MatchRecord& r : billing) byCode3.insert(r.code, &r);
        for (const MatchRecord& r : logistics) byCode4.insert(r.code, &r);

        WeightEstimator estimator;
        estimator.setPrior(RankingWeights::defaults(), WeightEstimator::kLearningStrength);
        int examples = 0;
        for (const auto& [c3, c4] : stored) {
            const MatchRecord* r3 = byCode3.value(c3);
            const MatchRecord* r4 = byCode4.value(c4);
            if (!r3 || !r4) continue;
            if (journal) {
                if (batches.contains({c3, c4})) continue;
            } else {
                const QString key = SurePairMatcher::keyOf({r3->code, r3->name, r3->detail}, kind);
                if (!key.isEmpty() && key == SurePairMatcher::keyOf({r4->code, r4->name, r4->detail}, kind)) continue;
            }
            if (StoredPairExample::add(estimator, index4, r3->name, c4)) ++examples;
        }
        for (const RejectedCandidate& r : rejected_)
            StoredPairExample::addRejected(estimator, r.side == Side::Billing ? index4 : index3, r.name, r.candidate);
        if (worker_.stopAsked()) return;

        RankingWeights weights = RankingWeights::defaults();
        if (examples >= kMinimumPairs) {
            weights = estimator.estimate([this](int, int) { return !worker_.stopAsked(); });
            if (worker_.stopAsked()) return;
            weights.examples = examples;
        }
        emit finished(weights, examples);
    } catch (const Exception& e) {
        if (!worker_.stopAsked()) emit failed(e.message());
    } catch (const std::exception& e) {
        if (!worker_.stopAsked()) emit failed(QString::fromLocal8Bit(e.what()));
    }
}
