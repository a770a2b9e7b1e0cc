#include "matching/NameNormalizer.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* rule;
    NameKind kind;
    // The texts are read up to their terminating zero, since no length is stored with them.
    const char16_t* input;
    const char16_t* folded;
    const char16_t* accented; // nullptr: not checked
};

// googletest shows this text for the parameter. The tests themselves are numbered by position, so
// a row added in the middle shifts the numbers after it.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.rule;
}

class Normalization : public ::testing::TestWithParam<Case> {};

TEST_P(Normalization, FoldsAsTheRuleSays)
{
    const Case& c = GetParam();
    const QString input = QString::fromUtf16(c.input);
    // Both functions apply the same replacements and differ in the accents: "Ábel Korlátolt
    // Felelősségű Társaság" gives "abel kft" here and "ábel kft" below.
    EXPECT_EQ(normalizeName(input, c.kind), QString::fromUtf16(c.folded)) << c.rule;
    // Tests the pointer and not the text, so the rows with an empty expected result are checked
    // too.
    if (c.accented) {
        EXPECT_EQ(normalizeNameKeepingAccents(input, c.kind), QString::fromUtf16(c.accented)) << c.rule;
    }
}

constexpr NameKind P = NameKind::Partner;
// The kind changes the result for the same words: "5 kg" becomes "5kg" in an item and stays "5 kg"
// in a partner's name.
constexpr NameKind I = NameKind::Item;

INSTANTIATE_TEST_SUITE_P(
    Rules, Normalization,
    ::testing::Values(
        // Case and accents, through Unicode folding: every Hungarian letter pair.
        Case{"upper Ő Ű", P, u"ŐRSÉGI ŰRHAJÓ", u"orsegi urhajo", u"őrségi űrhajó"},
        Case{"lower ő ű", P, u"őrségi űrhajó", u"orsegi urhajo", u"őrségi űrhajó"},
        Case{"all accented pairs", P, u"ÁÉÍÓÖŐÚÜŰ áéíóöőúüű", u"aeiooouuu aeiooouuu", u"áéíóöőúüű áéíóöőúüű"},
        Case{"decomposed input equals composed", P, u"O\u030Brs", u"ors", u"őrs"},
        Case{"circumflex and tilde typed for ő ű", P, u"Kőszegi Õrs Ûr", u"koszegi ors ur", nullptr},
        // Punctuation and spaces.
        Case{"runs of spaces and punctuation", P, u"  Kovács,   Béla - (Szeged)  ", u"kovacs bela szeged", nullptr},
        Case{"apostrophe inside a word", P, u"Joe's Pizza", u"joes pizza", nullptr}, Case{"empty", P, u"", u"", u""},
        Case{"only punctuation", P, u" .,-/ ", u"", u""},
        // Company forms.
        Case{"Kft.", P, u"Ábel Kft.", u"abel kft", u"ábel kft"}, Case{"KFT", P, u"ÁBEL KFT", u"abel kft", nullptr},
        Case{"kft. lower", P, u"ábel kft.", u"abel kft", nullptr},
        Case{"K.F.T.", P, u"Ábel K.F.T.", u"abel kft", nullptr},
        Case{"Korlátolt Felelősségű Társaság", P, u"Ábel Korlátolt Felelősségű Társaság", u"abel kft", u"ábel kft"},
        Case{"KORLATOLT FELELOSSEGU TARSASAG", P, u"ABEL KORLATOLT FELELOSSEGU TARSASAG", u"abel kft", nullptr},
        Case{"Bt. and Betéti Társaság", P, u"Kiss Bt. Betéti Társaság", u"kiss bt bt", nullptr},
        Case{"Zrt. spelled out", P, u"Mátra Zártkörűen Működő Részvénytársaság", u"matra zrt", nullptr},
        Case{"Zrt", P, u"Mátra ZRT.", u"matra zrt", nullptr},
        Case{"Nyrt. spelled out", P, u"Pannon Nyilvánosan Működő Részvénytársaság", u"pannon nyrt", nullptr},
        Case{"Nyrt", P, u"Pannon Nyrt", u"pannon nyrt", nullptr},
        Case{"Kkt. spelled out", P, u"Tóth Közkereseti Társaság", u"toth kkt", nullptr},
        Case{"Rt. and Részvénytársaság", P, u"Duna Rt. / Duna Részvénytársaság", u"duna rt duna rt", nullptr},
        Case{"Kht. spelled out", P, u"Városi Közhasznú Társaság", u"varosi kht", nullptr},
        Case{"Nonprofit", P, u"Sport NONPROFIT Kft.", u"sport nonprofit kft", nullptr},
        // The sole trader's form, however written.
        Case{"e.v.", P, u"Kiss Anna e.v.", u"kiss anna ev", u"kiss anna ev"},
        Case{"EV", P, u"KISS ANNA EV", u"kiss anna ev", nullptr},
        Case{"egyéni vállalkozó", P, u"Kiss Anna egyéni vállalkozó", u"kiss anna ev", u"kiss anna ev"},
        // "and partner".
        Case{"és Társa", P, u"Ábel és Társa Kft.", u"abel estsa kft", u"ábel estsa kft"},
        Case{"ES TARSA", P, u"ABEL ES TARSA KFT", u"abel estsa kft", nullptr},
        Case{"és Tsa.", P, u"Ábel és Tsa. Bt.", u"abel estsa bt", nullptr},
        Case{"& Tsa.", P, u"Ábel & Tsa Bt", u"abel estsa bt", nullptr},
        Case{"& alone reads és", P, u"Szabó & Kovács", u"szabo es kovacs", nullptr},
        // The family endings are one word each, "és" or "&" alike; "Fia" and "Fiai" stay two.
        Case{"és Fiai", P, u"Kovács és Fiai Kft.", u"kovacs esfiai kft", nullptr},
        Case{"& Fia", P, u"Szabó & Fia", u"szabo esfia", nullptr},
        Case{"ÉS LÁNYA", P, u"NAGY ÉS LÁNYA BT", u"nagy eslanya bt", nullptr},
        Case{"és Lányai", P, u"Nagy és Lányai Bt.", u"nagy eslanyai bt", nullptr},
        Case{"Testv. spelled out", P, u"Kiss Testv. Kft.", u"kiss testverek kft", nullptr},
        // Abbreviations with a dot.
        Case{"Épitőip. with a typo", P, u"Kovács Épitőip. Kft", u"kovacs epitoipari kft", nullptr},
        Case{"Ker. and Szolg.", P, u"Tisza Ker. és Szolg. Bt.", u"tisza kereskedelmi es szolgaltato bt", nullptr},
        Case{"no dot, no expansion", P, u"Ker Szolg", u"ker szolg", nullptr},
        Case{"item abbreviation horg.", I, u"Alátét horg. M10 Tisza", u"alatet horganyzott m10 tisza", nullptr},
        // Numbers and units of items.
        Case{"5kg glued", I, u"Cement 5kg", u"cement 5kg", nullptr},
        Case{"5 kg apart", I, u"Cement 5 kg", u"cement 5kg", nullptr},
        Case{"5 KG upper", I, u"CEMENT 5 KG", u"cement 5kg", nullptr},
        Case{"darab and db", I, u"Csavar 10 darab / 10db", u"csavar 10db 10db", nullptr},
        Case{"liter and l, decimal comma", I, u"Olaj 0,5 liter = 0.5l", u"olaj 0.5l 0.5l", nullptr},
        Case{"méter and m", I, u"Kábel 25 méter, 25m", u"kabel 25m 25m", nullptr},
        Case{"csom. and csomag", I, u"Szeg 2 csom. / 2 csomag", u"szeg 2csom 2csom", nullptr},
        Case{"unit word alone", I, u"Szög darab", u"szog db", nullptr},
        Case{"M10 is a size, not metres", I, u"Csavar M10", u"csavar m10", nullptr},
        Case{"partner names keep numbers and units apart", P, u"Kft 5 kg", u"kft 5 kg", nullptr}));

TEST(Normalization, ItemTypeFollowsTheItemRules)
{
    // The number takes its unit, the hyphen splits off "os", and the dot after "csom" is dropped.
    EXPECT_EQ(normalizeItemType(QStringLiteral("5 KG-os csom.")), QStringLiteral("5kg os csom"));
    // A unit word is shortened even without a number before it.
    EXPECT_EQ(normalizeItemType(QStringLiteral("Darab")), QStringLiteral("db"));
}

TEST(Normalization, VariantsOfOneFirmFoldToOneName)
{
    // The last spelling combines double spaces, a comma, capitals and the ending of "Társai",
    // which has to fold like "Társa".
    const QStringList variants{
        QStringLiteral("Ábel és Társa Kft."), QStringLiteral("ABEL ES TARSA KFT"), QStringLiteral("ábel & tsa. kft"),
        QStringLiteral("Ábel és Tsa. Korlátolt Felelősségű Társaság"), QStringLiteral("Ábel  és  Társai, KFT.")};
    // Each spelling is compared with a fixed result and not with the others, which could agree on
    // a wrong form.
    for (const QString& v : variants)
        EXPECT_EQ(normalizeName(v, NameKind::Partner), QStringLiteral("abel estsa kft")) << v.toStdString();
}

// Where each normalised word stands in the text: a phrase or a number with its unit spans all
// of its words, an abbreviation the word as written without its dot.
TEST(Normalization, WordsKnowWhereTheyStand)
{
    struct Case {
        NameKind kind;
        const char16_t* text;
        QStringList words; // the text each span covers
    };
    const Case cases[] = {
        {P, u"Boros és Társa Kft.", {"Boros", "és Társa", "Kft"}},
        {P, u"  Vörös-Dezső, E.V.", {"Vörös", "Dezső", "E.V"}},
        {P, u"Kovács Épitőip. & Fiai", {"Kovács", "Épitőip", "& Fiai"}},
        {P, u"Joe's Korlátolt Felelősségű Társaság", {"Joe's", "Korlátolt Felelősségű Társaság"}},
        {I, u"Cement 5 kg, 2,5kg", {"Cement", "5 kg", "2,5kg"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::vector<TextSpan> spans = NameNormalizer::spans(text, c.kind);
        ASSERT_EQ(spans.size(), std::size_t(NameNormalizer::normalize(text, c.kind).folded.size()))
            << text.toStdString();
        QStringList covered;
        for (const TextSpan& s : spans) covered << text.mid(s.start, s.length);
        EXPECT_EQ(covered, c.words) << text.toStdString();
    }
}

} // namespace
