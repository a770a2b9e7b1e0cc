// The sure pair rules as a table: which billing and logistics records the
// matcher pairs, one to one on both sides, through the name normalisation.

#include "matching/SurePairMatcher.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

struct RuleCase {
    const char* name;
    NameKind kind;
    std::vector<SureRecord> billing, logistics;
    QStringList expected; // "billing code-logistics code"
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

SureRecord r(int code, const char* name, const char* type = "")
{
    return {code, QString::fromUtf8(name), QString::fromUtf8(type)};
}

const RuleCase kRules[] = {
    {"LetterCase", NameKind::Partner, {r(1, "Alfa Kft.")}, {r(11, "ALFA KFT.")}, {"1-11"}},
    {"Accents", NameKind::Partner, {r(1, "Árvíztűrő Bt.")}, {r(11, "Arvizturo bt.")}, {"1-11"}},
    {"LegalFormSpellings",
     NameKind::Partner,
     {r(1, "Béta Korlátolt Felelősségű Társaság"), r(2, "Gamma Zrt.")},
     {r(11, "Béta Kft."), r(12, "GAMMA ZRT")},
     {"1-11", "2-12"}},
    {"Punctuation", NameKind::Partner, {r(1, "Delta-Omega, Kft.")}, {r(11, "Delta Omega Kft")}, {"1-11"}},
    // A missing legal form does not equal a present one.
    {"MissingLegalForm", NameKind::Partner, {r(1, "Epszilon")}, {r(11, "Epszilon Kft.")}, {}},
    // Two billing records with one normalised name: neither is sure.
    {"TwoBillingOneName", NameKind::Partner, {r(1, "Zéta Kft."), r(2, "ZETA KFT")}, {r(11, "Zeta Kft")}, {}},
    {"TwoLogisticsOneName", NameKind::Partner, {r(1, "Éta Bt.")}, {r(11, "Eta Bt."), r(12, "ÉTA BT")}, {}},
    // The same record read twice is one record.
    {"RecordListedTwice", NameKind::Partner, {r(1, "Théta Kft."), r(1, "Théta Kft.")}, {r(11, "Theta Kft.")}, {"1-11"}},
    // One code under two different names is no sure record.
    {"OneCodeTwoNames",
     NameKind::Partner,
     {r(1, "Ióta Kft."), r(1, "Kappa Kft.")},
     {r(11, "Iota Kft."), r(12, "Kappa Kft.")},
     {}},
    {"NothingComparable", NameKind::Partner, {r(1, "..."), r(2, "Lambda")}, {r(11, " . "), r(12, "lambda")}, {"2-12"}},
    // Either side holds the same name with one word more: the equal name may be its copy that
    // lost the word, so the equal pair is not sure; a word less is no such doubt.
    {"LongerNameOnTheLogisticsSide",
     NameKind::Partner,
     {r(1, "Soproni Tetőfedő Kft.")},
     {r(11, "Soproni Tetőfedő Kft."), r(12, "Soproni Tetőfedő IV. Kft.")},
     {}},
    {"LongerNameOnTheBillingSide",
     NameKind::Partner,
     {r(1, "Hajnal Trade Alapítvány"), r(2, "Hajnal Group Trade Alapítvány")},
     {r(11, "Hajnal Trade Alapítvány")},
     {}},
    {"ShorterNameElsewhere",
     NameKind::Partner,
     {r(1, "Győri Plusz Villanyszerelő Zrt.")},
     {r(11, "Győri Plusz Villanyszerelő Zrt."), r(12, "Győri Villanyszerelő Zrt.")},
     {"1-11"}},
    {"ItemsLongerNameOfAnotherType",
     NameKind::Item,
     {r(1, "Csavar M6", "darab")},
     {r(11, "Csavar M6", "darab"), r(12, "Csavar M6 horganyzott", "doboz")},
     {"1-11"}},
    {"ItemsSameType", NameKind::Item, {r(1, "Csavar M6", "darab")}, {r(11, "CSAVAR M6", "Darab")}, {"1-11"}},
    {"ItemsDifferentTypes",
     NameKind::Item,
     {r(1, "Csavar M6", "darab"), r(2, "Anya M6", "")},
     {r(11, "Csavar M6", "doboz"), r(12, "Anya M6", "darab")},
     {}},
    {"ItemsEmptyTypes", NameKind::Item, {r(1, "Alátét", "")}, {r(11, "alatet", "")}, {"1-11"}},
};

class SurePairRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SurePairRules, PairsExactlyTheOneToOneMatches)
{
    const RuleCase& c = GetParam();
    QStringList got;
    for (const auto& [i, j] : SurePairMatcher::match(c.billing, c.logistics, c.kind))
        got << QStringLiteral("%1-%2").arg(c.billing[i].code).arg(c.logistics[j].code);
    EXPECT_EQ(got, c.expected) << got.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, SurePairRules, testing::ValuesIn(kRules),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

namespace {

// The sure pair rules worked out one record after another, as a reference for the matcher,
// which spreads the work over the cores.
std::vector<std::pair<size_t, size_t>> serialMatch(const std::vector<SureRecord>& billing,
                                                   const std::vector<SureRecord>& logistics, NameKind kind)
{
    struct Held {
        int code = 0;
        size_t index = 0;
        bool unique = true;
    };
    const auto heldOf = [kind](const std::vector<SureRecord>& records, std::vector<QString>& keys) {
        QHash<int, QString> keyOfCode;
        QSet<int> mixed;
        for (const SureRecord& r : records) {
            keys.push_back(SurePairMatcher::keyOf(r, kind));
            if (!keyOfCode.contains(r.code))
                keyOfCode.insert(r.code, keys.back());
            else if (keyOfCode.value(r.code) != keys.back())
                mixed.insert(r.code);
        }
        QHash<QString, Held> byKey;
        for (size_t i = 0; i < records.size(); ++i) {
            if (keys[i].isEmpty()) continue;
            const int code = records[i].code;
            if (!byKey.contains(keys[i]))
                byKey.insert(keys[i], Held{code, i, !mixed.contains(code)});
            else if (byKey[keys[i]].code != code || mixed.contains(code))
                byKey[keys[i]].unique = false;
        }
        return byKey;
    };
    std::vector<QString> keys3;
    std::vector<QString> keys4;
    const QHash<QString, Held> held3 = heldOf(billing, keys3);
    const QHash<QString, Held> held4 = heldOf(logistics, keys4);
    QSet<QString> shortened;
    for (const std::vector<QString>* keys : {&keys3, &keys4}) {
        for (const QString& key : *keys) {
            const qsizetype typeAt = key.indexOf(QChar(0x1f));
            const QString type = typeAt < 0 ? QString() : key.mid(typeAt);
            const QStringList words = key.left(typeAt < 0 ? key.size() : typeAt).split(u' ', Qt::SkipEmptyParts);
            if (words.size() < 2) continue;
            for (qsizetype w = 0; w < words.size(); ++w) {
                QStringList shorter = words;
                shorter.removeAt(w);
                shortened.insert(shorter.join(u' ') + type);
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < billing.size(); ++i) {
        if (keys3[i].isEmpty() || shortened.contains(keys3[i])) continue;
        const Held h3 = held3.value(keys3[i]);
        if (!h3.unique || h3.index != i || !held4.contains(keys3[i]) || !held4.value(keys3[i]).unique) continue;
        out.emplace_back(i, held4.value(keys3[i]).index);
    }
    return out;
}

// Many records, enough to be spread over every core: names met once and twice, on one side and
// on both, with a word more, codes repeated with the same name and with another, empty names.
std::vector<SureRecord> manyRecords(unsigned seed, int count, int codeBase)
{
    const QStringList first{"Alfa", "Béta", "Gamma", "Delta", "Kovács", "Szabó", "Tisza", "Duna", "Győri", "Pécsi"};
    const QStringList trade{"Építőipari", "Kereskedelmi", "Fuvarozó", "Nyomdaipari", "Takarító", "Pékség"};
    const QStringList form{"Kft.", "KFT", "Bt.", "bt", "Zrt.", "", "IV. Kft.", "és Társa Kft."};
    std::vector<SureRecord> out;
    unsigned state = seed;
    const auto next = [&state](int n) {
        state = state * 1103515245U + 12345U;
        return int((state >> 8) % unsigned(n));
    };
    for (int i = 0; i < count; ++i) {
        const int code = next(20) == 0 && i > 0 ? out[size_t(next(i))].code : codeBase + i;
        QString name = QStringLiteral("%1 %2 %3 %4")
                           .arg(first.at(next(int(first.size()))), QString::number(next(count / 3)),
                                trade.at(next(int(trade.size()))), form.at(next(int(form.size()))));
        if (next(50) == 0) name = QStringLiteral(" . ");
        out.push_back({code, name, next(2) ? QStringLiteral("darab") : QStringLiteral("db")});
    }
    return out;
}

TEST(SurePairsOnEveryCore, AreTheSerialRulesPairs)
{
    for (const NameKind kind : {NameKind::Partner, NameKind::Item}) {
        const std::vector<SureRecord> billing = manyRecords(7, 30000, 1);
        const std::vector<SureRecord> logistics = manyRecords(11, 30000, 100000);
        const auto parallel = SurePairMatcher::match(billing, logistics, kind);
        EXPECT_EQ(parallel, serialMatch(billing, logistics, kind));
        EXPECT_GT(parallel.size(), 100U);
        const std::vector<QString> keys = SurePairMatcher::keysOf(billing, kind);
        for (size_t i = 0; i < billing.size(); i += 97) EXPECT_EQ(keys[i], SurePairMatcher::keyOf(billing[i], kind));
    }
}

} // namespace
