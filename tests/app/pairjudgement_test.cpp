// One judgement of a pair in the real window over a real database: the suggestion window (F3)
// gives a pair the same score whether the billing or the logistics record asks, and the same
// score and the same words in bold as the likely pairs' search of the "biztos párok" window.

#include "../pairing/SuggestionWindowDriver.h"
#include "SurePairsDriver.h"

#include "app/LikelyPairsModel.h"
#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "app/SurePairsDialog.h"
#include "pairing/SuggestionIndexes.h"

#include <QLabel>
#include <QMap>
#include <QPair>

using namespace testsupport;
using namespace pairingtest;

namespace {

// No sure pair, so that the likely pairs' search hides no record the suggestions see. Names
// whose words are common on one side and rare on the other ("Trade", "Kft"), with a company
// form on one side only, a word more, typing errors.
const std::vector<std::pair<int, const char*>> kBilling{{1, "Nova Trade Kft."},
                                                        {2, "Kelet Trade Kft."},
                                                        {3, "Hajdúsági Mezőgazdasági Szövetkezet"},
                                                        {4, "Győri Villanyszerelő Zrt."},
                                                        {5, "Dunántúli Fuvarozó és Szállító Kft."},
                                                        {6, "Trade Center Kft."},
                                                        {7, "Érdi Könyvelő Nyrt."}};
const std::vector<std::pair<int, const char*>> kLogistics{{11, "Nova Trade"},
                                                          {12, "Kelet-Trade Kereskedelmi"},
                                                          {13, "HAJDUSAGI MEZOGAZDASAGI SZOVETKEZT"},
                                                          {14, "Győri Plusz Villanyszerelő Zrt."},
                                                          {15, "Dunantuli Fuvarozo es Szalito Kft"},
                                                          {16, "Alfa Trade Kft"},
                                                          {17, "Könyvelő Nyrt. Érd"}};

using Scores = QMap<QPair<int, int>, double>;  // (billing code, logistics code): score 0-1
using Marked = QMap<QPair<int, int>, QString>; // the same: the candidate's name as rich text

// Every record of one side in turn, with the candidates F3 shows for it, their scores and their
// names as shown, the marked words in bold.
void scoresOfSide(WindowFixture& w, const Ws& ws, SuggestionWindow* window, Side side, Scores& out, Marked& marked)
{
    const auto& records = side == Side::Billing ? kBilling : kLogistics;
    for (const auto& [code, name] : records) {
        clickName(w, side == Side::Billing ? ws.billingGrid : ws.logisticsGrid, QString::fromUtf8(name));
        const QString heading =
            QStringLiteral("%1 %2:").arg(side == Side::Billing ? "számlázó" : "logisztika").arg(code);
        ASSERT_TRUE(eventually([&] {
            return window->recordLabel()->text().startsWith(heading) && !window->model()->candidates().empty() &&
                   window->statusLabel()->text().isEmpty();
        })) << name;
        const SuggestionModel* model = window->model();
        for (int row = 0; row < int(model->candidates().size()); ++row) {
            const MatchCandidate& c = model->candidates()[size_t(row)];
            const QPair<int, int> key = side == Side::Billing ? qMakePair(code, c.code) : qMakePair(c.code, code);
            out.insert(key, c.similarity);
            marked.insert(key, model->index(row, model->nameColumn()).data(SuggestionModel::MarkedRole).toString());
        }
    }
}

TEST(PairJudgement, F3ScoresAPairAlikeFromBothSidesAndAsTheLikelyPairsSearch)
{
    const Ws& ws = partnerWs();
    TestDatabase db;
    for (const auto& [k, n] : kBilling) addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (const auto& [k, n] : kLogistics) addRecord(db, ws, 4, k, QString::fromUtf8(n));
    WindowFixture w(db);
    pressKey(w, ws.billingGrid, Qt::Key_F3);
    SuggestionWindow* window = w.form().suggestions().window();
    ASSERT_NE(window, nullptr);

    Scores fromBilling, fromLogistics;
    Marked shownToBilling, shownToLogistics; // logistics names asked from the billing side, and back
    scoresOfSide(w, ws, window, Side::Billing, fromBilling, shownToBilling);
    scoresOfSide(w, ws, window, Side::Logistics, fromLogistics, shownToLogistics);
    int both = 0;
    for (auto it = fromBilling.cbegin(); it != fromBilling.cend(); ++it) {
        if (!fromLogistics.contains(it.key())) continue;
        ++both;
        EXPECT_NEAR(it.value(), fromLogistics.value(it.key()), 1e-9)
            << it.key().first << "-" << it.key().second << " asked from the billing and from the logistics side";
    }
    EXPECT_GE(both, int(kBilling.size()));

    // Only the words the judgement leaves unexplained are bold: "Érd" is "Érdi" cut short.
    EXPECT_EQ(shownToBilling.value({7, 17}), QStringLiteral("Könyvelő Nyrt. Érd"));
    EXPECT_EQ(shownToLogistics.value({7, 17}), QStringLiteral("Érdi Könyvelő Nyrt."));
    EXPECT_EQ(shownToBilling.value({4, 14}), QStringLiteral("Győri <b>Plusz</b> Villanyszerelő Zrt."));

    // The likely pairs' search scores each of its pairs as F3 does, and bolds the same words.
    SurePairsDialog* d = openWithCtrlB(w, ws);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually([&] { return !d->isSearching(); }));
    EXPECT_EQ(d->model().rowCount(), 0);
    int grouped = 0;
    for (const LikelyPairsModel* group : {&d->likelyModel(), &d->reviewModel()}) {
        for (const ScoredPair& p : group->pairs()) {
            ++grouped;
            const QPair<int, int> key(p.pair.code3(), p.pair.code4());
            ASSERT_TRUE(fromBilling.contains(key)) << key.first << "-" << key.second;
            EXPECT_NEAR(p.exactScore, 100.0 * fromBilling.value(key), 1e-6) << key.first << "-" << key.second;
            const int row = int(&p - group->pairs().data());
            EXPECT_EQ(group->index(row, LikelyPairsModel::Name4).data(LikelyPairsModel::MarkedRole).toString(),
                      shownToBilling.value(key))
                << key.first << "-" << key.second;
            ASSERT_TRUE(shownToLogistics.contains(key)) << key.first << "-" << key.second;
            EXPECT_EQ(group->index(row, LikelyPairsModel::Name3).data(LikelyPairsModel::MarkedRole).toString(),
                      shownToLogistics.value(key))
                << key.first << "-" << key.second;
        }
    }
    EXPECT_GE(grouped, 4);
    d->close();
    QApplication::processEvents();
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join("\n").toStdString();
}

} // namespace
