// The server check before every open, against a server that keeps running: slow
// pings come from a stepped clock, failed connects from the BeforeConnect event.

#include "ServerCheckFixture.h"

#include "db/Errors.h"

#include <QRegularExpression>

#include <climits>

using namespace servercheck;

namespace {

// Also the base of the two parameterised suites below, so their cases share its connection, log
// and connect counter.
class ServerCheckTest : public ServerCheckFixture {};

// A database error that is not the connection's own connect failure.
class EZSQLDerived : public EZSQLException {
public:
    using EZSQLException::EZSQLException;
};

TEST_F(ServerCheckTest, DefaultsPingBeforeEveryOpenWithThirtySecondsBudget)
{
    TZQuery q;
    EXPECT_FALSE(q.Debug);
    EXPECT_TRUE(q.PingServerBeforeOpen);
    EXPECT_EQ(q.PingServerTimeout, 30);
    // In milliseconds and shared by the whole class, whereas PingServerTimeout is in seconds and
    // set per query.
    EXPECT_EQ(TZQuery::pingThresholdMs(), 20000);
}

TEST_F(ServerCheckTest, HealthyServerCostsOneTimedPingAndWritesNothing)
{
    TZQuery& a = openFirstQuery();
    const quint64 session = conn->sessionId();
    const int backend = conn->backendPid();
    int clockReads = 0;
    Clock::setOverride([&] {
        ++clockReads;
        return QDateTime::currentMSecsSinceEpoch();
    });

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.Open();

    EXPECT_EQ(clockReads, 2); // once before and once after the one ping
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_TRUE(a.Active());
    EXPECT_EQ(conn->sessionId(), session);
    EXPECT_EQ(conn->backendPid(), backend);
    EXPECT_EQ(connectAttempts, 0);
    EXPECT_FALSE(QFile::exists(logFile()));
    EXPECT_TRUE(cycleMarks.isEmpty());
}

TEST_F(ServerCheckTest, NeverConnectedStartsTheCycleAtOnceWithoutPing)
{
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    ASSERT_FALSE(conn->Connected());

    b.Open();

    // No kPingTimeout line comes first, because without a session there is nothing to ping.
    EXPECT_EQ(logMessages(), (QStringList{kCycleStart, kReconnected}));
    EXPECT_EQ(connectAttempts, 1);
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_EQ(b.FieldAsString(QStringLiteral("nev")), QStringLiteral("Alfa Kft."));
}

TEST_F(ServerCheckTest, LogLineNamesTheQueryAndItsClass)
{
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.Open();

    // Two lines that both end in CR LF split into three parts, the last one empty.
    const QStringList lines = QString::fromLatin1(logBytes()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3); // two lines, each ended by CR LF
    // The \D between the time digits accepts any separator, so 12:05:09 and 12.05.09 both match.
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d\\D\\d\\d\\D\\d\\d --- ZQuery_partner_3: TZQuery : "
                       "Reconnect cycle starting now\\.$"));
    EXPECT_TRUE(re.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral(" --- ZQuery_partner_3: TZQuery : The reconnection process was successful.")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(ServerCheckTest, BeforeOpenEventRunsBeforeTheCheck)
{
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    // Starts as true, so the test also fails if the event does not run.
    bool connectedInEvent = true;
    b.BeforeOpen = [&](TZQuery& q) {
        connectedInEvent = conn->Connected();
        // The handler's own log line fixes the order: it must stand before the start of the cycle.
        q.WriteDebugLog(QStringLiteral("BeforeOpen"));
    };

    b.Open();

    EXPECT_FALSE(connectedInEvent);
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("BeforeOpen"), kCycleStart, kReconnected}));
}

TEST_F(ServerCheckTest, SwitchedOffCheckNeitherPingsNorReconnects)
{
    // Server unreachable: the open fails with the database layer's own error.
    conn->Port = 1; // nothing listens there
    int clockReads = 0;
    Clock::setOverride([&] {
        ++clockReads;
        return qint64(0);
    });
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.PingServerBeforeOpen = false;
    try {
        b.Open();
        // EPingServerError is the reconnect cycle's own error and has a handler of its own, so it
        // cannot pass for the plain connect error expected here.
        ADD_FAILURE() << "the open of a query without a server succeeded";
    } catch (const EPingServerError&) {
        ADD_FAILURE() << "a reconnect cycle ran";
    } catch (const EZSQLException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(b.Active());
    EXPECT_FALSE(conn->Connected());
    EXPECT_LE(connectAttempts, 1); // at most the open's own connect, never a cycle
    // A ping is timed by two clock readings, so none at all means that no ping ran.
    EXPECT_EQ(clockReads, 0);
    EXPECT_FALSE(QFile::exists(logFile()));

    // Connected: the open runs without reading the clock, so without a ping.
    conn->Port = testsupport::server().port;
    // Connecting first gives the open a live session, the state in which a check would have
    // pinged.
    conn->Connect();
    b.Open();
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_EQ(clockReads, 0);
    EXPECT_FALSE(QFile::exists(logFile()));
}

struct PingDurationCase {
    const char* name;
    qint64 end; // second clock reading; the first is 1'000'000
    bool passes;
};

void PrintTo(const PingDurationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PingDurationTest : public ServerCheckTest, public testing::WithParamInterface<PingDurationCase> {};

TEST_P(PingDurationTest, PingOverTwentySecondsStartsTheCycleOverAWorkingSession)
{
    const PingDurationCase& c = GetParam();
    TZQuery& a = openFirstQuery();
    const quint64 session = conn->sessionId();
    // The first reading is taken before the ping and the second after it, so their difference is
    // the ping's apparent duration; the real ping is answered normally.
    Clock::setOverride(clockReadings({1'000'000, c.end}));

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    // Read inside AfterOpen, this shows that a was already closed when b finished opening, and not
    // just some time later. The initial true makes a missing event fail.
    bool aActiveWhenBOpened = true;
    b.AfterOpen = [&](TZQuery&) { aActiveWhenBOpened = a.Active(); };
    b.Open();

    EXPECT_EQ(b.RecordCount(), 3);
    if (c.passes) {
        EXPECT_FALSE(QFile::exists(logFile()));
        EXPECT_EQ(conn->sessionId(), session);
        EXPECT_TRUE(a.Active());
    } else {
        EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart, kReconnected}));
        EXPECT_NE(conn->sessionId(), session); // the still working session was dropped
        EXPECT_FALSE(aActiveWhenBOpened);
        EXPECT_FALSE(a.Active());
        EXPECT_EQ(connectAttempts, 1);
    }
}

// The size of the difference counts, not its sign, and the limit itself still passes. 1'020'000 -
// 1'000'000 is 20000 and passes, while 20001 starts the cycle; a clock set back to 980'000 gives
// -20000 and passes, while 979'999 gives -20001 and does not.
INSTANTIATE_TEST_SUITE_P(Durations, PingDurationTest,
                         testing::Values(PingDurationCase{"Exactly20000", 1'020'000, true},
                                         PingDurationCase{"Over20000", 1'020'001, false},
                                         PingDurationCase{"ClockSetBack20000", 980'000, true},
                                         PingDurationCase{"ClockSetBackOver20000", 979'999, false}),
                         [](const testing::TestParamInfo<PingDurationCase>& info) {
                             return std::string(info.param.name);
                         });

// GaveUp ends in EPingServerError and Overflow in EIntOverflow; neither makes a connect attempt.
enum class Outcome { Reconnected, GaveUp, Overflow };

struct BudgetCase {
    const char* name;
    qint32 seconds;
    Outcome outcome;
};

void PrintTo(const BudgetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BudgetTest : public ServerCheckTest, public testing::WithParamInterface<BudgetCase> {};

TEST_P(BudgetTest, BudgetDecidesAfterTheDisconnect)
{
    const BudgetCase& c = GetParam();
    TZQuery& a = openFirstQuery();
    // A slow ping on a frozen clock: the cycle starts, and no time passes in it.
    Clock::setOverride(clockReadings({0, 20001}));

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.PingServerTimeout = c.seconds;

    switch (c.outcome) {
    case Outcome::Reconnected:
        EXPECT_NO_THROW(b.Open());
        EXPECT_TRUE(b.Active());
        EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart, kReconnected}));
        EXPECT_EQ(connectAttempts, 1);
        break;
    case Outcome::GaveUp:
        try {
            b.Open();
            ADD_FAILURE() << "no error from a cycle without budget";
        } catch (const EPingServerError& e) {
            EXPECT_EQ(e.message(), kGaveUp);
        }
        EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart, kGaveUp}));
        EXPECT_EQ(connectAttempts, 0);
        EXPECT_FALSE(conn->Connected());
        break;
    case Outcome::Overflow:
        EXPECT_THROW(b.Open(), EIntOverflow);
        EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart}));
        EXPECT_EQ(connectAttempts, 0);
        EXPECT_FALSE(conn->Connected());
        break;
    }
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(cycleMarks, kCycleMarked);
}

// The usable range is that of seconds times 1000 in a signed 32-bit integer. 2147483 gives
// 2147483000, just under the maximum of 2147483647, while 2147484 gives 2147484000 and overflows.
// On the negative side -2147483 still fits and counts as no budget, while -2147484 is below the
// minimum.
INSTANTIATE_TEST_SUITE_P(Budgets, BudgetTest,
                         testing::Values(BudgetCase{"Zero", 0, Outcome::GaveUp},
                                         BudgetCase{"Negative", -1, Outcome::GaveUp},
                                         BudgetCase{"LowestUsable", -2147483, Outcome::GaveUp},
                                         BudgetCase{"HighestUsable", 2147483, Outcome::Reconnected},
                                         BudgetCase{"JustAboveRange", 2147484, Outcome::Overflow},
                                         BudgetCase{"JustBelowRange", -2147484, Outcome::Overflow},
                                         BudgetCase{"IntMax", INT_MAX, Outcome::Overflow},
                                         BudgetCase{"IntMin", INT_MIN, Outcome::Overflow}),
                         [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

TEST_F(ServerCheckTest, TheCycleIsMarkedAroundEveryAttemptAndNothingElse)
{
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    std::vector<QStringList> marksAtAttempt;
    onBeforeConnect = [&] {
        marksAtAttempt.push_back(cycleMarks);
        if (marksAtAttempt.size() == 1) throw EZSQLException(QStringLiteral("SQL Error: refused"));
    };
    QStringList marksAtOpen;
    b.AfterOpen = [&](TZQuery&) { marksAtOpen = cycleMarks; };

    b.Open();

    const QStringList running{QStringLiteral("started")};
    EXPECT_EQ(marksAtAttempt, (std::vector<QStringList>{running, running}));
    EXPECT_EQ(cycleMarks, kCycleMarked);
    EXPECT_EQ(marksAtOpen, kCycleMarked) << "the cycle had not ended when the list was read";
}

TEST_F(ServerCheckTest, ConnectErrorsOfTheDatabaseLayerAreAbsorbedUntilAnAttemptConnects)
{
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    onBeforeConnect = [&] {
        // The counter already includes the current attempt when this handler runs, so 1 is the
        // first connect. Throwing a derived class first shows that the cycle absorbs the whole
        // EZSQLException family, not just the exact type.
        if (connectAttempts == 1) throw EZSQLDerived(QStringLiteral("SQL Error: derived"));
        if (connectAttempts == 2) throw EZSQLException(QStringLiteral("SQL Error: refused"), QStringLiteral("08001"));
    };

    b.Open();

    EXPECT_EQ(connectAttempts, 3);
    // One kUnsuccessful line per failed attempt; the third connects and writes only the success
    // line.
    EXPECT_EQ(logMessages(), (QStringList{kCycleStart, kUnsuccessful, kUnsuccessful, kReconnected}));
    EXPECT_EQ(b.RecordCount(), 3);
}

TEST_F(ServerCheckTest, OtherConnectErrorLeavesTheCycleAtOnce)
{
    TZQuery& a = openFirstQuery();
    Clock::setOverride(clockReadings({0, 20001}));
    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    onBeforeConnect = [] { throw EDatabaseError(QStringLiteral("host list unreadable")); };

    try {
        b.Open();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EPingServerError&) {
        ADD_FAILURE() << "the error was replaced by EPingServerError";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("host list unreadable"));
    }

    EXPECT_EQ(connectAttempts, 1);
    EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart}));
    EXPECT_EQ(cycleMarks, kCycleMarked);
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(b.Active());
}

struct TypedRowCase {
    const char* name;
    int field; // of kod, nev
    const char* text;
    bool writable;
};

void PrintTo(const TypedRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedRowAtReconnect : public ServerCheckTest, public testing::WithParamInterface<TypedRowCase> {};

// A row typed into a list and not yet written when a slow ping starts the cycle: written while the
// old session still answers, or else kept apart from the closed list. Nobody is asked inside the
// check; the next close the program starts on purpose asks about a row it cannot write.
TEST_P(TypedRowAtReconnect, IsWrittenOrKeptApartWithoutAQuestion)
{
    const TypedRowCase& c = GetParam();
    conn->Connect();
    TZQuery& a = makeQuery(QStringLiteral("ZQuery_partner_4"));
    a.setFieldDefs({FieldDef{QStringLiteral("kod"), FieldKind::Integer, 0, true},
                    FieldDef{QStringLiteral("nev"), FieldKind::String, 120, true}});
    int asked = 0;
    a.KeepUnsavedRow = [&](TZQuery&, const Exception&) {
        ++asked;
        return false;
    };
    a.Open();
    a.setText(0, c.field, QString::fromUtf8(c.text));
    ASSERT_EQ(a.state(), TZQuery::State::Edit);
    const quint64 session = conn->sessionId();
    Clock::setOverride(clockReadings({0, 20001}));

    TZQuery& b = makeQuery(QStringLiteral("ZQuery_partner_3"));
    b.Open();

    EXPECT_EQ(asked, 0);
    EXPECT_NE(conn->sessionId(), session);
    EXPECT_EQ(logMessages(), (QStringList{kPingTimeout, kCycleStart, kReconnected}));
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.hasHeldRow(), !c.writable);
    const QString stored = db->scalar(QStringLiteral("SELECT kod || ' ' || nev FROM partner_3 ORDER BY kod LIMIT 1"));
    EXPECT_EQ(stored, c.writable ? QStringLiteral("1 Alfa javítva") : QStringLiteral("1 Alfa Kft."));

    // A close on purpose: the row still cannot be written, the operator is asked and drops it.
    EXPECT_NO_THROW(a.CheckBrowseMode());
    EXPECT_EQ(asked, c.writable ? 0 : 1);
    EXPECT_FALSE(a.hasHeldRow());
}

INSTANTIATE_TEST_SUITE_P(, TypedRowAtReconnect,
                         testing::Values(TypedRowCase{"Writable", 1, "Alfa javítva", true},
                                         TypedRowCase{"RefusedByTheServer", 0, "abc", false}),
                         [](const testing::TestParamInfo<TypedRowCase>& info) { return std::string(info.param.name); });

} // namespace
