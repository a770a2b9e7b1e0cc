/*
 * Checks where DebugLog puts its lines, what bytes it writes and what it does when it cannot
 * write. A line goes to <connection>_debug.txt in a folder named after the program with the
 * extension TMP, below the temporary path. The tests steer this through overrides of the temporary
 * path, program path and clock; these are shared by the whole process, so each test that sets them
 * has to clear them again. The rule behind the failure tests is that logging must not disturb its
 * caller: the line is lost, no exception leaves the call, and whatever stood in the way stays as
 * it was.
 */
#include "db/DebugLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Month, day, hour, minute and second have one digit each, so the expected text also shows that
// every one is padded to two.
const QDateTime kFixedTime(QDate(2026, 3, 4), QTime(5, 6, 7));
const QString kConnection = QStringLiteral("ZConnection1");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty one. Tests that index into
    // the result therefore check its size first.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Replaces any earlier content. A failing ASSERT leaves only this helper, so the calling test
// carries on; the file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A name no other run uses, for folders the test has to make under "/".
QString uniqueProgramName(const char* tag)
{
    // The process id keeps parallel runs apart and the counter keeps calls within one run apart:
    // in process 4321 the first call with "root" gives velta_debuglog_test_root_4321_1.
    static int counter = 0;
    return QStringLiteral("velta_debuglog_test_%1_%2_%3").arg(QLatin1StringView(tag)).arg(::getpid()).arg(++counter);
}

// Points the log at a fresh temporary folder, a fixed program name and a fixed time, so that both
// the path and the bytes of a line can be foretold.
class DebugLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        DebugLog::setTempPathOverride(temp.path());
        DebugLog::setProgramPathOverride(QStringLiteral("/opt/velta/velta_egyesito"));
        DebugLog::setNowOverride([] { return kFixedTime; });
    }

    void TearDown() override
    {
        // nullopt takes the override away. An empty QString would not do: it is itself an
        // override, with an empty path, as the fallback test uses it.
        DebugLog::setTempPathOverride(std::nullopt);
        DebugLog::setProgramPathOverride(std::nullopt);
        DebugLog::setNowOverride({});
    }

    // The program name set above has no extension, so .TMP is simply added to it.
    QString folder() const { return temp.path() + QStringLiteral("/velta_egyesito.TMP/"); }
    QString logFile() const { return folder() + QStringLiteral("ZConnection1_debug.txt"); }

    // Connection and class name stay fixed, so lines differ only in query name and message.
    static void write(const QString& query, const QString& message)
    {
        DebugLog::WriteDebugLog(kConnection, query, QStringLiteral("TZQuery"), message);
    }

    // The line written at kFixedTime, with the locale's time separator.
    static QByteArray expectedLine(const QByteArray& query, const QByteArray& message, char timeSeparator)
    {
        // The text before the first separator is 13 characters long, which is why tests read the
        // separator at index 13 of a line. With a colon a line reads "... 05:06:07 --- query:
        // TZQuery : message" and ends in CR LF.
        return QByteArray("2026.03.04 05") + timeSeparator + "06" + timeSeparator + "07 --- " + query +
               ": TZQuery : " + message + "\r\n";
    }

    QTemporaryDir temp;
};

TEST_F(DebugLogTest, FreshStartCreatesFolderAndFileWithExactlyOneLine)
{
    ASSERT_FALSE(QFileInfo::exists(folder()));

    write(QStringLiteral("ExecSQLSQL"), QStringLiteral("* reconnect: Unsuccessful"));

    EXPECT_TRUE(QFileInfo(folder()).isDir());
    const QByteArray content = readAll(logFile());
    // Date, time and the space after them take 10 + 1 + 8 + 1 = 20 characters, so index 13 is
    // certain to exist.
    ASSERT_GE(content.size(), 20);
    // The time separator comes from the locale: a colon in the C locale, and the
    // same character between hour and minute as between minute and second.
    const char sep = content[13];
    if (QLocale::system().language() == QLocale::C) {
        EXPECT_EQ(sep, ':');
    }
    // The separator is taken from the output and then used in the expected line, so the comparison
    // below would accept any character there. This check rules out a digit or letter from a
    // shifted line.
    EXPECT_FALSE(QChar::isLetterOrNumber(uchar(sep)));
    // Comparing the whole file, not just its start, proves that there is one line and no byte
    // before or after it.
    EXPECT_EQ(content, expectedLine("ExecSQLSQL", "* reconnect: Unsuccessful", sep));
}

TEST_F(DebugLogTest, MissingFolderIsMadePrivateAndTheFileReadableByItsOwnerOnly)
{
    // With a mask of 0 the system takes nothing off the requested modes, so 0700 and 0600 must
    // come from the log's own code. The old mask is put back at once because it belongs to the
    // whole process.
    const mode_t oldMask = ::umask(0); // the folder's mode must not depend on the caller's mask
    write(QStringLiteral("ZQuery_tetel_3"), QStringLiteral("first"));
    ::umask(oldMask);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    // 07777 keeps the permission and special bits and drops the file type, which st_mode also
    // holds.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(logFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

namespace {

constexpr uid_t kOtherUser = 65534; // "nobody"

void chownOrFail(const QString& path, uid_t uid)
{
    // lchown changes a link itself and not what it points to. The same number serves as user and
    // group.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
}

// One way for another local user to steer where the log goes. Each set-up leaves
// a file that must not change ("bait") and says whether it runs only as root.
struct RedirectCase {
    const char* name;
    bool needsRoot;
    // folder: the log folder (not made yet); file: the log file in it; bait: a file outside it.
    std::function<void(const QString& folder, const QString& file, const QString& bait)> setUp;
};

const RedirectCase kRedirects[] = {
    {"FolderOfAnotherUser", true,
     [](const QString& folder, const QString&, const QString&) {
         ASSERT_TRUE(QDir().mkdir(folder));
         // mkdir's mode is cut by the umask, so 0777 is set separately. Permission bits would let
         // the write through; the line has to be lost all the same.
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
         chownOrFail(folder, kOtherUser);
     }},
    {"FolderIsASymbolicLink", false,
     [](const QString& folder, const QString&, const QString& bait) {
         // The link points at the bait's folder, where a log file of that name is the bait itself.
         const QString target = QFileInfo(bait).absolutePath();
         // chopped(1) takes off the trailing slash, since the link must be created under the
         // folder's plain name.
         ASSERT_TRUE(QFile::link(target, folder.chopped(1)));
         // The bait moves to the name the log would open through the linked folder, and a link
         // takes its old place. Reading bait.txt thus still shows the very file a followed link
         // would write to.
         ASSERT_TRUE(QFile::rename(bait, target + QStringLiteral("/ZConnection1_debug.txt")));
         ASSERT_TRUE(QFile::link(target + QStringLiteral("/ZConnection1_debug.txt"), bait));
     }},
    {"FileIsASymbolicLink", false,
     [](const QString& folder, const QString& file, const QString& bait) {
         ASSERT_TRUE(QDir().mkdir(folder));
         ASSERT_TRUE(QFile::link(bait, file));
     }},
    {"FileIsAHardLink", false,
     [](const QString& folder, const QString& file, const QString& bait) {
         ASSERT_TRUE(QDir().mkdir(folder));
         // A hard link is an ordinary file to open and lstat, with no link to refuse to follow; it
         // differs from a file of its own only in its link count of 2.
         ASSERT_EQ(::link(QFile::encodeName(bait).constData(), QFile::encodeName(file).constData()), 0);
     }},
    {"FileOfAnotherUser", true,
     [](const QString& folder, const QString& file, const QString&) {
         ASSERT_TRUE(QDir().mkdir(folder));
         // Here the file in the log folder is the one at risk, not the bait outside, so the
         // comparison with fileBefore does the work.
         writeFile(file, "bait\n");
         chownOrFail(file, kOtherUser);
     }},
};

// Not based on DebugLogTest, so the test sets and clears the path overrides itself. The clock
// stays real because no line is expected.
class DebugLogRedirect : public testing::TestWithParam<RedirectCase> {};

} // namespace

TEST_P(DebugLogRedirect, LineIsLostAndNothingOutsideTheLogChanges)
{
    const RedirectCase& c = GetParam();
    // Only root may give a file away, so without it these cases are skipped instead of failing in
    // their set-up.
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "making a file of another user takes root";
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(temp.isValid() && elsewhere.isValid());
    DebugLog::setTempPathOverride(temp.path());
    DebugLog::setProgramPathOverride(QStringLiteral("/opt/velta/velta_egyesito"));
    const QString folder = temp.path() + QStringLiteral("/velta_egyesito.TMP/");
    const QString file = folder + QStringLiteral("ZConnection1_debug.txt");
    const QString bait = elsewhere.path() + QStringLiteral("/bait.txt");
    writeFile(bait, "bait\n");
    c.setUp(folder, file, bait);
    // Taken after the set-up, as that may create the file. Through a link it reads "bait\n"; where
    // the file does not exist it is empty and must still be empty after the call.
    const QByteArray fileBefore = readAll(file);

    EXPECT_NO_THROW(DebugLog::WriteDebugLog(kConnection, QStringLiteral("ZQuery_partner"), QStringLiteral("TZQuery"),
                                            QStringLiteral("steered")));

    EXPECT_EQ(readAll(bait), QByteArray("bait\n"));
    EXPECT_EQ(readAll(file), fileBefore);
    DebugLog::setTempPathOverride(std::nullopt);
    DebugLog::setProgramPathOverride(std::nullopt);
}

// The case names become part of the test names, where gtest accepts only letters, digits and
// underscores, so new entries in the table have to keep to these.
INSTANTIATE_TEST_SUITE_P(Cases, DebugLogRedirect, testing::ValuesIn(kRedirects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugLogTest, ExistingFileIsAppendedToAndKeepsItsContent)
{
    ASSERT_TRUE(QDir().mkdir(folder()));
    const QByteArray old = "2020.01.01 00:00:00 --- ZQuery_tetel_3: TZQuery : old line\r\n";
    writeFile(logFile(), old);

    write(QStringLiteral("ZQuery_partner_3"), QStringLiteral("first"));
    write(QStringLiteral("ZQuery_partner_4"), QStringLiteral("second"));

    const QByteArray content = readAll(logFile());
    ASSERT_TRUE(content.startsWith(old));
    // The first new line starts right after the old content, so its separator is at old.size() +
    // 13. One separator serves for both new lines.
    const char sep = content[old.size() + 13];
    EXPECT_EQ(content,
              old + expectedLine("ZQuery_partner_3", "first", sep) + expectedLine("ZQuery_partner_4", "second", sep));
}

TEST_F(DebugLogTest, DeletedFolderIsMadeAgainAtTheNextLine)
{
    write(QStringLiteral("ZQuery_tetel_kodok"), QStringLiteral("first"));
    ASSERT_TRUE(QFileInfo::exists(logFile()));
    // The folder goes away between two writes of one process. The second write succeeds only if
    // the log looks for the folder each time and does not rely on having made it once.
    ASSERT_TRUE(QDir(folder()).removeRecursively());

    write(QStringLiteral("ZQuery_tetel_kodok"), QStringLiteral("second"));

    const QByteArray content = readAll(logFile());
    ASSERT_GE(content.size(), 14);
    EXPECT_EQ(content, expectedLine("ZQuery_tetel_kodok", "second", content[13]));
}

TEST_F(DebugLogTest, LogPathThatCannotBeOpenedLosesTheLineSilently)
{
    // A directory in place of the file refuses the open even for root, for whom
    // permission bits do not.
    ASSERT_TRUE(QDir().mkpath(logFile()));
    // Something inside keeps the directory from being removed by a plain rmdir, and its survival
    // is checked afterwards.
    ASSERT_TRUE(QDir().mkdir(logFile() + QStringLiteral("/keep")));

    EXPECT_NO_THROW(write(QStringLiteral("ZQuery_tetel_3"), QStringLiteral("lost")));

    EXPECT_TRUE(QFileInfo(logFile()).isDir());
    EXPECT_TRUE(QFileInfo(logFile() + QStringLiteral("/keep")).isDir());
}

TEST_F(DebugLogTest, ReadOnlyFileLosesTheLineAndKeepsItsContent)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files; the directory case above covers "
                        "the refused open";
    ASSERT_TRUE(QDir().mkdir(folder()));
    const QByteArray old = "old line\r\n";
    writeFile(logFile(), old);
    ASSERT_EQ(::chmod(QFile::encodeName(logFile()).constData(), 0444), 0);

    EXPECT_NO_THROW(write(QStringLiteral("ZQuery_tetel_3"), QStringLiteral("lost")));

    EXPECT_EQ(readAll(logFile()), old);
}

TEST_F(DebugLogTest, SubFolderThatCannotBeMadeLosesTheLineSilently)
{
    // An ordinary file under the folder's name makes mkdir fail, whoever runs the test. It must be
    // neither replaced nor written to.
    writeFile(temp.path() + QStringLiteral("/velta_egyesito.TMP"), "a file, not a folder");

    EXPECT_NO_THROW(write(QStringLiteral("ZQuery_tetel_3"), QStringLiteral("lost")));

    EXPECT_EQ(readAll(temp.path() + QStringLiteral("/velta_egyesito.TMP")), QByteArray("a file, not a folder"));
}

TEST_F(DebugLogTest, MessageIsWrittenAsSingleByteText)
{
    write(QStringLiteral("ZQuery_partner_3"), QStringLiteral("Győr"));
    write(QStringLiteral("ZQuery_partner_3"), QStringLiteral("Жőx"));

    const QByteArray content = readAll(logFile());
    ASSERT_GE(content.size(), 14);
    const char sep = content[13];
    // Windows-1250 when the whole line fits; otherwise Latin-1 with '?' for what does not.
    EXPECT_EQ(content, expectedLine("ZQuery_partner_3", "Gy\xF5r", sep) + expectedLine("ZQuery_partner_3", "??x", sep));
}

struct FolderCase {
    const char* name;
    QString tempSuffix; // appended to the temporary directory's path
    QString programPath;
    QString expectedSubFolder;
};

// gtest finds this overload by the argument's type and prints the case name in its messages
// instead of the object's bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time beside the one from DebugLogTest.
class DebugLogFolderTest : public DebugLogTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(DebugLogFolderTest, FolderIsTempPathPlusProgramNameWithTmpExtension)
{
    const FolderCase& c = GetParam();
    // Replaces the values SetUp has set; TearDown clears these too.
    DebugLog::setTempPathOverride(temp.path() + c.tempSuffix);
    DebugLog::setProgramPathOverride(c.programPath);

    const QString expected = temp.path() + u'/' + c.expectedSubFolder + u'/';
    EXPECT_EQ(DebugLog::DebugLogFolder(), expected);
    // Asking for the folder is enough to create it, as nothing has been written yet.
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

// Only the last extension of the file name counts: "/opt/a.b/tool.v2.bin" gives "tool.v2.TMP", and
// the dot in the directory "a.b" plays no part. A temporary path that already ends in a slash must
// give the same result as one without.
INSTANTIATE_TEST_SUITE_P(
    Names, DebugLogFolderTest,
    testing::Values(FolderCase{"WindowsStyleProgram", QString(), QStringLiteral("C:/Apps/Project1.exe"),
                               QStringLiteral("Project1.TMP")},
                    FolderCase{"NoExtension", QString(), QStringLiteral("/usr/bin/velta_egyesito"),
                               QStringLiteral("velta_egyesito.TMP")},
                    FolderCase{"OnlyLastExtensionReplaced", QString(), QStringLiteral("/opt/a.b/tool.v2.bin"),
                               QStringLiteral("tool.v2.TMP")},
                    FolderCase{"TempPathWithTrailingSeparator", QStringLiteral("/"),
                               QStringLiteral("/opt/velta/velta_egyesito"), QStringLiteral("velta_egyesito.TMP")}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(DebugLogTest, TrailingSeparatorGetsNoSecondOneInTheLogFilePath)
{
    DebugLog::setTempPathOverride(temp.path() + u'/');
    write(QStringLiteral("ZQuery_tetel_4"), QStringLiteral("x"));
    EXPECT_TRUE(QFileInfo::exists(logFile()));
    EXPECT_FALSE(DebugLog::DebugLogFolder().contains(QStringLiteral("//")));
}

// Removes a folder the test had to make under the root folder.
class RootFolderGuard {
public:
    explicit RootFolderGuard(QString path) : path_(std::move(path)) {}
    // Runs on every way out of a loop pass, including a failed ASSERT, so no folder stays behind
    // under the root.
    ~RootFolderGuard() { QDir(path_).removeRecursively(); }
    // A copy would delete the folder as soon as it went out of scope, while the original still
    // guards it.
    RootFolderGuard(const RootFolderGuard&) = delete;
    RootFolderGuard& operator=(const RootFolderGuard&) = delete;

private:
    QString path_;
};

TEST_F(DebugLogTest, UnusableTempPathFallsBackToTheRootFolder)
{
    // An existing folder whose path is longer than 260 characters.
    QString longPath = temp.path();
    while (longPath.size() <= 260) longPath += QStringLiteral("/") + QString(40, u'd');
    // Each step adds 41 characters, a slash and 40 letters, so that no single name gets too long
    // for the file system. From a 20-character start, six steps give 20 + 6 * 41 = 266.
    ASSERT_TRUE(QDir().mkpath(longPath));

    const struct {
        const char* name;
        QString tempPath;
    } cases[] = {
        {"empty", QString()},
        {"missing", temp.path() + QStringLiteral("/does-not-exist")},
        {"a file", temp.path() + QStringLiteral("/plain-file")},
        {"too long", longPath},
    };
    writeFile(temp.path() + QStringLiteral("/plain-file"), "x");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The four cases share the root folder, so each takes its own program name and cannot find
        // the folder of the one before.
        const QString program = uniqueProgramName("root");
        const QString expected = QDir::rootPath() + program + QStringLiteral(".TMP/");
        // In place before the first call that may create the folder.
        RootFolderGuard guard(expected);
        DebugLog::setTempPathOverride(c.tempPath);
        DebugLog::setProgramPathOverride(QStringLiteral("/opt/velta/") + program + ".exe");

        EXPECT_EQ(DebugLog::DebugLogFolder(), expected);
        EXPECT_NO_THROW(write(QStringLiteral("ZQuery_partner"), QStringLiteral("fallback")));
        // Without the right to write to the root folder the line is lost, and only the path and
        // the absence of an exception can be checked.
        if (QFileInfo(QDir::rootPath()).isWritable()) {
            const QByteArray content = readAll(expected + QStringLiteral("ZConnection1_debug.txt"));
            ASSERT_GE(content.size(), 14);
            EXPECT_EQ(content, expectedLine("ZQuery_partner", "fallback", content[13]));
        }
    }
}

} // namespace
