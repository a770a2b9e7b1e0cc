// The claims on the records that the operators' work queues show: two windows (two sessions)
// are never given the same record at once, a window moving on releases the record it showed, a
// claim taken twice is released once, claims of other sides and workspaces are apart, a claim
// ends with its session however the session ends, and a claimed record is paired and decided,
// by its own operator or another, without waiting for the claim.

#include "MappingDump.h"

#include "db/TZConnection.h"
#include "db/TransactionGuard.h"
#include "pairing/DecisionStore.h"
#include "pairing/RecordClaims.h"
#include "support/ErrorOf.h"

using namespace testsupport;
using namespace pairingtest;

namespace {

ServerAddress addressOf(const TestDatabase& db)
{
    return {server().host, server().port, db.name(), QString::fromLatin1(TestDatabase::kRole), server().passfile};
}

std::set<int> claimedBy(RecordClaims& looking, const WorkspaceSpec& design = partnerWorkspace(),
                        Side side = Side::Billing)
{
    return looking.claimedByOthers(design, side);
}

// ---- two windows' queues --------------------------------------------------------------------

enum class Who { A, B };
enum class Then { Nothing, Pair, NoCounterpart, Later };

struct QueueStep {
    Who who;
    Then decide; // what the window decides about the record it shows before it moves on
    int next;    // the record it is given next; 0: none
};

// Five records, the clearest first: 1 (score 90) … 5 (score 50); both queues hear of every decision.
const std::vector<WorkQueue::Seed> kSeeds{{1, 11, 90}, {2, 12, 80}, {3, 13, 70}, {4, 14, 60}, {5, 15, 50}};

const QueueStep kSteps[] = {
    {Who::A, Then::Nothing, 1},       {Who::B, Then::Nothing, 2}, // 1 is on A's screen
    {Who::A, Then::Pair, 3},                                      // 2 is on B's
    {Who::B, Then::Nothing, 2},                                   // asked again without a decision: still its own
    {Who::B, Then::Later, 4},                                     // 3 is A's
    {Who::A, Then::NoCounterpart, 5},                             // 4 is B's
    {Who::B, Then::Pair, 2},                                      // 5 is A's; the one put off comes back
    {Who::A, Then::Pair, 0},                                      // 2 is B's: nothing for A, and A holds nothing
    {Who::B, Then::Pair, 0},
};

TEST(Claims, TwoWindowsAreNeverGivenTheSameRecordAtOnce)
{
    TestDatabase db;
    RecordClaims claimsA, claimsB; // a session each, as two copies of the tool have
    claimsA.setAddress(addressOf(db));
    claimsB.setAddress(addressOf(db));
    WorkQueue queueA, queueB;
    queueA.reset(kSeeds);
    queueB.reset(kSeeds);
    ShownRecordClaim shownA(claimsA, partnerWorkspace(), Side::Billing);
    ShownRecordClaim shownB(claimsB, partnerWorkspace(), Side::Billing);

    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const QueueStep& s = kSteps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        ShownRecordClaim& shown = s.who == Who::A ? shownA : shownB;
        WorkQueue& queue = s.who == Who::A ? queueA : queueB;
        if (s.decide != Then::Nothing) {
            ASSERT_TRUE(shown.shown().has_value());
            const int code = *shown.shown();
            for (WorkQueue* q : {&queueA, &queueB}) {
                if (s.decide == Then::Pair) q->paired(code, code + 10);
                if (s.decide == Then::NoCounterpart) q->noCounterpart(code);
                if (s.decide == Then::Later) q->later(code);
            }
        }
        EXPECT_EQ(shown.next(queue).value_or(0), s.next);
        EXPECT_TRUE(shown.shared());

        // What each window shows is claimed for it, as the other window's session sees it.
        std::set<int> onA, onB;
        if (shownA.shown()) onA.insert(*shownA.shown());
        if (shownB.shown()) onB.insert(*shownB.shown());
        EXPECT_EQ(claimedBy(claimsB), onA);
        EXPECT_EQ(claimedBy(claimsA), onB);
        if (shownA.shown() && shownB.shown()) {
            EXPECT_NE(*shownA.shown(), *shownB.shown());
        }
    }
}

// A window that closes (or follows another side) releases its record to the other at once.
TEST(Claims, LeavingReleasesTheRecordShown)
{
    TestDatabase db;
    RecordClaims claimsA, claimsB;
    claimsA.setAddress(addressOf(db));
    claimsB.setAddress(addressOf(db));
    WorkQueue queueA, queueB;
    queueA.reset(kSeeds);
    queueB.reset(kSeeds);
    auto shownA = std::make_unique<ShownRecordClaim>(claimsA, partnerWorkspace(), Side::Billing);
    ShownRecordClaim shownB(claimsB, partnerWorkspace(), Side::Billing);
    ASSERT_EQ(shownA->next(queueA), 1);
    ASSERT_EQ(shownB.next(queueB), 2);
    shownA->leave();
    EXPECT_EQ(claimedBy(claimsB), std::set<int>{});
    // The operator picks record 3 in B's window by hand; A's window, opened again, is given 1.
    EXPECT_TRUE(shownB.show(3));
    EXPECT_EQ(claimedBy(claimsA), std::set<int>{3});
    EXPECT_EQ(shownA->next(queueA), 1);
    EXPECT_FALSE(shownA->show(3)) << "on B's screen";
    EXPECT_EQ(claimedBy(claimsB), std::set<int>{}) << "shown, but not claimed: B has it";
    shownA.reset(); // the window goes
    EXPECT_EQ(claimedBy(claimsB), std::set<int>{});
}

// One record asked for by both: one of them has it, and a claim taken twice goes with one release.
TEST(Claims, OneClaimPerRecordReleasedOnce)
{
    TestDatabase db;
    RecordClaims a, b;
    a.setAddress(addressOf(db));
    b.setAddress(addressOf(db));
    const WorkspaceSpec& p = partnerWorkspace();
    EXPECT_TRUE(a.claim(p, Side::Billing, 7));
    EXPECT_TRUE(a.claim(p, Side::Billing, 7)) << "held already";
    EXPECT_TRUE(a.holds(p, Side::Billing, 7));
    EXPECT_FALSE(b.claim(p, Side::Billing, 7));
    EXPECT_FALSE(b.holds(p, Side::Billing, 7));
    a.release(p, Side::Billing, 7);
    EXPECT_FALSE(a.holds(p, Side::Billing, 7));
    EXPECT_TRUE(b.claim(p, Side::Billing, 7));
    EXPECT_FALSE(a.claim(p, Side::Billing, 7));
    b.releaseAll();
    EXPECT_TRUE(a.claim(p, Side::Billing, 7));
}

// Claims are per workspace, side and code, negative codes and the code filter included; a
// session's own claims are never "others'".
TEST(Claims, SidesAndWorkspacesAreApart)
{
    TestDatabase db;
    RecordClaims a, b;
    a.setAddress(addressOf(db));
    b.setAddress(addressOf(db));
    const WorkspaceSpec& p = partnerWorkspace();
    const WorkspaceSpec& t = itemWorkspace();
    ASSERT_TRUE(a.claim(p, Side::Billing, 7));
    ASSERT_TRUE(a.claim(p, Side::Logistics, -3));
    ASSERT_TRUE(a.claim(t, Side::Billing, 2147483647));
    EXPECT_EQ(b.claimedByOthers(p, Side::Billing), std::set<int>{7});
    EXPECT_EQ(b.claimedByOthers(p, Side::Logistics), std::set<int>{-3});
    EXPECT_EQ(b.claimedByOthers(t, Side::Billing), std::set<int>{2147483647});
    EXPECT_EQ(b.claimedByOthers(t, Side::Logistics), std::set<int>{});
    EXPECT_EQ(b.claimedByOthers(p, Side::Billing, {1, 7, 9}), std::set<int>{7});
    EXPECT_EQ(b.claimedByOthers(p, Side::Billing, {1, 9}), std::set<int>{});
    EXPECT_EQ(b.claimedByOthers(p, Side::Logistics, {-3, 3}), std::set<int>{-3});
    EXPECT_EQ(a.claimedByOthers(p, Side::Billing), std::set<int>{});
    EXPECT_TRUE(b.claim(t, Side::Billing, 7)) << "the same code in the other workspace";
    EXPECT_TRUE(b.claim(p, Side::Logistics, 7)) << "the same code on the other side";

    // Another database on the same server has claims of its own.
    TestDatabase other;
    RecordClaims elsewhere;
    elsewhere.setAddress(addressOf(other));
    EXPECT_EQ(elsewhere.claimedByOthers(p, Side::Billing), std::set<int>{});
    EXPECT_TRUE(elsewhere.claim(p, Side::Billing, 7));
}

// ---- a claim ends with its session --------------------------------------------------------

enum class SessionEnd { ProgramCloses, ServerEndsIt, ClaimsMoveToAnotherServer };

struct EndCase {
    const char* name;
    SessionEnd end;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClaimSessionEnds : public testing::TestWithParam<EndCase> {};

TEST_P(ClaimSessionEnds, TheClaimGoesWithIt)
{
    TestDatabase db;
    const WorkspaceSpec& p = partnerWorkspace();
    auto holder = std::make_unique<RecordClaims>();
    holder->setAddress(addressOf(db));
    RecordClaims other;
    other.setAddress(addressOf(db));
    ASSERT_TRUE(holder->claim(p, Side::Billing, 5));
    ASSERT_FALSE(other.claim(p, Side::Billing, 5));
    const int pid = holder->backendPid();
    ASSERT_NE(pid, 0);

    TestDatabase elsewhere;
    switch (GetParam().end) {
    case SessionEnd::ProgramCloses: holder.reset(); break;
    case SessionEnd::ServerEndsIt:
        // As when the operator's computer dies and the server's keepalives end its session.
        db.execAsSuperuser(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        break;
    case SessionEnd::ClaimsMoveToAnotherServer: holder->setAddress(addressOf(elsewhere)); break;
    }
    // The server frees a session's locks as its process ends, a moment after the session closes.
    EXPECT_TRUE(eventually([&] { return other.claimedByOthers(p, Side::Billing).empty(); }));
    EXPECT_TRUE(other.claim(p, Side::Billing, 5));

    if (!holder) return;
    // The copy whose session ended holds nothing, and claims again on a new session.
    if (GetParam().end == SessionEnd::ServerEndsIt) {
        EXPECT_FALSE(holder->claim(p, Side::Billing, 5)) << "the other's now";
    }
    EXPECT_FALSE(holder->holds(p, Side::Billing, 5));
    EXPECT_TRUE(holder->claim(p, Side::Billing, 6));
    EXPECT_NE(holder->backendPid(), pid);
}

INSTANTIATE_TEST_SUITE_P(, ClaimSessionEnds,
                         testing::Values(EndCase{"ProgramCloses", SessionEnd::ProgramCloses},
                                         EndCase{"ServerEndsIt", SessionEnd::ServerEndsIt},
                                         EndCase{"ClaimsMoveToAnotherServer", SessionEnd::ClaimsMoveToAnotherServer}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a claim never makes a write wait ------------------------------------------------------

class ClaimedRecords : public testing::TestWithParam<std::string> {};

// The operator's own window shows billing 1 and logistics 11 (claimed on its claims' session),
// another operator's window shows 2 and 12 and billing 3: the window pairs all four records and
// a decision is stored on 3, none of them waiting for a claim (a wait would end in the lock
// limit's 55P03 and a failure).
TEST_P(ClaimedRecords, ArePairedAndDecidedWithoutWaiting)
{
    const Ws& ws = wsByKey(GetParam());
    const WorkspaceSpec& design = ws.kind == WorkspaceKind::Partner ? partnerWorkspace() : itemWorkspace();
    TestDatabase db;
    prepareJournal(db);
    for (int k : {1, 2, 3}) addRecord(db, ws, 3, k, QStringLiteral("R%1").arg(k));
    for (int k : {11, 12}) addRecord(db, ws, 4, k, QStringLiteral("R%1 L").arg(k));

    WindowFixture w(db);
    showPageOf(w, w.control<QWidget>(ws.billingGrid));
    RecordClaims own, others;
    own.setAddress(w.form().serverAddress());
    others.setAddress(addressOf(db));
    ASSERT_TRUE(own.claim(design, Side::Billing, 1));
    ASSERT_TRUE(own.claim(design, Side::Logistics, 11));
    ASSERT_TRUE(others.claim(design, Side::Billing, 2));
    ASSERT_TRUE(others.claim(design, Side::Logistics, 12));
    ASSERT_TRUE(others.claim(design, Side::Billing, 3));

    for (int k : {1, 2}) {
        clickName(w, ws.billingGrid, QStringLiteral("R%1").arg(k));
        clickName(w, ws.logisticsGrid, QStringLiteral("R%1 L").arg(k + 10));
        w.click(ws.pairButton);
        ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (1, 2) AND %3 = %2 + 10")
                            .arg(ws.mappingTable, ws.code3, ws.code4)),
              "2");

    TZConnection decider;
    decider.setAddress(addressOf(db));
    decider.Connect();
    decider.execute(QStringLiteral("SET lock_timeout = 1000"));
    {
        TransactionGuard transaction(decider);
        EXPECT_TRUE(DecisionStore::decide(decider, design, Side::Billing, 3, DecisionKind::NoCounterpart).has_value());
        transaction.Commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM parositas_dontes WHERE kod = 3")), "1");
    // The claims are untouched by the writes.
    EXPECT_EQ(others.claimedByOthers(design, Side::Billing), std::set<int>{1});
    EXPECT_EQ(own.claimedByOthers(design, Side::Billing), (std::set<int>{2, 3}));
}

INSTANTIATE_TEST_SUITE_P(, ClaimedRecords, testing::Values("partner", "tetel"),
                         [](const auto& info) { return info.param; });

// Every claim space lies apart from every lock space a write takes (a workspace's lock space
// plus the side), so that no claim and no write ever share a key.
TEST(Claims, ClaimKeysAreNoWriteLockKeys)
{
    std::set<int> writeKeys, claimKeys;
    for (const WorkspaceSpec* d : {&partnerWorkspace(), &itemWorkspace()})
        for (Side side : kBothSides) {
            writeKeys.insert(d->lockSpace + sideNumber(side));
            claimKeys.insert(d->claimSpace + sideNumber(side));
        }
    EXPECT_EQ(claimKeys.size(), 4u);
    for (int key : claimKeys) EXPECT_EQ(writeKeys.count(key), 0u) << key;
}

} // namespace
