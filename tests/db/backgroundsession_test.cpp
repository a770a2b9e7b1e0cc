// The session that every read off the window's thread uses: how it receives text, what it
// leaves on the server, and that cancel() from another thread ends a connect that hangs.

#include "db/BackgroundSession.h"
#include "db/SessionSetup.h"
#include "db/TZConnection.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Test output shows texts as texts.
#include "support/QStringPrint.h"

using namespace testsupport;

namespace {

ServerAddress addressOf(const TestDatabase& db)
{
    ServerAddress a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server().port;
    a.database = db.name();
    a.passFile = server().passfile;
    return a;
}

BackgroundSession::Options options(BackgroundSession::Texts texts)
{
    return {QStringLiteral("velta-teszt"), texts, SessionSetup::kLockTimeoutMs};
}

using Texts = BackgroundSession::Texts;

// One stored name read by a session of each kind from databases of each encoding.
struct TextCase {
    const char* name;
    const char* encoding;
    Texts texts;
    QByteArray stored; // the bytes of the INSERT, in the database's encoding
    QString read;
    bool strictRefuses; // strictText raises EEncodingError
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

const TextCase kTextCases[] = {
    {"Utf8FromUtf8", "UTF8", Texts::Utf8, "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91", QStringLiteral("Árvíztűrő"), false},
    {"CodePageFromUtf8", "UTF8", Texts::WindowCodePage, "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91",
     QStringLiteral("Árvíztűrő"), false},
    {"CodePageFromWin1250", "WIN1250", Texts::WindowCodePage, "\xC1rv\xEDzt\xFBr\xF5", QStringLiteral("Árvíztűrő"),
     false},
    // An SQL_ASCII database sends its bytes as stored; a byte Windows-1250 leaves undefined
    // shows as U+FFFD and is refused by the strict read.
    {"Utf8FromSqlAscii", "SQL_ASCII", Texts::Utf8, "A\x81lma \xE1", QStringLiteral("A\uFFFDlma á"), true},
    {"CodePageFromSqlAscii", "SQL_ASCII", Texts::WindowCodePage, "A\x81lma \xE1", QStringLiteral("A\uFFFDlma á"), true},
};

class BackgroundSessionTexts : public testing::TestWithParam<TextCase> {};

TEST_P(BackgroundSessionTexts, ReadAsTheSessionReceivesThem)
{
    const TextCase& c = GetParam();
    TestDatabase db(QString::fromLatin1(c.encoding));
    db.execRaw("INSERT INTO partner_3 VALUES (1, '" + c.stored + "')");
    BackgroundSession session(addressOf(db), options(c.texts));
    session.open();
    EXPECT_EQ(session.legacyBytes(), QByteArray(c.encoding) == "SQL_ASCII");
    int rows = 0;
    session.each(QStringLiteral("SELECT kod, nev, convert_to(nev, getdatabaseencoding()) FROM partner_3"),
                 [&](const BackgroundRow& r) {
                     ++rows;
                     EXPECT_EQ(r.integer(0), 1);
                     EXPECT_EQ(r.columnName(1), QStringLiteral("nev"));
                     EXPECT_EQ(r.column("nev"), 1);
                     EXPECT_EQ(r.text(1), c.read);
                     EXPECT_EQ(r.bytea(2), std::optional(c.stored)); // the stored bytes, whatever the session
                     if (c.strictRefuses)
                         EXPECT_THROW(r.strictText(1), EEncodingError);
                     else
                         EXPECT_EQ(r.strictText(1), c.read);
                 });
    EXPECT_EQ(rows, 1);
}

INSTANTIATE_TEST_SUITE_P(, BackgroundSessionTexts, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Bound values, a read-only snapshot, the session's name on the server, and nothing left once closed.
TEST(BackgroundSession, BindsReadsOnlyAndLeavesNothingWhenClosed)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO partner_3 VALUES (1, 'Alfa'), (2, 'Bravo'), (3, 'Charlie')"));
    BackgroundSession session(addressOf(db), options(Texts::Utf8));
    session.open();
    const int pid = session.backendPid();
    ASSERT_NE(pid, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT application_name || ' ' || (backend_xid IS NULL) FROM pg_stat_activity "
                                       "WHERE pid = %1")
                            .arg(pid)),
              "velta-teszt true");
    QStringList names;
    session.each(QStringLiteral("SELECT CASE WHEN kod < 3 THEN nev END FROM partner_3 WHERE kod >= $1 OR nev = $2 "
                                "ORDER BY kod"),
                 {QByteArray("2"), std::nullopt},
                 [&](const BackgroundRow& r) { names << (r.isNull(0) ? QStringLiteral("<NULL>") : r.text(0)); });
    EXPECT_EQ(names, (QStringList{"Bravo", "<NULL>"}));
    try {
        session.scalar(QStringLiteral("INSERT INTO partner_3 VALUES (4, 'x') RETURNING 1"));
        FAIL() << "a write went through";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "25006") << e.what();
    }

    session.close();
    EXPECT_EQ(session.backendPid(), 0);
    EXPECT_THROW(session.scalar(QStringLiteral("SELECT 1")), EZSQLException);
    for (int i = 0; i < 500; ++i) {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)) == "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)), "0");
}

// A job's own short write: only inside its Write transaction, and only what commit() ends; the
// session is gone after it. What the session's user may do with a table is asked without
// touching it.
TEST(BackgroundSession, WritesOnlyWhatItsWriteTransactionCommits)
{
    TestDatabase db;
    BackgroundSession session(addressOf(db), options(Texts::WindowCodePage));
    session.open(BackgroundSession::Transaction::Write);
    session.execute(QStringLiteral("INSERT INTO partner_3 VALUES ($1::integer, $2)"),
                    {QByteArray("1"), QByteArray("\xC1rv\xEDzt\xFBr\xF5")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), "0"); // not committed yet
    session.close();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), "0");

    session.open(BackgroundSession::Transaction::Write);
    EXPECT_TRUE(session.tableAllows(QStringLiteral("partner_3"), QStringLiteral("SELECT, INSERT, UPDATE, DELETE")));
    EXPECT_FALSE(session.tableAllows(QStringLiteral("nincs_ilyen_tabla"), QStringLiteral("SELECT")));
    session.execute(QStringLiteral("INSERT INTO partner_3 VALUES ($1::integer, $2)"),
                    {QByteArray("2"), QByteArray("\xC1rv\xEDzt\xFBr\xF5")});
    try {
        session.execute(QStringLiteral("INSERT INTO partner_3 VALUES (2, 'twice')"));
        FAIL() << "a duplicate code went in";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "23505") << e.what();
    }
    // The transaction failed: nothing of it can be committed.
    try {
        session.commit();
        FAIL() << "a failed transaction was committed";
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.sqlState(), "25P02") << e.what();
    }
    session.close();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), "0");

    session.open(BackgroundSession::Transaction::Write);
    session.execute(QStringLiteral("INSERT INTO partner_3 VALUES ($1::integer, $2)"),
                    {QByteArray("3"), QByteArray("\xC1rv\xEDzt\xFBr\xF5")});
    session.commit();
    EXPECT_EQ(session.backendPid(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT kod || ' ' || nev FROM partner_3")), "3 Árvíztűrő");
}

// A server that takes the connection and never answers: cancel() from another thread ends the
// connect with the cancel's state, not the connect limit's failure.
TEST(BackgroundSession, CancelEndsAConnectThatHangs)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);

    ServerAddress silent;
    silent.host = QStringLiteral("127.0.0.1");
    silent.port = ntohs(at.sin_port);
    silent.database = QStringLiteral("velta");
    BackgroundSession session(silent, options(Texts::Utf8));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.cancel();
    });
    try {
        session.open();
        ADD_FAILURE() << "the connect ended by itself";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(TZConnection::isCancel(e)) << e.what();
    }
    canceller.join();
    EXPECT_TRUE(session.isCancelled());
    ::close(listener);
}

} // namespace
