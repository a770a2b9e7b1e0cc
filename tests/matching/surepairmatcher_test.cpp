// The sure pair rules as a table: which billing and logistics records the
// matcher pairs, one to one on both sides, through the name normalisation.

#include "matching/SurePairMatcher.h"

#include <gtest/gtest.h>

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
