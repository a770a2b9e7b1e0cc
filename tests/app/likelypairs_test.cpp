// The second group of the "biztos párok" window on a real window over a real database: the
// likely pairs found in the background (the sure pairs shown at once), unchecked, most
// doubtful first, the words that differ marked; Space and Ctrl+A tick them, Ctrl+Return
// writes exactly the ticked pairs of both groups, and one Ctrl+Z takes the write back.

#include "../pairing/MappingDump.h"
#include "SurePairsDriver.h"

#include "app/LikelyPairsModel.h"
#include "app/SurePairsDialog.h"
#include "app/SurePairsModel.h"
#include "app/SurePairsOpener.h"
#include "matching/LikelyPairRule.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

using namespace testsupport;
using namespace pairingtest;

namespace {

// Sure: Alfa, Béta. Likely: the three firms written with typing errors and without accents on
// the logistics side. Neither: Zöldség (nothing alike), Kovács (two look-alikes of its name).
void seed(const TestDatabase& db, const Ws& ws)
{
    const std::vector<std::pair<int, const char*>> billing{{1, "Alfa Kft."},
                                                           {2, "Béta Bt."},
                                                           {3, "Hajdúsági Mezőgazdasági Szövetkezet"},
                                                           {4, "Dunántúli Fuvarozó és Szállító Kft."},
                                                           {5, "Tiszamenti Vízügyi Igazgatóság Zrt."},
                                                           {6, "Zöldség Kft."},
                                                           {7, "Kovács Pékség Kft."}};
    const std::vector<std::pair<int, const char*>> logistics{{11, "ALFA KFT"},
                                                             {12, "Beta bt"},
                                                             {13, "HAJDUSAGI MEZOGAZDASAGI SZOVETKEZT"},
                                                             {14, "Dunantuli Fuvarozo es Szalito Kft"},
                                                             {15, "Tiszamenti Vizugyi Igazgatosg Zrt"},
                                                             {16, "Gyümölcs Bt."},
                                                             {17, "Kovacs Pekseg Bt"},
                                                             {18, "Kovacs Pekseg Zrt"}};
    for (auto [k, n] : billing) addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] : logistics) addRecord(db, ws, 4, k, QString::fromUtf8(n));
}

QStringList likelyListed(SurePairsDialog* d)
{
    QStringList out;
    const LikelyPairsModel& m = d->likelyModel();
    for (int r = 0; r < m.rowCount(); ++r)
        out << QStringLiteral("%1-%2")
                   .arg(m.index(r, LikelyPairsModel::Code3).data().toInt())
                   .arg(m.index(r, LikelyPairsModel::Code4).data().toInt());
    return out;
}

void press(QTableView* view, int row, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 1)); // a name cell: the whole row answers
    QTest::keyClick(view, key, modifiers);
    QApplication::processEvents();
}

class LikelyPairs : public testing::TestWithParam<std::string> {};

TEST_P(LikelyPairs, SpaceAndCtrlATickAndCtrlReturnWritesExactlyTheTickedOnesUndoneByOneCtrlZ)
{
    const Ws& ws = wsByKey(GetParam());
    TestDatabase db;
    prepareJournal(db);
    seed(db, ws);
    const QStringList start = mappingDump(db, ws);
    WindowFixture w(db);

    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listed(d), QStringList({"1-11", "2-12"}));
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    const QStringList likely = likelyListed(d);
    ASSERT_EQ(likely.size(), 3) << likely.join(' ').toStdString();
    EXPECT_EQ(QStringList(likely).filter(QRegularExpression("^[345]-1[345]$")).size(), 3)
        << likely.join(' ').toStdString();
    const LikelyPairsModel& m = d->likelyModel();
    for (int r = 0; r + 1 < m.rowCount(); ++r)
        EXPECT_LE(m.pairs()[size_t(r)].score, m.pairs()[size_t(r + 1)].score) << "most doubtful first";
    EXPECT_EQ(m.checkedCount(), 0);
    EXPECT_EQ(d->findChild<QLabel*>("Label_valoszinu_darab")->text(), "3 valószínű pár, ebből 0 kijelölve");
    EXPECT_EQ(d->findChild<QLabel*>("Label_biztos_darab")->text(), "2 biztos pár, ebből 2 kijelölve");

    // Ctrl+A in the likely group ticks its rows only, Space unticks the current one.
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    auto* sureGrid = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    press(likelyGrid, 0, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m.checkedCount(), 3);
    press(likelyGrid, 1, Qt::Key_Space);
    EXPECT_EQ(m.checkedCount(), 2);
    EXPECT_FALSE(m.isChecked(1));
    const QString unticked = likely[1];
    // Space in the sure group unticks Béta there; the likely group stays as it is.
    press(sureGrid, 1, Qt::Key_Space);
    EXPECT_EQ(d->model().checkedCount(), 1);
    EXPECT_EQ(m.checkedCount(), 2);
    EXPECT_EQ(d->findChild<QLabel*>("Label_valoszinu_darab")->text(), "3 valószínű pár, ebből 2 kijelölve");

    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith("3 pár beírva")) << reportOf(d).toStdString();
    QStringList expected{"1-11"};
    for (const QString& p : likely)
        if (p != unticked) expected << p;
    expected.sort();
    EXPECT_EQ(pairsIn(db, ws), expected.join(' '));
    EXPECT_EQ(likelyListed(d), QStringList({unticked}));
    EXPECT_EQ(listed(d), QStringList({"2-12"}));
    EXPECT_EQ(db.scalar("SELECT count(*) || ' ' || count(DISTINCT koteg) FROM parositas_naplo WHERE muvelet = 'pair'"),
              "3 1");
    d->close();
    QApplication::processEvents();

    // One Ctrl+Z in the main window takes the whole write back.
    auto seen = ctrlZInMainWindow(w, ws);
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(mappingDump(db, ws), start);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LikelyPairs, testing::Values("partner", "tetel"), [](const auto& i) { return i.param; });

// The keyboard alone reaches every group: Tab and Shift+Tab (with or without Ctrl) go round
// the groups' lists (the sure pairs, the likely pairs, the pairs to review), never onto a button; the group that has the keyboard is
// framed in the highlight colour and Ctrl+A ticks that group. Space never presses a button,
// not even one the mouse has just pressed.
TEST(LikelyPairKeys, TabReachesTheLikelyGroupWhereCtrlATicksAndSpaceNeverPressesAButton)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seed(db, ws);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    ASSERT_EQ(d->likelyModel().rowCount(), 3);
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
    auto* sureGrid = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    auto* reviewGrid = d->findChild<QTableView*>(QStringLiteral("Grid_atnezendo_parok"));
    QStringList pressed;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::pressed, [&pressed, b] { pressed << b->text(); });
    auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    // The left edge of the group's frame, as drawn: the highlight colour or the window's.
    auto marked = [d](const char* group) {
        auto* frame = d->findChild<QFrame*>(QString::fromLatin1(group));
        if (!frame) {
            ADD_FAILURE() << "no frame " << group;
            return false;
        }
        const QImage image = frame->grab().toImage();
        return image.pixelColor(0, image.height() / 2) == frame->palette().color(QPalette::Highlight);
    };

    EXPECT_EQ(QApplication::focusWidget(), sureGrid) << "the window opens in the sure group";
    EXPECT_TRUE(marked("Panel_biztos_csoport"));
    EXPECT_FALSE(marked("Panel_valoszinu_csoport"));

    EXPECT_EQ(key(Qt::Key_Tab), likelyGrid);
    EXPECT_TRUE(marked("Panel_valoszinu_csoport"));
    EXPECT_FALSE(marked("Panel_biztos_csoport"));
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(d->likelyModel().checkedCount(), 3);
    EXPECT_EQ(d->model().checkedCount(), 2) << "Ctrl+A leaves the other group alone";
    // The list entered by Tab stands on its first row: Space unticks it.
    key(Qt::Key_Space);
    EXPECT_FALSE(d->likelyModel().isChecked(0));
    EXPECT_EQ(d->likelyModel().checkedCount(), 2);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QTableView* lands;
    };
    const Step steps[] = {{Qt::Key_Tab, Qt::NoModifier, reviewGrid},
                          {Qt::Key_Tab, Qt::NoModifier, sureGrid},
                          {Qt::Key_Tab, Qt::NoModifier, likelyGrid},
                          {Qt::Key_Backtab, Qt::ShiftModifier, sureGrid}, // Shift+Tab as X11 sends it
                          {Qt::Key_Backtab, Qt::ShiftModifier, reviewGrid},
                          {Qt::Key_Backtab, Qt::ShiftModifier, likelyGrid},
                          {Qt::Key_Tab, Qt::ShiftModifier, sureGrid},
                          {Qt::Key_Tab, Qt::ControlModifier, likelyGrid},
                          {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, sureGrid},
                          {Qt::Key_Backtab, Qt::ShiftModifier, reviewGrid},
                          {Qt::Key_Backtab, Qt::ShiftModifier, likelyGrid}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(key(steps[i].key, steps[i].mods), steps[i].lands) << "step " << i;
        EXPECT_TRUE(marked(steps[i].lands == sureGrid     ? "Panel_biztos_csoport"
                           : steps[i].lands == likelyGrid ? "Panel_valoszinu_csoport"
                                                          : "Panel_atnezendo_csoport"))
            << "step " << i;
    }
    EXPECT_TRUE(pressed.isEmpty()) << pressed.join(", ").toStdString();
    EXPECT_EQ(d->model().checkedCount(), 2);
    EXPECT_EQ(d->likelyModel().checkedCount(), 2);

    // The mouse writes; the button keeps no keyboard, so the next Space ticks in the list.
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button_biztos_parositas")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(reportOf(d).startsWith(QString::fromUtf8("4 pár beírva"))) << reportOf(d).toStdString();
    const QString written = pairsIn(db, ws);
    EXPECT_EQ(key(Qt::Key_Down), likelyGrid); // the list read anew has no current row
    EXPECT_EQ(key(Qt::Key_Space), likelyGrid);
    EXPECT_EQ(pressed, QStringList({QString::fromUtf8("párosítás")}));
    EXPECT_EQ(pairsIn(db, ws), written);
    EXPECT_EQ(d->likelyModel().checkedCount(), 1) << "Space ticked the row left in the list";
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

// Closing the window while the likely pairs are being found stops the search; a cancelled
// search leaves the group empty and says so, and the sure pairs can still be written.
TEST(LikelyPairSearching, CancelLeavesTheSurePairsWritable)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    db.exec(
        "INSERT INTO partner_3 SELECT g, 'Cég ' || lpad(g::text, 5, '0') || ' Kft.' FROM generate_series(1, 3000) g;"
        "INSERT INTO partner_4 SELECT 100000 + g, 'CEG ' || lpad(g::text, 5, '0') || ' KFT' FROM generate_series(1, 3000) g;"
        "INSERT INTO partner_3 SELECT 5000 + g, 'Másik Kereskedő ' || g || ' Bt.' FROM generate_series(1, 3000) g;"
        "INSERT INTO partner_4 SELECT 105000 + g, 'MASIK KERESKEDO ' || g || ' KFT' FROM generate_series(1, 3000) g");
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->model().rowCount(), 3000);
    if (d->isSearching()) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button_valoszinu_megszakitas")), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
        EXPECT_EQ(d->findChild<QLabel*>("Label_valoszinu_darab")->text(), "a keresés megszakítva");
        EXPECT_EQ(d->likelyModel().rowCount(), 0);
    }
    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith("3000 pár beírva")) << reportOf(d).toStdString();
    d->close(); // a search still running stops with the window
    QApplication::processEvents();
}

// The words that the judgement of a pair leaves unexplained are bold, and no other: a word the
// other name holds cut short, with a typing error or elsewhere is not. The text is escaped.
TEST(LikelyPairMarks, WordsTheJudgementLeavesUnexplainedAreBold)
{
    struct Case {
        const char* name;
        const char* other;
        const char* html;
    };
    const Case cases[] = {
        {"Érdi Könyvelő Nyrt.", "Könyvelő Nyrt. Érd", "Érdi Könyvelő Nyrt."},
        {"Könyvelő Nyrt. Érd", "Érdi Könyvelő Nyrt.", "Könyvelő Nyrt. Érd"},
        {"Tizsa-Duna Autójavító Kft.", "TISZA DUNA AUTOJAVITO KFT", "Tizsa-Duna Autójavító Kft."},
        {"Kovács Pékség Kft.", "Kovacs Pek Bt.", "Kovács Pékség Kft."},
        {"Kovács Cukrászda Kft.", "Kovacs Pek Bt.", "Kovács <b>Cukrászda</b> Kft."},
        {"Győri Plusz Villanyszerelő Zrt.", "Győri Villanyszerelő", "Győri <b>Plusz</b> Villanyszerelő Zrt."},
        {"Nagy & Fia <Fuvarozó>", "Nagy Fuvarozó", "Nagy <b>&amp; Fia</b> &lt;Fuvarozó&gt;"},
    };
    for (const Case& c : cases) {
        MatchIndex index(NameKind::Partner);
        ASSERT_TRUE(index.build({{1, QString::fromUtf8(c.other), {}}}));
        WordExplanation words;
        ASSERT_TRUE(index.compare(QString::fromUtf8(c.name), 1, &words).has_value());
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(LikelyPairsModel::markSpans(name, WordExplanation::spansOf(name, NameKind::Partner, words.first)),
                  QString::fromUtf8(c.html))
            << c.name;
    }
}

// [matching] likelyThreshold of the tool's settings, the default when missing or out of range.
// A pair an operator answered "nem pár" is offered in no group: neither the sure pair of one name
// nor the likely one; the other pairs stay.
TEST(LikelyPairsAndNotPairs, ANotPairIsNeverOfferedInBulk)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    seed(db, ws);
    db.exec("INSERT INTO parositas_nem_par (munkater, kod_3, kod_4, oldal) VALUES ('partner', 2, 12, 3), "
            "('partner', 3, 13, 4), ('tetel', 1, 11, 3)");
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listed(d), QStringList{"1-11"});
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    QStringList likely = likelyListed(d);
    likely.sort();
    EXPECT_EQ(likely, QStringList({"4-14", "5-15"}));
    for (int r = 0; r < d->reviewModel().rowCount(); ++r)
        EXPECT_NE(d->reviewModel().pairs()[size_t(r)].pair.code3(), 2);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join('\n').toStdString();
}

TEST(LikelyPairSettings, ThresholdFromTheSettings)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    struct Case {
        QVariant value;
        double threshold;
    };
    const Case cases[] = {{QVariant(), LikelyPairRule::kDefaultThreshold},
                          {QVariant("95"), 95.0},
                          {QVariant("80.5"), 80.5},
                          {QVariant("sok"), LikelyPairRule::kDefaultThreshold},
                          {QVariant("150"), LikelyPairRule::kDefaultThreshold}};
    for (const Case& c : cases) {
        {
            QSettings s(QStringLiteral("Velta"), QStringLiteral("egyesito"));
            if (c.value.isValid())
                s.setValue(QStringLiteral("matching/likelyThreshold"), c.value);
            else
                s.remove(QStringLiteral("matching/likelyThreshold"));
        }
        EXPECT_EQ(SurePairsOpener::likelyThreshold(), c.threshold) << c.value.toString().toStdString();
    }
}

} // namespace
