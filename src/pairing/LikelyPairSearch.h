#pragma once

#include "matching/LikelyPairRule.h"
#include "matching/NameNormalizer.h"
#include "pairing/SourceRecord.h"
#include "pairing/SurePairFinder.h"
#include "pairing/WorkerThread.h"

#include <QMetaType>
#include <QObject>

#include <vector>

// A likely pair or a pair to review, ready to be written as a sure pair is, with its score
// (0-100) and, for the pairs to review, the words of each name that the other leaves
// unexplained (where they stand in the billing and the logistics name), to be shown in bold.
struct ScoredPair {
    RecordPair pair;
    int score = 0;
    std::vector<TextSpan> unexplained3;
    std::vector<TextSpan> unexplained4;
};
using ScoredPairs = std::vector<ScoredPair>;
Q_DECLARE_METATYPE(ScoredPairs)

// Finds the likely pairs and the pairs to review ("átnézendő") of a workspace in a background
// thread: indexes of its own over the unpaired records read for the sure pairs, the records of
// the sure pairs hidden, each index weighing the other side's names, every record's best
// candidates on the other side, LikelyPairRule. Progress and the result come back as signals in
// the thread that made the search; deleting it stops the work.
class LikelyPairSearch : public QObject {
    Q_OBJECT
public:
    LikelyPairSearch(SurePairFinder::Found found, const LikelyPairRule& rule, QObject* parent = nullptr);
    ~LikelyPairSearch() override; // stops a search under way and waits for its thread

    void start();
    // Stops after the record in hand; cancelled() follows.
    void cancel() { worker_.askToStop(); }

signals:
    void progress(int done, int total);
    // The pairs to review, most doubtful first; sent just before finished.
    void reviewFound(ScoredPairs pairs);
    void finished(ScoredPairs pairs); // the likely pairs, most doubtful first
    void cancelled();

private:
    void work();

    SurePairFinder::Found found_;
    LikelyPairRule rule_;
    WorkerThread worker_;
};
