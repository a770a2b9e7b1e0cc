#include "pairing/BatchWrite.h"

#include "db/Errors.h"
#include "pairing/CommitCheck.h"
#include "pairing/DecisionEvents.h"
#include "pairing/MappingWrite.h"
#include "pairing/PairingHistory.h"

#include <algorithm>

BatchWrite::BatchWrite(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping,
                       PairingEvents* events, PairingHistory& history)
    : design_(design), billing_(billing), logistics_(logistics), mapping_(mapping), events_(events), history_(history)
{
}

BatchWrite::Report BatchWrite::write(std::vector<RecordPair> pairs, const Progress& progress)
{
    Report r;
    r.total = pairs.size();
    MappingWrite write(billing_, logistics_, mapping_, events_, &history_);
    write.setDecisionEvents(decisionEvents_);
    try {
        // The mapping view is read again afterwards: a row typed into it is written first, or
        // kept on the operator's word, and then nothing is written.
        write.settle();
        TZConnection& connection = write.session();
        if (unsettled_) {
            // Found stored, its pairs count with this write and are not written again; found
            // not stored, it leaves the history and its pairs are written now.
            const PairWriter::Outcome earlier = *unsettled_;
            const commitcheck::Verdict verdict = commitcheck::check(connection, design_, earlier.step,
                                                                    commitcheck::Direction::Pair, &history_.journal());
            if (verdict != commitcheck::Verdict::Unknown) unsettled_.reset();
            if (verdict == commitcheck::Verdict::NotStored) history_.drop(earlier.step.batch);
            if (verdict == commitcheck::Verdict::Stored) {
                const auto& in = earlier.step.pairsInserted;
                std::erase_if(pairs, [&in](const RecordPair& p) {
                    return std::find(in.begin(), in.end(), std::pair(p.code3(), p.code4())) != in.end();
                });
                for (const auto& [code3, code4] : in) r.done3.push_back(code3);
                r.stored += earlier.step.pairs;
                ++r.batches;
                write.announce(earlier.events);
                if (decisionEvents_)
                    for (const DecisionEvent& e : earlier.decisionEvents) decisionEvents_->publish(e);
                r.total = pairs.size();
                progress(0, r.total);
            }
        }
        PairWriter writer(design_, &history_.journal());
        writer.setDecisions(&decisions_);
        while (r.reached < pairs.size()) {
            const size_t end = std::min(pairs.size(), r.reached + size_t(PairWriter::kBatchSize));
            PairWrite batch(writer, {pairs.begin() + qsizetype(r.reached), pairs.begin() + qsizetype(end)},
                            PairWriter::Check::Unchanged, MappingChange::Kind::Batch);
            const MappingWrite::Written written = write.write(batch);
            const PairWriter::Outcome& outcome = batch.outcome();
            if (written.commit == MappingWrite::Commit::Unknown) {
                // Kept for Ctrl+Z (an undo takes back only rows exactly as the batch left them)
                // and looked up again before the next write; its pairs stay listed.
                r.failure = commitcheck::batchUnknownText(outcome.step.pairs);
                unsettled_ = outcome;
                break;
            }
            for (size_t i = r.reached; i < end; ++i) r.done3.push_back(pairs[i].code3());
            r.stored += outcome.step.pairs;
            r.skipped.insert(r.skipped.end(), outcome.skipped.begin(), outcome.skipped.end());
            if (outcome.step.pairs > 0) ++r.batches;
            r.reached = end;
            if (written.commit == MappingWrite::Commit::FoundStored) {
                r.failure = commitcheck::batchStoredText(outcome.step.pairs);
                progress(r.reached, r.total);
                break;
            }
            if (!progress(r.reached, r.total)) break;
        }
    } catch (const EAbort&) {
        r.cancelled = true;
    } catch (const Exception& e) {
        r.failure = e.message();
    } catch (const std::exception& e) {
        r.failure = QString::fromUtf8(e.what());
    }
    // Nothing to read again: the mapping view shows the stored rows, when the session still works.
    if (r.batches == 0) write.readViewLater();
    return r;
}
