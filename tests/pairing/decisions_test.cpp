// The decisions table read and written on a connection inside the caller's transaction: a
// decision stored with the record's name as stored, replaced, taken away and put back byte for
// byte, one row per record; a record that is gone left undecided; nothing written outside a
// transaction or after a rollback; the record's pairing lock taken; the notification heard by
// another session when the change commits, and its payload.

#include "MappingDump.h"

#include "db/BackgroundSession.h"
#include "db/TZConnection.h"
#include "db/TransactionGuard.h"
#include "pairing/DecisionStore.h"
#include "pairing/PairingJournal.h"
#include "pairing/WorkspaceSpec.h"
#include "support/ErrorOf.h"
#include "support/RawSession.h"

#include <QSignalSpy>

using namespace testsupport;

namespace {

void pointAt(TZConnection& connection, const TestDatabase& db)
{
    connection.HostName = server().host;
    connection.Port = server().port;
    connection.Database = db.name();
    connection.PassFile = server().passfile;
}

// A prepared database (the decisions table as tools/prepare-database.sh makes it) and the tool's
// connection to it.
class Decisions : public testing::Test {
protected:
    void SetUp() override
    {
        pairingtest::prepareJournal(db);
        pointAt(connection, db);
        connection.Connect();
    }

    // Every decision row as its JSON text, sorted: every column as stored.
    QStringList rows() const
    {
        QStringList out;
        for (const QStringList& r :
             db.rows(QStringLiteral("SELECT to_jsonb(d)::text FROM parositas_dontes d ORDER BY 1")))
            out << r.first();
        return out;
    }

    template <class Work>
    auto committed(Work work)
    {
        TransactionGuard transaction(connection);
        auto result = work();
        transaction.Commit();
        return result;
    }

    TestDatabase db;
    TZConnection connection;
};

struct RecordCase {
    const char* name;
    const WorkspaceSpec& (*design)();
    Side side;
    const char* seed; // the record, code 5
    const char* storedName;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecisionRecords : public Decisions, public testing::WithParamInterface<RecordCase> {};

TEST_P(DecisionRecords, AreDecidedReplacedTakenAwayAndPutBackExactlyOneRowPerRecord)
{
    const RecordCase& c = GetParam();
    const WorkspaceSpec& design = c.design();
    db.exec(QString::fromUtf8(c.seed));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);

    const auto first =
        committed([&] { return DecisionStore::decide(connection, design, c.side, 5, DecisionKind::NoCounterpart); });
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->before.has_value());
    ASSERT_TRUE(first->after.has_value());
    const Decision& stored = *first->after;
    EXPECT_EQ(stored.workspace, design.kind);
    EXPECT_EQ(stored.side, c.side);
    EXPECT_EQ(stored.code, 5);
    EXPECT_EQ(stored.kind, DecisionKind::NoCounterpart);
    EXPECT_EQ(stored.storedName, QByteArray(c.storedName));
    EXPECT_EQ(stored.osUser, PairingJournal::osUser());
    EXPECT_EQ(stored.dbUser, QString::fromLatin1(TestDatabase::kRole));
    EXPECT_LE(before, stored.time());
    EXPECT_LE(stored.time(), QDateTime::currentDateTimeUtc().addSecs(5));
    EXPECT_EQ(db.scalar("SELECT munkater || ' ' || oldal || ' ' || kod || ' ' || dontes FROM parositas_dontes"),
              QStringLiteral("%1 %2 5 nincs_parja").arg(storedKey(design.kind)).arg(sideNumber(c.side)));

    // Read back on the connection and on a background session alike; nothing in the other workspace.
    EXPECT_EQ(DecisionStore::read(connection, design.kind), std::vector<Decision>{stored});
    const WorkspaceKind other = design.kind == WorkspaceKind::Partner ? WorkspaceKind::Item : WorkspaceKind::Partner;
    EXPECT_TRUE(DecisionStore::read(connection, other).empty());
    BackgroundSession background(connection.address(),
                                 {QStringLiteral("velta-teszt"), BackgroundSession::Texts::WindowCodePage, 1000});
    background.open();
    EXPECT_EQ(DecisionStore::read(background, design.kind), std::vector<Decision>{stored});
    background.close();

    // Deciding again replaces the decision: still one row for the record.
    const QStringList asFirst = rows();
    const auto second =
        committed([&] { return DecisionStore::decide(connection, design, c.side, 5, DecisionKind::Later); });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->before, stored);
    ASSERT_TRUE(second->after.has_value());
    EXPECT_EQ(second->after->kind, DecisionKind::Later);
    EXPECT_EQ(db.scalar("SELECT count(*) || ' ' || min(dontes) FROM parositas_dontes"), "1 kesobb");

    // Taken back as an undo would: the first decision is there again, every column as it was.
    const auto undone =
        committed([&] { return DecisionStore::restore(connection, design, c.side, 5, second->before); });
    EXPECT_EQ(undone.before, second->after);
    EXPECT_EQ(undone.after, stored);
    EXPECT_EQ(rows(), asFirst);
    // Putting back what is there changes nothing and announces nothing.
    const auto same = committed([&] { return DecisionStore::restore(connection, design, c.side, 5, stored); });
    EXPECT_FALSE(same.changed());
    EXPECT_TRUE(DecisionStore::events(same).empty());
    EXPECT_EQ(rows(), asFirst);

    const auto removed = committed([&] { return DecisionStore::remove(connection, design, c.side, 5); });
    EXPECT_EQ(removed.before, stored);
    EXPECT_FALSE(removed.after.has_value());
    EXPECT_TRUE(rows().isEmpty());
    const auto again = committed([&] { return DecisionStore::remove(connection, design, c.side, 5); });
    EXPECT_FALSE(again.changed());

    committed([&] { return DecisionStore::restore(connection, design, c.side, 5, removed.before); });
    EXPECT_EQ(rows(), asFirst);
    committed([&] { return DecisionStore::restore(connection, design, c.side, 5, std::nullopt); });
    EXPECT_TRUE(rows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, DecisionRecords,
                         testing::Values(RecordCase{"PartnerBilling", &partnerWorkspace, Side::Billing,
                                                    "INSERT INTO partner_3 VALUES (4, 'Delta'), (5, 'Árvíz Kft.')",
                                                    "Árvíz Kft."},
                                         RecordCase{"ItemLogistics", &itemWorkspace, Side::Logistics,
                                                    "INSERT INTO tetel_4 VALUES (5, 'Csavar M6', 'db'); "
                                                    "INSERT INTO tetel_3 VALUES (5, 'Más tétel', 'db')",
                                                    "Csavar M6"}),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST_F(Decisions, ARecordItsTableNoLongerHoldsIsNotDecidedAndKeepsItsDecision)
{
    const WorkspaceSpec& design = partnerWorkspace();
    db.exec("INSERT INTO partner_3 VALUES (5, 'Alfa')");
    committed([&] { return DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::Later); });
    const QStringList kept = rows();
    db.exec("DELETE FROM partner_3");

    EXPECT_FALSE(committed([&] {
                     return DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::NoCounterpart);
                 }).has_value());
    EXPECT_FALSE(committed([&] {
                     return DecisionStore::decide(connection, design, Side::Logistics, 5, DecisionKind::Later);
                 }).has_value())
        << "no logistics record 5 either";
    EXPECT_EQ(rows(), kept);
}

TEST_F(Decisions, AreWrittenOnlyInsideTheCallersTransactionWhichAloneCommits)
{
    const WorkspaceSpec& design = partnerWorkspace();
    db.exec("INSERT INTO partner_3 VALUES (5, 'Alfa')");
    DecisionStore store;
    EXPECT_TRUE(store.available(connection));

    ASSERT_FALSE(connection.inTransaction());
    const QString refused = errorOf<EDatabaseError>(
        [&] { DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::NoCounterpart); });
    EXPECT_TRUE(refused.contains(QString::fromUtf8("tranzakción belül"))) << refused.toStdString();
    errorOf<EDatabaseError>([&] { DecisionStore::remove(connection, design, Side::Billing, 5); });
    EXPECT_TRUE(rows().isEmpty());

    {
        TransactionGuard transaction(connection);
        const auto change = DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::NoCounterpart);
        ASSERT_TRUE(change.has_value());
        DecisionStore::notify(connection, *change);
        EXPECT_TRUE(connection.inTransaction()) << "the write commits nothing itself";
        EXPECT_TRUE(rows().isEmpty()) << "another session sees nothing before the commit";
    } // rolled back
    EXPECT_TRUE(rows().isEmpty());

    // A database without the table: nothing to write into.
    TestDatabase bare;
    TZConnection other;
    pointAt(other, bare);
    other.Connect();
    DecisionStore bareStore;
    EXPECT_FALSE(bareStore.available(other));
    EXPECT_TRUE(store.available(connection));
}

TEST_F(Decisions, TakeTheRecordsPairingLock)
{
    const WorkspaceSpec& design = partnerWorkspace();
    db.exec("INSERT INTO partner_3 VALUES (5, 'Alfa'), (6, 'Béta')");
    // Another copy of the tool pairing billing record 5 holds its lock.
    RawSession pairing(db);
    pairing.exec(QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1, 5)").arg(design.lockSpace + 3));

    struct Write {
        const char* what;
        std::function<void()> run;
    };
    const Write writes[] = {
        {"decide", [&] { DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::Later); }},
        {"remove", [&] { DecisionStore::remove(connection, design, Side::Billing, 5); }},
        {"restore", [&] { DecisionStore::restore(connection, design, Side::Billing, 5, std::nullopt); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        TransactionGuard transaction(connection);
        connection.execute(QStringLiteral("SET LOCAL lock_timeout = 300"));
        try {
            w.run();
            ADD_FAILURE() << "did not wait for the pairing's lock";
        } catch (const EZSQLException& e) {
            EXPECT_EQ(e.sqlState(), "55P03") << e.what();
        }
    }
    // The same code on the other side, and another billing record, are not held.
    EXPECT_TRUE(committed([&] {
                    return DecisionStore::decide(connection, design, Side::Billing, 6, DecisionKind::Later);
                }).has_value());
    db.exec("INSERT INTO partner_4 VALUES (5, 'Alfa L')");
    EXPECT_TRUE(committed([&] {
                    return DecisionStore::decide(connection, design, Side::Logistics, 5, DecisionKind::Later);
                }).has_value());
    pairing.exec("ROLLBACK");
    EXPECT_TRUE(committed([&] {
                    return DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::Later);
                }).has_value());
}

// The name travels as the database's own bytes: Windows-1250 bytes of an SQL_ASCII database (one
// that Windows-1250 leaves undefined among them), a name of a UTF-8 database outside Windows-1250.
TEST(DecisionNames, AreKeptAsTheSourceTableStoresThemInAnyEncoding)
{
    struct Case {
        const char* encoding;
        QByteArray name;
    };
    for (const Case& c : {Case{"SQL_ASCII", QByteArray("Gy\xF5r K\x81t")}, Case{"UTF8", QByteArray("Ελλάς ΑΕ")}}) {
        SCOPED_TRACE(c.encoding);
        TestDatabase db(QString::fromLatin1(c.encoding));
        pairingtest::prepareJournal(db);
        db.execRaw("INSERT INTO partner_4 VALUES (7, '" + c.name + "')");
        TZConnection connection;
        pointAt(connection, db);
        connection.Connect();
        const WorkspaceSpec& design = partnerWorkspace();
        const auto decided = [&] {
            TransactionGuard transaction(connection);
            auto change = DecisionStore::decide(connection, design, Side::Logistics, 7, DecisionKind::NoCounterpart);
            transaction.Commit();
            return change;
        }();
        ASSERT_TRUE(decided.has_value());
        EXPECT_EQ(decided->after->storedName, c.name);
        const QString stored = db.scalar("SELECT encode(nev::bytea, 'hex') FROM parositas_dontes");
        EXPECT_EQ(stored, QString::fromLatin1(c.name.toHex()));

        const std::vector<Decision> read = DecisionStore::read(connection, WorkspaceKind::Partner);
        ASSERT_EQ(read.size(), 1u);
        {
            TransactionGuard transaction(connection);
            DecisionStore::remove(connection, design, Side::Logistics, 7);
            DecisionStore::restore(connection, design, Side::Logistics, 7, read.front());
            transaction.Commit();
        }
        EXPECT_EQ(db.scalar("SELECT encode(nev::bytea, 'hex') FROM parositas_dontes"), stored);
    }
}

// ---- what the other sessions hear ------------------------------------------------------

TEST_F(Decisions, AnotherSessionHearsOfAChangeWhenItCommitsAndOfNothingRolledBack)
{
    const WorkspaceSpec& design = itemWorkspace();
    db.exec("INSERT INTO tetel_3 VALUES (5, 'Csavar', 'db'), (6, 'Anya', 'db')");
    TZConnection listener;
    pointAt(listener, db);
    QSignalSpy heard(&listener, &TZConnection::notified);
    listener.listenTo(QString::fromLatin1(DecisionStore::kChannel));
    listener.Connect();

    auto write = [&](bool commit, const std::function<DecisionStore::Change()>& work) {
        TransactionGuard transaction(connection);
        DecisionStore::notify(connection, work());
        if (commit) transaction.Commit();
    };
    write(true,
          [&] { return *DecisionStore::decide(connection, design, Side::Billing, 5, DecisionKind::NoCounterpart); });
    write(false, [&] { return *DecisionStore::decide(connection, design, Side::Billing, 6, DecisionKind::Later); });
    write(true, [&] { return DecisionStore::remove(connection, design, Side::Billing, 5); });
    write(true, [&] { return DecisionStore::remove(connection, design, Side::Billing, 5); }); // nothing to take
    write(true, [&] { return *DecisionStore::decide(connection, design, Side::Billing, 6, DecisionKind::Later); });

    QStringList payloads;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            payloads.clear();
            for (const QList<QVariant>& args : heard) payloads << args.at(1).toString();
            return payloads.size() >= 3;
        },
        10000));
    QTest::qWait(200); // nothing more comes
    payloads.clear();
    for (const QList<QVariant>& args : heard) {
        EXPECT_EQ(args.at(0).toString(), QString::fromLatin1(DecisionStore::kChannel));
        payloads << args.at(1).toString();
    }
    EXPECT_EQ(payloads, QStringList({"decide|tetel|3|5|nincs_parja", "undecide|tetel|3|5|nincs_parja",
                                     "decide|tetel|3|6|kesobb"}));
}

struct PayloadCase {
    const char* text;
    bool valid;
    DecisionEvent::Action action;
    WorkspaceKind workspace;
    Side side;
    int code;
    DecisionKind kind;
};

void PrintTo(const PayloadCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class DecisionPayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(DecisionPayload, ReadsBackWhatIsSentAndRejectsAnythingElse)
{
    const PayloadCase& c = GetParam();
    const std::optional<DecisionEvent> e = DecisionStore::parse(QString::fromUtf8(c.text));
    ASSERT_EQ(e.has_value(), c.valid) << c.text;
    if (!c.valid) return;
    EXPECT_EQ(e->action, c.action);
    EXPECT_EQ(e->workspace, c.workspace);
    EXPECT_EQ(e->side, c.side);
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_FALSE(e->own);
    EXPECT_EQ(DecisionStore::payload(*e), QString::fromUtf8(c.text));
}

constexpr auto kDecide = DecisionEvent::Action::Decide;
constexpr auto kUndecide = DecisionEvent::Action::Undecide;
constexpr auto kNone = DecisionKind::NoCounterpart;

INSTANTIATE_TEST_SUITE_P(
    , DecisionPayload,
    testing::Values(PayloadCase{"decide|partner|3|17|nincs_parja", true, kDecide, WorkspaceKind::Partner, Side::Billing,
                                17, kNone},
                    PayloadCase{"undecide|tetel|4|-7|kesobb", true, kUndecide, WorkspaceKind::Item, Side::Logistics, -7,
                                DecisionKind::Later},
                    PayloadCase{"decide|partner|3|17", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"decide|partner|3|17|nincs_parja|x", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"pair|partner|3|17|nincs_parja", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"decide|szallito|3|17|nincs_parja", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"decide|partner|5|17|nincs_parja", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"decide|partner|3|17a|nincs_parja", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"decide|partner|3|17|nincs párja", false, kDecide, {}, {}, 0, kNone},
                    PayloadCase{"pair|partner|4|104", false, kDecide, {}, {}, 0, kNone}));

} // namespace
