// The window's hourglass follows the connection's reconnect cycle: it shows while the cycle
// runs its connect attempts and is gone on every way out of the cycle.

#include "support/QStringPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "db/Clock.h"
#include "db/Errors.h"
#include "db/TZConnection.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

using namespace testsupport;

namespace {

struct CursorCase {
    const char* name;
    bool attemptFails; // with an error that is not the connection's own: the cycle ends at once
};

[[maybe_unused]] void PrintTo(const CursorCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusyCursorTest : public ::testing::TestWithParam<CursorCase> {
protected:
    void TearDown() override
    {
        Clock::setOverride({});
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
};

TEST_P(BusyCursorTest, HourglassWhileTheReconnectCycleRunsOnly)
{
    const CursorCase& c = GetParam();
    TestDatabase db;
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    TZConnection* connection = w.form().ZConnection1;
    std::vector<int> shapes;
    const auto chooseHost = connection->BeforeConnect;
    connection->BeforeConnect = [&](TZConnection& self) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.push_back(cursor ? int(cursor->shape()) : -1);
        if (c.attemptFails) throw EDatabaseError(QStringLiteral("host list unreadable"));
        chooseHost(self);
    };
    // The server's answer to the ping before the open comes after 20 s by the clock.
    int readings = 0;
    Clock::setOverride([&readings] { return readings++ == 0 ? qint64(0) : qint64(20001); });
    w.pressEnter(QStringLiteral("Edit_partner_3"));
    Clock::setOverride({});

    EXPECT_EQ(shapes, std::vector<int>{int(Qt::WaitCursor)});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.failures(), c.attemptFails ? QStringList{QStringLiteral("host list unreadable")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(, BusyCursorTest,
                         ::testing::Values(CursorCase{"Reconnects", false}, CursorCase{"AttemptFails", true}),
                         [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

} // namespace
