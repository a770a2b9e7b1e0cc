// Runs on a server of its own (file name *_restart_test.cpp): it stops and starts it.
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::runServerScript;
using testsupport::TestDatabase;

// Drives the test server through its control script and checks what an already created database
// helper sees before and after. The first test stops the server and starts it again before it
// ends, and the last one expects a bad command to surface as an exception.
TEST(PgServerRestartTest, StopImmediateThenStartAgainKeepsPortAndCommittedRows)
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO tetel_kodok (kod_3, nev_3) VALUES (5, 'Csavar')"));
    // Read before the stop, so the later SHOW port is compared with the value from before it.
    const int port = testsupport::server().port;

    runServerScript({QStringLiteral("stop-immediate")});
    EXPECT_THROW(db.scalar(QStringLiteral("SELECT 1")), std::runtime_error);

    runServerScript({QStringLiteral("start-again")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT nev_3 FROM tetel_kodok WHERE kod_3 = 5")), "Csavar");
    EXPECT_EQ(db.scalar(QStringLiteral("SHOW port")), QString::number(port));
}

TEST(PgServerRestartTest, RestartServesTheSameDatabasesAgain)
{
    TestDatabase db;
    runServerScript({QStringLiteral("restart")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM partner_3")), "0");
}

TEST(PgServerRestartTest, ScriptFailureIsReported)
{
    EXPECT_THROW(runServerScript({QStringLiteral("no-such-command")}), std::runtime_error);
}
