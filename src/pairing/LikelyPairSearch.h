#pragma once

#include "matching/LikelyPairRule.h"
#include "pairing/SourceRecord.h"
#include "pairing/SurePairFinder.h"
#include "pairing/WorkerThread.h"

#include <QMetaType>
#include <QObject>

#include <vector>

// A likely pair ready to be written as a sure pair is, with its score (0-100).
struct ScoredPair {
    RecordPair pair;
    int score = 0;
};
using ScoredPairs = std::vector<ScoredPair>;
Q_DECLARE_METATYPE(ScoredPairs)

// Finds the likely pairs of a workspace in a background thread: indexes of its own over the
// unpaired records read for the sure pairs, the records of the sure pairs hidden, every
// record's best candidates on the other side, LikelyPairRule. Progress and the result come
// back as signals in the thread that made the search; deleting it stops the work.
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
    void finished(ScoredPairs pairs); // most doubtful first
    void cancelled();

private:
    void work();

    SurePairFinder::Found found_;
    LikelyPairRule rule_;
    WorkerThread worker_;
};
