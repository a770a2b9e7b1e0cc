// The third group of the "biztos párok" window, "átnézendő", and the window's threshold, on a
// real window over a real database: the pairs whose names leave a word unexplained stand below
// the likely pairs, unticked, with those words in bold; Space ticks one of them, Ctrl+A none;
// Tab and Shift+Tab reach the group like the others; Ctrl+Return writes the ticked rows of every
// group. The threshold control never goes below the settings' value, and a change takes every
// tick off and shows the groups at the new threshold; the tool writes no settings file.

#include "../pairing/MappingDump.h"
#include "SurePairsDriver.h"

#include "app/LikelyPairsModel.h"
#include "app/SurePairsDialog.h"
#include "app/SurePairsModel.h"
#include "matching/LikelyPairRule.h"

#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace testsupport;
using namespace pairingtest;

namespace {

// Sure: Alfa, Béta. Likely: firms written with typing errors, without accents or cut short on
// the logistics side, some beside a look-alike of another form. To review: a word on one side
// only (a place, a family, a trade) or two different words ("Erdészeti" / "Erdo").
void seed(const TestDatabase& db, const Ws& ws)
{
    const std::vector<std::pair<int, const char*>> billing{{1, "Alfa Kft."},
                                                           {2, "Béta Bt."},
                                                           {3, "Hajdúsági Mezőgazdasági Szövetkezet"},
                                                           {4, "Dunántúli Fuvarozó és Szállító Kft."},
                                                           {5, "Tiszamenti Vízügyi Igazgatóság Zrt."},
                                                           {6, "Győri Villanyszerelő Zrt."},
                                                           {7, "Kovács és Fia Asztalosipari Kft."},
                                                           {9, "Pécsi Nyomda és Kiadó Zrt."},
                                                           {10, "Miskolci Hőszolgáltató Kft."},
                                                           {21, "Budapesti Ingatlanforgalmazó Kft."},
                                                           {22, "Hajdúsági Mezőgazdasági Bt."},
                                                           {23, "Tiszamenti Vízügyi Kft."},
                                                           {24, "Miskolci Hőerőmű Kft."},
                                                           {25, "Nagy és Társa Fuvarozó Bt."},
                                                           {26, "Debreceni Sütőipari és Kereskedelmi Kft."},
                                                           {27, "Kaposvári Gyümölcs Termelő Szövetkezet"},
                                                           {28, "Soproni Vendéglátó és Szállodaipari Zrt."},
                                                           {29, "Zalai Erdészeti Kft."}};
    const std::vector<std::pair<int, const char*>> logistics{{11, "ALFA KFT"},
                                                             {12, "Beta bt"},
                                                             {13, "HAJDUSAGI MEZOGAZDASAGI SZOVETKEZT"},
                                                             {14, "Dunantuli Fuvarozo es Szalito Kft"},
                                                             {15, "Tiszamenti Vizugyi Igazgatosg Zrt"},
                                                             {16, "Győri Plusz Villanyszerelő Zrt."},
                                                             {17, "Kovacs Asztalosipari Kft"},
                                                             {19, "Pecsi Nyomda Kiado"},
                                                             {30, "Miskolci Hoszolg."},
                                                             {32, "Budapesti Ingatlan Kft"},
                                                             {33, "Pecsi Nyomda Kft"},
                                                             {34, "Dunantuli Fuvarozo Kft"},
                                                             {35, "Budapesti Ingatlankezelo Kft"},
                                                             {36, "Nagy Fuvarozo Bt"},
                                                             {37, "Debreceni Sütőipari Kft"},
                                                             {38, "Kaposvari Gyumolcstermelo"},
                                                             {39, "Soproni Szalloda Zrt"},
                                                             {40, "Zalai Erdo Kft"}};
    for (auto [k, n] : billing) addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] : logistics) addRecord(db, ws, 4, k, QString::fromUtf8(n));
}

// The pairs a group shows, "code3-code4", in its order.
QStringList listedIn(const LikelyPairsModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << QStringLiteral("%1-%2")
                   .arg(m.index(r, LikelyPairsModel::Code3).data().toInt())
                   .arg(m.index(r, LikelyPairsModel::Code4).data().toInt());
    return out;
}

// The pairs of a group scoring at least threshold, in its order.
QStringList scoringAtLeast(const LikelyPairsModel& m, double threshold)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.pairs()[size_t(r)].exactScore >= threshold) out << listedIn(m).at(r);
    return out;
}

int rowOf(const LikelyPairsModel& m, const QString& pair)
{
    return int(listedIn(m).indexOf(pair));
}

QWidget* key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, mods);
    QApplication::processEvents();
    return QApplication::focusWidget();
}

// The left edge of a group's frame, as drawn: the highlight colour or the window's.
bool framed(SurePairsDialog* d, const char* group)
{
    auto* frame = d->findChild<QFrame*>(QString::fromLatin1(group));
    if (!frame) {
        ADD_FAILURE() << "no frame " << group;
        return false;
    }
    const QImage image = frame->grab().toImage();
    return image.pixelColor(0, image.height() / 2) == frame->palette().color(QPalette::Highlight);
}

// The window's settings in a folder of the test's own.
class OwnSettings {
public:
    OwnSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }
    void setThreshold(const QVariant& value)
    {
        QSettings s(QStringLiteral("Velta"), QStringLiteral("egyesito"));
        s.setValue(QStringLiteral("matching/likelyThreshold"), value);
        s.sync();
    }
    // Every file below the folder with its bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            out.insert(f.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return out;
    }

private:
    QTemporaryDir dir_;
};

// The words a pair leaves unexplained are bold in "átnézendő", which stands below the likely
// pairs, unticked; the likely group holds only pairs whose every word is explained. Tab and
// Shift+Tab go round the three groups, framing the one that has the keyboard; in "átnézendő"
// Ctrl+A ticks nothing and Space ticks one row; Ctrl+Return writes the ticked rows of every
// group, and the pairs written leave their groups.
TEST(ReviewGroup, UnexplainedWordsBoldSpaceTicksOneCtrlANoneAndCtrlReturnWritesEveryGroup)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    prepareJournal(db);
    seed(db, ws);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    const LikelyPairsModel& likely = d->likelyModel();
    const LikelyPairsModel& review = d->reviewModel();
    EXPECT_EQ(listed(d), QStringList({"1-11", "2-12"}));
    const QStringList likelyPairs = listedIn(likely), reviewPairs = listedIn(review);
    for (const char* p : {"3-13", "4-14", "5-15"}) EXPECT_TRUE(likelyPairs.contains(p)) << p;
    for (const char* p : {"6-16", "7-17", "25-36"}) EXPECT_TRUE(reviewPairs.contains(p)) << p;
    for (const ScoredPair& p : likely.pairs())
        EXPECT_TRUE(p.unexplained3.empty() && p.unexplained4.empty()) << p.pair.billing.name.toStdString();
    for (int r = 0; r + 1 < review.rowCount(); ++r)
        EXPECT_LE(review.pairs()[size_t(r)].score, review.pairs()[size_t(r + 1)].score) << "most doubtful first";
    EXPECT_EQ(review.checkedCount(), 0);
    EXPECT_EQ(d->findChild<QLabel*>("Label_atnezendo_darab")->text(),
              QStringLiteral("%1 átnézendő pár, ebből 0 kijelölve").arg(review.rowCount()));

    // The unexplained words, and only those, in bold.
    struct Marked {
        const char* pair;
        const char* name3;
        const char* name4;
    };
    const Marked marked[] = {
        {"6-16", "Győri Villanyszerelő Zrt.", "Győri <b>Plusz</b> Villanyszerelő Zrt."},
        {"7-17", "Kovács <b>és Fia</b> Asztalosipari Kft.", "Kovacs Asztalosipari Kft"},
        {"25-36", "Nagy <b>és Társa</b> Fuvarozó Bt.", "Nagy Fuvarozo Bt"},
    };
    for (const Marked& m : marked) {
        const int row = rowOf(review, m.pair);
        ASSERT_GE(row, 0) << m.pair;
        EXPECT_EQ(review.index(row, LikelyPairsModel::Name3).data(LikelyPairsModel::MarkedRole).toString(),
                  QString::fromUtf8(m.name3));
        EXPECT_EQ(review.index(row, LikelyPairsModel::Name4).data(LikelyPairsModel::MarkedRole).toString(),
                  QString::fromUtf8(m.name4));
    }

    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
    auto* sureGrid = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    auto* reviewGrid = d->findChild<QTableView*>(QStringLiteral("Grid_atnezendo_parok"));
    ASSERT_TRUE(sureGrid && likelyGrid && reviewGrid);
    sureGrid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(key(Qt::Key_Tab), likelyGrid);
    EXPECT_EQ(key(Qt::Key_Tab), reviewGrid);
    EXPECT_TRUE(framed(d, "Panel_atnezendo_csoport"));
    EXPECT_FALSE(framed(d, "Panel_valoszinu_csoport"));
    EXPECT_FALSE(framed(d, "Panel_biztos_csoport"));

    // Ctrl+A ticks nothing here; Space ticks the row it stands on (the first, entered by Tab).
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(review.checkedCount(), 0);
    key(Qt::Key_Space);
    EXPECT_TRUE(review.isChecked(0));
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    EXPECT_EQ(review.checkedCount(), 1) << "Space unticked the second row again";
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(review.checkedCount(), 1);
    EXPECT_EQ(d->findChild<QLabel*>("Label_atnezendo_darab")->text(),
              QStringLiteral("%1 átnézendő pár, ebből 1 kijelölve").arg(review.rowCount()));
    const QString reviewTicked = listedIn(review).at(0);

    // Round the three groups both ways.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QTableView* lands;
        const char* frame;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, sureGrid, "Panel_biztos_csoport"},
        {Qt::Key_Backtab, Qt::ShiftModifier, reviewGrid, "Panel_atnezendo_csoport"},
        {Qt::Key_Backtab, Qt::ShiftModifier, likelyGrid, "Panel_valoszinu_csoport"},
        {Qt::Key_Tab, Qt::ShiftModifier, sureGrid, "Panel_biztos_csoport"},
        {Qt::Key_Tab, Qt::ControlModifier, likelyGrid, "Panel_valoszinu_csoport"},
        {Qt::Key_Tab, Qt::ControlModifier, reviewGrid, "Panel_atnezendo_csoport"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, likelyGrid, "Panel_valoszinu_csoport"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(key(steps[i].key, steps[i].mods), steps[i].lands) << "step " << i;
        EXPECT_TRUE(framed(d, steps[i].frame)) << "step " << i;
    }
    // In the likely group Ctrl+A ticks all; the sure pairs are ticked from the start.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(likely.checkedCount(), likely.rowCount());
    EXPECT_EQ(review.checkedCount(), 1);

    QStringList expected = listed(d) + likelyPairs + QStringList{reviewTicked};
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.section('-', 0, 0).toInt() < b.section('-', 0, 0).toInt();
    });
    pressCtrlReturn(d);
    EXPECT_TRUE(reportOf(d).startsWith(QStringLiteral("%1 pár beírva").arg(expected.size())))
        << reportOf(d).toStdString();
    EXPECT_EQ(pairsIn(db, ws), expected.join(' '));
    EXPECT_EQ(d->model().rowCount(), 0);
    EXPECT_EQ(likely.rowCount(), 0);
    QStringList reviewLeft = reviewPairs;
    reviewLeft.removeOne(reviewTicked);
    EXPECT_EQ(listedIn(review), reviewLeft);
    EXPECT_EQ(review.checkedCount(), 0);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join("\n").toStdString();
}

// The threshold control starts at the settings' value and never goes below it, neither typed
// nor stepped; a change takes every tick off, in every group, and shows the groups a search at
// that threshold finds; going back shows the pairs again. Nothing is written to the settings.
TEST(ReviewGroup, ThresholdControlRegroupsAndClearsTicksNeverBelowTheSettings)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    seed(db, ws);
    OwnSettings settings;
    settings.setThreshold(95);
    const QMap<QString, QByteArray> filesBefore = settings.files();
    ASSERT_EQ(filesBefore.size(), 1);
    WindowFixture w(db);
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    auto* box = d->findChild<QDoubleSpinBox*>(QStringLiteral("Edit_valoszinu_kuszob"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->value(), 95.0);
    EXPECT_EQ(box->minimum(), 95.0);
    EXPECT_EQ(d->threshold(), 95.0);
    const LikelyPairsModel& likely = d->likelyModel();
    const LikelyPairsModel& review = d->reviewModel();
    const QStringList likelyAll = listedIn(likely), reviewAll = listedIn(review);
    ASSERT_FALSE(likelyAll.isEmpty());
    ASSERT_FALSE(reviewAll.isEmpty());

    // Ticks in every group.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
    auto* likelyGrid = d->findChild<QTableView*>(QStringLiteral("Grid_valoszinu_parok"));
    auto* reviewGrid = d->findChild<QTableView*>(QStringLiteral("Grid_atnezendo_parok"));
    likelyGrid->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    reviewGrid->setFocus();
    reviewGrid->setCurrentIndex(review.index(0, 1));
    key(Qt::Key_Space);
    ASSERT_EQ(d->model().checkedCount(), 2);
    ASSERT_EQ(likely.checkedCount(), likelyAll.size());
    ASSERT_EQ(review.checkedCount(), 1);

    // Below the settings' value: typed, stepped down, or set.
    auto typeIn = [&](const QString& text) {
        QTest::keyClick(d, Qt::Key_K, Qt::AltModifier); // the label's mnemonic
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), box) << text.toStdString();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    };
    typeIn(QStringLiteral("90"));
    EXPECT_EQ(d->threshold(), 95.0);
    EXPECT_EQ(QApplication::focusWidget(), reviewGrid) << "Enter goes back to the group";
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d->threshold(), 95.0);
    d->setThreshold(80.0);
    EXPECT_EQ(d->threshold(), 95.0);
    EXPECT_EQ(d->model().checkedCount() + likely.checkedCount() + review.checkedCount(), 2 + likelyAll.size() + 1)
        << "no change, no tick taken off";

    // Raised just past the lowest score shown: that pair leaves, and every tick is off.
    double lowest = 100.0;
    for (const LikelyPairsModel* m : {&likely, &review})
        for (const ScoredPair& p : m->pairs()) lowest = std::min(lowest, p.exactScore);
    const int raised = int(std::floor(lowest)) + 1;
    ASSERT_LE(raised, 100);
    const QStringList likelyRaised = scoringAtLeast(likely, raised), reviewRaised = scoringAtLeast(review, raised);
    ASSERT_LT(likelyRaised.size() + reviewRaised.size(), likelyAll.size() + reviewAll.size());
    typeIn(QString::number(raised));
    EXPECT_EQ(d->threshold(), double(raised));
    EXPECT_EQ(listedIn(likely), likelyRaised);
    EXPECT_EQ(listedIn(review), reviewRaised);
    EXPECT_EQ(d->model().checkedCount(), 0);
    EXPECT_EQ(likely.checkedCount(), 0);
    EXPECT_EQ(review.checkedCount(), 0);
    EXPECT_EQ(d->findChild<QLabel*>("Label_biztos_darab")->text(), "2 biztos pár, ebből 0 kijelölve");
    EXPECT_EQ(d->findChild<QLabel*>("Label_valoszinu_darab")->text(),
              QStringLiteral("%1 valószínű pár, ebből 0 kijelölve").arg(likelyRaised.size()));

    // Ticked at the new threshold, then back down: every pair again, none ticked.
    likelyGrid->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(likely.checkedCount(), likelyRaised.size());
    d->setThreshold(95.0);
    EXPECT_EQ(listedIn(likely), likelyAll);
    EXPECT_EQ(listedIn(review), reviewAll);
    EXPECT_EQ(likely.checkedCount(), 0);

    // The groups at the raised threshold are those a search at that threshold finds.
    d->close();
    QApplication::processEvents();
    EXPECT_EQ(settings.files(), filesBefore) << "the tool writes no settings";
    settings.setThreshold(raised);
    d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    EXPECT_EQ(d->threshold(), double(raised));
    EXPECT_EQ(listedIn(d->likelyModel()), likelyRaised);
    EXPECT_EQ(listedIn(d->reviewModel()), reviewRaised);
    d->close();
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join("\n").toStdString();
}

} // namespace
