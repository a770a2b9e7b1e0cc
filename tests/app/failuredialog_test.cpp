// The window's default failure handler: the text and caption of its message box,
// and the real box shown for a failing handler.

#include "support/TestDatabase.h"
#include "support/WindowFixture.h"

#include "app/FailureDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct TextCase {
    const char* message;
    const char* shown;
};

// "." is code 46: a full stop follows any later code, nothing follows an earlier one.
const TextCase kTexts[] = {
    {"abc", "abc."},
    {"abc.", "abc."},
    {"abc!", "abc!"},                     // 33
    {"x)", "x)"},                         // 41
    {"x,", "x,"},                         // 44
    {"x-", "x-"},                         // 45
    {"x/", "x/."},                        // 47
    {"x0", "x0."},                        // 48
    {"x:", "x:."},                        // 58
    {"x\"", "x\""},                       // 34
    {"line\n", "line\n"},                 // 10
    {"ends in space ", "ends in space "}, // 32
    {"PingServer error!", "PingServer error!"},
    {"Ügyfél: Bőrös", "Ügyfél: Bőrös."}, // any letter beyond ASCII
    {"", ""},
};

struct TitleCase {
    const char* executable;
    const char* title;
};

const TitleCase kTitles[] = {
    {"velta_egyesito", "velta_egyesito"},
    {"Project1.exe", "Project1"},
    {"MY.APP.EXE", "My"},
    {"/opt/velta/bin/VELTA_Egyesito", "Velta_egyesito"},
    {"C:/Program Files/Velta/Egyesito.v2.exe", "Egyesito"},
    {"ÁRVÍZTŰRŐ.exe", "Árvíztűrő"},
    {".hidden", ""},
    {"x", "x"},
};

} // namespace

TEST(FailureDialog, FullStopAfterCodesAboveTheFullStop)
{
    for (const TextCase& c : kTexts)
        EXPECT_EQ(FailureDialog::displayText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(FailureDialog, TitleIsTheFileNameBeforeItsFirstDotWithTheRestInLowerCase)
{
    for (const TitleCase& c : kTitles)
        EXPECT_EQ(FailureDialog::titleFor(QString::fromUtf8(c.executable)), QString::fromUtf8(c.title)) << c.executable;
    // This test program's name has neither dot nor capital.
    EXPECT_EQ(FailureDialog::applicationTitle(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST(FailureDialog, AFailingClickShowsOneStopBoxAndTheWindowWorksOn)
{
    TestDatabase db; // empty lists: the pair button has nothing to pair
    WindowFixture w(db);
    ASSERT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
    FailureDialog::install();

    auto seen = WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    w.click("Button1");
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen->buttonTexts.value(QMessageBox::Ok), QStringLiteral("OK"));
    EXPECT_EQ(seen->title, FailureDialog::applicationTitle());
    EXPECT_EQ(seen->text, QString::fromUtf8("Nincs kiválasztott sor sem a számlázó, sem a logisztika listában; nem "
                                            "történt párosítás."));

    // One box only, and none left open; the window takes the next input.
    auto another = WindowFixture::answerNextMessageBox(QMessageBox::Ok);
    QTest::qWait(300);
    EXPECT_FALSE(another->seen);
    w.click("RadioButton_m");
    EXPECT_TRUE(w.control<QRadioButton>("RadioButton_m")->isChecked());
    EXPECT_TRUE(w.form().Timer1->isActive());
    w.click("Button2"); // fails the same way on the item page
    QTest::qWait(300);
    EXPECT_TRUE(another->seen);
    EXPECT_TRUE(another->text.endsWith(QString::fromUtf8("nem történt párosítás."))) << another->text.toStdString();
}
