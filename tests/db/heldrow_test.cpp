// The held-row part without a server: which failures hold a row, and what each close and each
// later attempt does with it. The write itself runs on a real session in tests/app/heldrow_restart_test.cpp.

#include "db/Errors.h"
#include "db/HeldRow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Step = HeldRow::Step;
using Reason = HeldRow::Reason;

const EZSQLException kSessionGone(QStringLiteral("server closed the connection unexpectedly"), QStringLiteral("08006"));
const EZSQLException kRefused(QStringLiteral("invalid input syntax for type integer"), QStringLiteral("22P02"));

RowOverlay::Row rowOf(const char* name)
{
    RowOverlay::Row r;
    r.values = {QByteArray("7"), QByteArray(name)};
    r.original = {QByteArray("7"), QByteArray("Hét")};
    return r;
}

const HeldRow::Target kTarget{QStringLiteral("partner_kodok"), {{1, 1}, {1, 2}}, {}};

TEST(HeldRowPolicy, OnlyALostSessionOutsideATransactionHoldsTheRowAfterItsWrite)
{
    struct Case {
        const char* name;
        std::shared_ptr<Exception> failure;
        bool inTransaction;
        bool holds;
    };
    const Case cases[] = {
        {"lost session", std::make_shared<EZSQLException>(kSessionGone), false, true},
        {"no connection", std::make_shared<EZSQLException>(QStringLiteral("not connected"), QStringLiteral("08003")),
         false, true},
        {"reconnect gave up", std::make_shared<EPingServerError>(), false, true},
        {"lost inside a transaction", std::make_shared<EZSQLException>(kSessionGone), true, false},
        {"refused by the server", std::make_shared<EZSQLException>(kRefused), false, false},
        {"lock timeout", std::make_shared<EZSQLException>(QStringLiteral("lock"), QStringLiteral("55P03")), false,
         false},
        {"refused here", std::make_shared<EDatabaseError>(QStringLiteral("Field 'nev' must have a value")), false,
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(HeldRow::holdsAfterWrite(*c.failure, c.inTransaction), c.holds) << c.name;
}

TEST(HeldRowPolicy, AnInsertThatLostItsAnswerIsLookedForBeforeItIsSentAgain)
{
    for (const bool isNew : {true, false}) {
        HeldRow held;
        held.hold(rowOf("Hét javítva"), isNew, kTarget, true, Reason::WriteLost);
        ASSERT_TRUE(held.isHeld());
        EXPECT_TRUE(held.replacesSessionFirst());
        EXPECT_EQ(held.looksForStoredFirst(), isNew) << isNew;
        EXPECT_EQ(held.target().table, kTarget.table);
    }
}

TEST(HeldRowPolicy, EachFailedAttemptSaysWhatTheNextOneDoes)
{
    struct Case {
        const char* name;
        const EZSQLException& failure;
        bool sent; // the insert itself had gone out
        bool replacesSessionFirst;
        bool looksForStoredFirst;
    };
    const Case cases[] = {
        {"sent, no answer", kSessionGone, true, true, true},
        {"sent, refused", kRefused, true, false, false},
        // Lost before the insert went out (finding the table, looking for the row): it may still be stored.
        {"lost before sending", kSessionGone, false, true, true},
        {"refused before sending", kRefused, false, false, true},
    };
    for (const Case& c : cases) {
        HeldRow held;
        held.hold(rowOf("Új sor"), true, kTarget, true, Reason::WriteLost);
        held.attemptFailed(c.failure, c.sent);
        EXPECT_TRUE(held.isHeld()) << c.name;
        EXPECT_EQ(held.replacesSessionFirst(), c.replacesSessionFirst) << c.name;
        EXPECT_EQ(held.looksForStoredFirst(), c.looksForStoredFirst) << c.name;
    }
}

TEST(HeldRowPolicy, HoldingAgainTakesTheNewerValuesAndKeepsTheOperatorsWord)
{
    HeldRow held;
    held.hold(rowOf("első"), false, kTarget, true, Reason::KeptByOperator);
    // A later reconnect sets the same row aside again, corrected meanwhile, with the session answering.
    held.hold(rowOf("második"), true, {QStringLiteral("other"), {}, {}}, false, Reason::SetAside);
    EXPECT_EQ(held.row().values[1], QByteArray("második"));
    EXPECT_FALSE(held.isNew()) << "the row stays the change it was";
    EXPECT_EQ(held.target().table, kTarget.table);
    EXPECT_FALSE(held.replacesSessionFirst());
    // Kept by the operator before: still a kept row.
    held.hold(held.row(), false, kTarget, true, Reason::SetAside);
    EXPECT_EQ(held.plan({}).afterFailure(kSessionGone), Step::Raise);
    held.drop();
    EXPECT_FALSE(held.isHeld());
}

// What a close does with the row, first and after a failed write, by how the row came to be held.
TEST(HeldRowPolicy, EveryCloseOnPurposeAsksAndAReconnectNever)
{
    enum class Before { InListOnly, WriteLost, KeptForLoss, KeptForRefusal, SetAsideLost };
    const HeldRow::Close onPurpose{};
    const HeldRow::Close windowClose{false, true, true, true};
    const HeldRow::Close noOneToAsk{false, true, false, false};
    const HeldRow::Close reconnectAnswering{true, true, false, false};
    const HeldRow::Close reconnectGone{true, false, false, false};
    struct Case {
        const char* name;
        Before before;
        HeldRow::Close close;
        Step first;
        Step afterLoss;    // the write failed: the session is gone
        Step afterRefusal; // the write failed: the server refused the row
    };
    const Case cases[] = {
        {"a typed row at a pairing", Before::InListOnly, onPurpose, Step::Write, Step::Ask, Step::Ask},
        {"a row whose write lost the session", Before::WriteLost, onPurpose, Step::Write, Step::Ask, Step::Ask},
        // The operator kept it for this loss and is not asked again while it lasts.
        {"kept for the loss, still lost", Before::KeptForLoss, onPurpose, Step::Write, Step::Raise, Step::Ask},
        {"kept for the loss, window closing", Before::KeptForLoss, windowClose, Step::Write, Step::Ask, Step::Ask},
        {"kept for a refusal", Before::KeptForRefusal, onPurpose, Step::Write, Step::Ask, Step::Ask},
        {"set aside by a reconnect", Before::SetAsideLost, onPurpose, Step::Write, Step::Ask, Step::Ask},
        {"no question to ask", Before::InListOnly, noOneToAsk, Step::Write, Step::Raise, Step::Raise},
        // Inside the server check: written while the old session answers, otherwise kept apart.
        {"reconnect over an answering session", Before::InListOnly, reconnectAnswering, Step::Write, Step::HoldApart,
         Step::HoldApart},
        {"reconnect over an answering session, row refused before", Before::KeptForRefusal, reconnectAnswering,
         Step::Write, Step::HoldApart, Step::HoldApart},
        {"reconnect, the row's session went before", Before::WriteLost, reconnectAnswering, Step::HoldApart,
         Step::HoldApart, Step::HoldApart},
        {"reconnect over a gone session", Before::InListOnly, reconnectGone, Step::HoldApart, Step::HoldApart,
         Step::HoldApart},
    };
    for (const Case& c : cases) {
        HeldRow held;
        switch (c.before) {
        case Before::InListOnly: break;
        case Before::WriteLost: held.hold(rowOf("a"), false, kTarget, true, Reason::WriteLost); break;
        case Before::KeptForLoss: held.hold(rowOf("a"), false, kTarget, true, Reason::KeptByOperator); break;
        case Before::KeptForRefusal: held.hold(rowOf("a"), false, kTarget, false, Reason::KeptByOperator); break;
        case Before::SetAsideLost: held.hold(rowOf("a"), false, kTarget, true, Reason::SetAside); break;
        }
        const HeldRow::Plan plan = held.plan(c.close);
        EXPECT_EQ(plan.first(), c.first) << c.name;
        EXPECT_EQ(plan.afterFailure(kSessionGone), c.afterLoss) << c.name;
        EXPECT_EQ(plan.afterFailure(kRefused), c.afterRefusal) << c.name;
    }
}

TEST(HeldRowPolicy, ThePlanGoesByWhatWasTrueBeforeTheAttempt)
{
    // Kept for correction of a refused value; the close's attempt then finds the session gone.
    // The operator answered for the refusal, not for the loss: the close asks.
    HeldRow held;
    held.hold(rowOf("a"), false, kTarget, false, Reason::KeptByOperator);
    const HeldRow::Plan plan = held.plan({});
    held.attemptFailed(kSessionGone, true);
    EXPECT_EQ(plan.afterFailure(kSessionGone), Step::Ask);
    // The next close knows the row was kept while the session is gone, and says so without asking.
    EXPECT_EQ(held.plan({}).afterFailure(kSessionGone), Step::Raise);
}

} // namespace
