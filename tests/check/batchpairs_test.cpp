// The check's information about the pairs written in batches of the "biztos párok" window that
// the rules would now offer otherwise: to review ("átnézendő", with the words left unexplained)
// or in no group (with the reason), judged among the records in no complete pair and the batch
// pairs' own, by the threshold given; pairs of a pairing alone, taken away since, or written by
// hand are not looked at. Escape stops the judging as it stops a statement.

#include "BatchPairsSeed.h"
#include "CheckSupport.h"

#include "../pairing/MappingDump.h"
#include "check/CsvExport.h"
#include "db/Errors.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace testsupport;
using namespace checktest;

namespace {

const Finding* findingOf(const CheckResult& r, FindingKind kind, long long code3)
{
    for (const Finding& f : r.findings)
        if (f.kind == kind && f.code3 == code3) return &f;
    return nullptr;
}

QStringList batchLines(const CheckResult& r)
{
    QStringList out;
    for (const Finding& f : r.findings)
        if (f.kind == FindingKind::BatchPairToReview || f.kind == FindingKind::BatchPairLeftOut) out << line(f);
    out.sort();
    return out;
}

TEST(BatchPairs, TheRulesWouldReviewOrLeaveOutListedForInformation)
{
    TestDatabase db;
    pairingtest::prepareJournal(db);
    seedBatchPairs(db);

    const CheckResult r = check(db);
    EXPECT_EQ(batchLines(r), QStringList({"partner batch-out 0 row 7/17", "partner batch-out 0 row 8/18",
                                          "partner batch-review 0 row 6/16", "tetel batch-out 0 row 32/42"}));
    EXPECT_FALSE(r.blocksMerge());
    EXPECT_EQ(r.count(FindingKind::BatchPairToReview), 1);
    EXPECT_EQ(r.count(FindingKind::BatchPairLeftOut), 3);

    const Finding* review = findingOf(r, FindingKind::BatchPairToReview, 6);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->unexplained, QStringList({"Plusz"}));
    EXPECT_EQ(review->name3, QString::fromUtf8("Győri Villanyszerelő Zrt.")) << "the mapping row as stored";
    EXPECT_EQ(review->kindText(), QString::fromUtf8("kötegben írt pár, átnézendő"));
    EXPECT_EQ(review->description(),
              QString::fromUtf8("A pár a biztos párok ablakából, kötegben íródott; a mostani szabályok az "
                                "„átnézendő” csoportba tennék, mert ezeket a szavakat a másik név nem magyarázza: "
                                "„Plusz” (tájékoztatás)."));

    struct Out {
        WorkspaceKind workspace;
        long long code3;
        BatchPairMiss miss;
        const char* because;
    };
    const Out outs[] = {
        {WorkspaceKind::Partner, 7, BatchPairMiss::Apart, "mert a nevek számban vagy cégformában eltérnek"},
        {WorkspaceKind::Partner, 8, BatchPairMiss::NotEachOthersBest, "mert a két rekord nem egymás legjobb jelöltje"},
        {WorkspaceKind::Item, 32, BatchPairMiss::Apart, "mert a nevek számban vagy cégformában eltérnek"},
    };
    for (const Out& o : outs) {
        const Finding* f = findingOf(r, FindingKind::BatchPairLeftOut, o.code3);
        ASSERT_NE(f, nullptr) << o.code3;
        EXPECT_EQ(f->workspace, o.workspace) << o.code3;
        EXPECT_EQ(f->miss, o.miss) << o.code3;
        EXPECT_EQ(f->kindText(), QString::fromUtf8("kötegben írt pár, csoporton kívül"));
        EXPECT_TRUE(f->description().startsWith(
            QString::fromUtf8("A pár a biztos párok ablakából, kötegben íródott, de a mostani szabályok egyik "
                              "csoportba sem tennék, ")))
            << f->description().toStdString();
        EXPECT_TRUE(f->description().contains(QString::fromUtf8(o.because))) << f->description().toStdString();
    }

    // A higher threshold: the likely pair below it is left out too, with its score.
    const CheckResult strict = check(db, {}, LikelyPairRule(99.5));
    const Finding* below = findingOf(strict, FindingKind::BatchPairLeftOut, 3);
    ASSERT_NE(below, nullptr) << batchLines(strict).join("\n").toStdString();
    EXPECT_EQ(below->miss, BatchPairMiss::BelowThreshold);
    EXPECT_TRUE(below->description().contains(
        QStringLiteral("mert a pontszáma (%1) a küszöb (99,5) alatt van").arg(below->score)))
        << below->description().toStdString();
    EXPECT_GE(below->score, 90);
    EXPECT_LT(below->score, 100);

    // The findings file lists them, as the window does.
    QTemporaryDir dir;
    const CheckResult exported = check(db, dir.path());
    EXPECT_EQ(batchLines(exported), batchLines(r));
    int listed = 0;
    for (const QStringList& row : readCsv(QDir(dir.path()).filePath(csvexport::findingsFile())))
        if (row.value(1).startsWith(QString::fromUtf8("kötegben írt pár"))) ++listed;
    EXPECT_EQ(listed, 4);
}

// Without the journal, or with no batch in it, nothing is judged.
TEST(BatchPairs, NoJournalOrNoBatchNoFinding)
{
    TestDatabase db;
    db.exec(QString::fromUtf8("INSERT INTO partner_3 VALUES (6, 'Győri Villanyszerelő Zrt.');"
                              "INSERT INTO partner_4 VALUES (16, 'Győri Plusz Villanyszerelő Zrt.');"
                              "INSERT INTO partner_kodok VALUES (6, 'Győri Villanyszerelő Zrt.', 16, "
                              "'Győri Plusz Villanyszerelő Zrt.')"));
    EXPECT_TRUE(batchLines(check(db)).isEmpty());
    pairingtest::prepareJournal(db);
    db.exec("INSERT INTO parositas_naplo (munkater, muvelet, beszurt, torolt, koteg) SELECT 'partner', 'pair', "
            "to_jsonb(m), '[]', '00000000-0000-4000-8000-000000000009' FROM partner_kodok m");
    EXPECT_TRUE(batchLines(check(db)).isEmpty()) << "a pairing alone is no batch";
}

// Escape while the pairs are judged (the snapshot closed already) ends the check as a cancelled
// statement does.
TEST(BatchPairs, EscapeWhileJudgingCancelsTheCheck)
{
    TestDatabase db;
    pairingtest::prepareJournal(db);
    seedBatchPairs(db);
    SnapshotReader reader(targetOf(db), TZConnection::kLockTimeoutMs);
    reader.open();
    QStringList steps;
    try {
        MappingCheck::run(reader, {}, [&](int, int, const QString& what) {
            steps << what;
            if (what.contains(QString::fromUtf8("a mostani szabályok szerint"))) reader.cancel();
        });
        ADD_FAILURE() << "the check ran on";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "57014") << e.message().toStdString();
    }
    EXPECT_TRUE(steps.last().startsWith("PARTNER")) << steps.join("\n").toStdString();
}

} // namespace
