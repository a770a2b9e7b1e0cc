/*
 * Builds an evaluation set of Hungarian trade articles, each with a way to write it as a shop
 * might. make() draws families from oneFamily() until it has enough distinct products, shuffles
 * them, and passes each one's text() to the set with a callback to variant(). A family is a group
 * of siblings alike in brand and type that differ in a few details such as pack, size, colour or
 * rating, and mostly in the code. Articles stay lists of typed pieces until the end, because
 * variant() decides by the kind of a piece what it may change. The random draws go through the
 * shared source s_, so adding, removing or reordering one shifts what the later draws give.
 */
#include "ArticleSetGenerator.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// Every word of heads with and without each adjective ("akkus fúrócsavarozó", "fúrócsavarozó").
QStringList withAdjectives(const QStringList& adjectives, const QStringList& heads)
{
    QStringList out;
    // The result holds heads times adjectives entries: four adjectives and six heads give 24
    // wordings. An empty adjective yields the bare head without a leading space.
    for (const QString& h : heads) {
        for (const QString& a : adjectives) out << (a.isEmpty() ? h : a + u' ' + h);
    }
    return out;
}

// A wording with its alternatives. The builders copy both into a Piece: the name goes into the
// article's own text, and the others wait there for variant() to swap in.
struct Named {
    QString name;
    // OtherType picks from this list without testing it for a type that has text, so such a type
    // needs at least one alternative. OtherColour tests for an empty list first.
    QStringList others;
};

// The colours of switches, sealants, grouts and flush plates, with the ways a shop writes them.
const QList<Named>& colours()
{
    // The position in this list is the colour number used by wiringDevices(). It goes into some
    // codes as a digit and indexes three tables of colour codes there, so a colour added, removed
    // or moved here needs the same change in those tables.
    static const QList<Named> list = {
        {"fehér", {"feh.", "FEH", "white", "hófehér"}},    {"bézs", {"elefántcsont", "ivory", "bézs színű"}},
        {"antracit", {"antr.", "grafit", "sötétszürke"}},  {"alumínium", {"alu", "ALU", "alu színű"}},
        {"krém", {"krémszín", "krémfehér", "krém színű"}}, {"fekete", {"fek.", "black", "matt fekete"}},
    };
    return list;
}

} // namespace

// Fills a pattern: each 9 becomes a random digit, each A a random letter, and other characters
// stay. "115.999." may give "115.407.". A fixed 9 or A cannot be written in a pattern, which is
// why callers join such parts from outside, as in "9290" + code("999999").
QString ArticleSetGenerator::code(const QString& pattern)
{
    // The letters I, O, Q and Y are left out, so a generated letter is one of 22.
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXZ");
    QString out;
    for (const QChar c : pattern) {
        if (c == u'9')
            out += QChar(u'0' + s_.below(10));
        else if (c == u'A')
            out += letters.at(s_.below(static_cast<int>(letters.size())));
        else
            out += c;
    }
    return out;
}

// Chooses which of n possible siblings a family gets: distinct indices from 0 to n - 1 in random
// order, at most most of them. Callers use the indices directly in their tables, so n must not
// exceed the length of the table.
std::vector<int> ArticleSetGenerator::members(int n, int most)
{
    std::vector<int> all(static_cast<std::size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), s_.random());
    const int top = std::min(n, most);
    // With two or fewer available, all are taken. Otherwise the count runs from 2 to top, so a
    // family has siblings to be confused with: n = 6 and most = 4 give top = 4, below(3) gives 0
    // to 2, and k is 2, 3 or 4.
    const int k = top <= 2 ? top : 2 + s_.below(top - 1);
    all.resize(static_cast<std::size_t>(k));
    return all;
}

// Draws one tool and one brand, then lets the brand's case build the model and the number in that
// maker's style. The siblings are the same machine in different packs. Four of the brands go
// through kits(), which gives a model and a separate order number; the other two put the pack
// letters into the code itself and have no Model piece.
ArticleSetGenerator::Family ArticleSetGenerator::powerTools()
{
    struct Tool {
        QString head;
        QStringList others;
        QStringList prefixes; // Bosch, Makita, DeWalt, Milwaukee, Metabo, Einhell
    };
    static const QList<Tool> tools = {
        {"fúró-csavarozó",
         {"fúrócsavarozó", "fúró-csavarbehajtó", "fúró/csavarozó", "csavarbehajtó-fúró", "fúrógép-csavarozó"},
         {"GSR", "DDF", "DCD7", "FDD", "BS", "TE-CD"}},
        {"ütvefúró-csavarozó",
         {"ütvefúrócsavarozó", "ütvefúró-csavarbehajtó", "ütvefúró csavarozó", "ütőfúró-csavarozó", "ütvefúró"},
         {"GSB", "DHP", "DCD9", "FPD", "SB", "TE-CD"}},
        {"sarokcsiszoló",
         {"sarokköszörű", "flex", "sarokcsiszológép", "szögcsiszoló"},
         {"GWS", "DGA", "DCG", "CAG", "W", "TE-AG"}},
        {"körfűrész", {"kézi körfűrész", "körfűrészgép", "körfürész"}, {"GKS", "DHS", "DCS5", "CCS", "KS", "TE-CS"}},
        {"szúrófűrész", {"dekopírfűrész", "szúrófűrészgép", "dekopír"}, {"GST", "DJV", "DCS3", "FJS", "STA", "TE-JS"}},
        {"fúrókalapács",
         {"fúró-vésőkalapács", "SDS-plus fúrókalapács", "vésőkalapács", "fúrókalapács SDS+"},
         {"GBH", "DHR", "DCH", "FHX", "KHA", "TE-HD"}},
        {"ütvecsavarozó",
         {"ütvecsavarbehajtó", "ütve-csavarozó", "ütőcsavarozó", "ütvecsavarhúzó"},
         {"GDR", "DTD", "DCF", "FID", "SSD", "TE-CI"}},
    };
    // What tells one sibling from the next. The suffix is joined to the model or, for brands
    // without a separate model, to the code. Empty amounts and words are skipped by text(). Where
    // the suffixes are empty, amount and word together must differ between packs, or make() drops
    // the second one as a product it has already seen.
    struct Pack {
        QString suffix;
        QString amount;
        QString word;
    };
    const Tool& tool = s_.pick(tools);
    // The listed wording is among its own alternatives too, since the head and "akkus" are both
    // passed in. OtherType may therefore pick the same words and leave the type as it was.
    const Piece type{Piece::Type, "akkus " + tool.head,
                     withAdjectives({"akkus", "akkumulátoros", "akku", ""}, QStringList{tool.head} + tool.others)};
    // This number both indexes the tool's prefixes and selects the case below. The six prefixes of
    // a tool must stay in the order of the cases, and a new brand needs a prefix in each tool, a
    // case and a higher limit here.
    const int brand = s_.below(6);
    const QString prefix = tool.prefixes.at(brand);
    Family family;
    QSet<QString> suffixes;
    // A suffix of the part number that no other member of the family has.
    const auto freshSuffix = [&](const QString& pattern) {
        QString s;
        // Draws again until the suffix is new in this family. This ends because the pattern allows
        // more values than a family has members: the shortest, "9", has ten values for at most
        // three members. A tighter pattern or a larger family must keep that margin.
        do {
            s = code(pattern);
        } while (suffixes.contains(s));
        suffixes.insert(s);
        return s;
    };
    // The members of a family sold as kits: the model (and the pack's suffix) with the pack's battery
    // and box, each with an order number of its own, codeBase and a fresh suffix.
    const auto kits = [&](const QString& maker, const QString& model, const QList<Pack>& packs, int most,
                          const QString& codeBase, const QString& suffixPattern, const QString& colour) {
        // The pack's place in the list does not enter the order number, which is codeBase and a
        // random suffix. The colour is kept outside the pieces as the article's extra, so it is
        // missing from the listed text and can turn up only in a variant, through Added.
        for (const int m : members(static_cast<int>(packs.size()), most)) {
            const Pack& p = packs.at(m);
            family.push_back({{{Piece::Brand, maker},
                               {Piece::Model, model + p.suffix},
                               type,
                               {Piece::Amount, p.amount},
                               {Piece::Word, p.word},
                               {Piece::Code, codeBase + freshSuffix(suffixPattern)}},
                              colour});
        }
    };
    switch (brand) {
    case 0: { // Bosch: model by voltage, ten-digit order number by pack
        static const QList<Pack> packs = {{"", "", ""},
                                          {"", "2 x 2,0 Ah", "L-BOXX"},
                                          {"", "2 x 4,0 Ah", "L-BOXX"},
                                          {"", "2 x 5,0 Ah", "koffer"},
                                          {"", "1 x 4,0 Ah", "töltő"},
                                          {"", "", "L-BOXX"}};
        // Prefix, voltage and a size figure make the model: GSR, 18 and 55 give "GSR 18V-55". The
        // packs of this brand have no suffix, so the siblings share the whole model and differ in
        // battery, box and order number.
        const QString model = QStringLiteral("%1 %2V-%3")
                                  .arg(prefix)
                                  .arg(s_.chance(40) ? 12 : 18)
                                  .arg(s_.pick(QList<int>{15, 20, 28, 35, 45, 50, 55, 60, 63, 90, 110, 125, 150}));
        // Four fixed digits, three drawn characters and a suffix of three make ten: "0601", "9H5"
        // and "107" give "06019H5107". The suffix pattern "199" keeps its 1, so a hundred suffixes
        // are possible.
        const QString base = "0601" + code(s_.chance(30) ? "9A9" : "999");
        kits("Bosch", model, packs, 4, base, "199", "kék");
        break;
    }
    case 1: { // Makita: the model is the code, its letters after the number say the pack
        static const QList<Pack> packs = {{"Z", "", ""},
                                          {"ZJ", "", "MAKPAC"},
                                          {"RFJ", "2x3,0Ah", "MAKPAC"},
                                          {"RTJ", "2x5,0Ah", "MAKPAC"},
                                          {"RMJ", "2x4,0Ah", "MAKPAC"},
                                          {"SFE", "2x3,0Ah", "koffer"}};
        // The number runs from 100 to 499. With the pack letters it becomes the whole code: DDF,
        // 453 and RTJ give "DDF453RTJ". Siblings share the front and differ in the letters, which
        // codeShortened() may cut off.
        const QString model = prefix + QString::number(100 + s_.below(400));
        for (const int m : members(static_cast<int>(packs.size()), 5)) {
            const Pack& p = packs.at(m);
            family.push_back({{{Piece::Brand, "Makita"},
                               {Piece::Code, model + p.suffix},
                               type,
                               {Piece::Word, "18V"},
                               {Piece::Amount, p.amount},
                               {Piece::Word, p.word}},
                              "türkiz"});
        }
        break;
    }
    case 2: { // DeWalt: model, pack letters and a country suffix
        static const QList<Pack> packs = {{"N", "", ""},
                                          {"NT", "", "TSTAK"},
                                          {"D2", "2 x 2,0 Ah", "TSTAK"},
                                          {"M2", "2 x 4,0 Ah", "TSTAK"},
                                          {"P2", "2 x 5,0 Ah", "TSTAK"}};
        // Prefixes of three characters get three digits and those of four get two, so the model is
        // six characters either way: "DCF" and "887", or "DCD7" and "91". With pack and country
        // the latter becomes "DCD791D2-QW".
        const QString model = prefix + code(prefix.size() == 3 ? "999" : "99");
        const QString country = s_.chance(50) ? "-QW" : "-XJ";
        for (const int m : members(static_cast<int>(packs.size()), 4)) {
            const Pack& p = packs.at(m);
            family.push_back({{{Piece::Brand, "DeWalt"},
                               {Piece::Code, model + p.suffix + country},
                               type,
                               {Piece::Word, "18V"},
                               {Piece::Amount, p.amount},
                               {Piece::Word, p.word}},
                              "sárga"});
        }
        break;
    }
    case 3: { // Milwaukee: platform, model and kit in the name, a ten-digit order number
        static const QList<Pack> packs = {{"-0X", "", "HD Box"},
                                          {"-0", "", ""},
                                          {"-502X", "2 x 5,0 Ah", "HD Box"},
                                          {"-402C", "2 x 4,0 Ah", "koffer"},
                                          {"-202C", "2 x 2,0 Ah", "koffer"}};
        // The kit suffix is added to this model, so the name already tells the siblings apart:
        // "M18 FPD2" and "-502X" give "M18 FPD2-502X". The order number is "4933" with six random
        // digits and says nothing about the kit.
        const QString model = (s_.chance(30) ? "M12 " : "M18 ") + prefix + (s_.chance(50) ? "2" : "");
        kits("Milwaukee", model, packs, 4, "4933", "999999", "piros");
        break;
    }
    case 4: { // Metabo: model letters, a nine-digit order number whose last three say the pack
        static const QList<Pack> packs = {{"", "", ""},
                                          {"", "", "metaBOX"},
                                          {"", "2 x 2,0 Ah", "metaBOX"},
                                          {"", "2 x 4,0 Ah", "metaBOX"},
                                          {"", "1 x 2,0 Ah", "karton"}};
        QString model = prefix + " 18 " + s_.pick(QStringList{"L", "LT", "LTX", "LT BL", "LTX BL"});
        if (s_.chance(40)) model += u' ' + s_.pick(QStringList{"57", "66", "100", "125", "200", "300"});
        // A 6 and five random digits, shared by the family. The three digits that kits() adds
        // differ for each sibling and complete the nine.
        const QString base = code("699999");
        kits("Metabo", model, packs, 4, base, "999", "zöld");
        break;
    }
    default: { // Einhell: model with voltage and size, a seven-digit code whose last digit says the kit
        static const QList<Pack> packs = {
            {"", "", "Solo"}, {"", "1 x 2,5 Ah", "Kit"}, {"", "2 x 2,5 Ah", "Kit"}, {"", "1 x 4,0 Ah", "Kit"}};
        QString model = prefix + " 18/" + s_.pick(QStringList{"40", "45", "48", "115", "125", "165", "190"}) + " Li";
        if (s_.chance(40)) model += s_.pick(QStringList{" BL", "-i", " BL-i"});
        // The digits 4 and 5 and four random ones. With the single digit that kits() adds the code
        // has seven digits, and the siblings differ in the last one alone.
        const QString base = code("459999");
        kits("Einhell", model, packs, 3, base, "9", "piros");
        break;
    }
    }
    return family;
}

// Fixes a series and a device, then varies either the colour or, for frames, perhaps the number of
// places. Colour and size are passed as indices, from which add() takes the words and partNumber()
// the code, so the text and the code of an article agree.
ArticleSetGenerator::Family ArticleSetGenerator::wiringDevices()
{
    static const QList<Named> devices = {
        {"egypólusú kapcsoló", {"kapcsoló egypólusú", "1-pólusú kapcsoló", "egysarkú kapcsoló", "kapcsoló"}},
        {"csillárkapcsoló", {"csillár kapcsoló", "kettes kapcsoló", "csillárkapcs."}},
        {"váltókapcsoló", {"alternatív kapcsoló", "váltó kapcsoló", "hotelkapcsoló"}},
        {"keresztkapcsoló", {"kereszt kapcsoló", "keresztváltó kapcsoló"}},
        {"földelt dugalj", {"földelt konnektor", "dugaszolóaljzat földelt", "csatlakozóaljzat", "konnektor"}},
        {"kettős földelt dugalj", {"dupla konnektor", "2-es dugalj", "kettes dugalj"}},
        {"redőnykapcsoló", {"redőnyvezérlő kapcsoló", "redőny kapcsoló", "rolókapcsoló"}},
        {"nyomókapcsoló", {"nyomógomb", "csengő nyomó", "nyomó"}},
        {"USB töltőaljzat", {"USB aljzat", "USB töltő", "USB csatlakozó"}},
    };
    static const QStringList frameSizes = {"1-es", "2-es", "3-as", "4-es", "5-ös"};
    struct Series {
        QString brand;
        QString name;
    };
    // The position of a series selects its numbering scheme in partNumber(). The last entry is
    // served by the default case, so a series appended here would get that scheme unless it has a
    // case of its own.
    static const QList<Series> series = {{"Legrand", "Niloé"},    {"Legrand", "Valena Life"},    {"Legrand", "Céliane"},
                                         {"Schneider", "Asfora"}, {"Schneider", "Sedna Design"}, {"ABB", "Zena"}};
    static const QStringList schneiderColour = {"121", "123", "162", "160", "124", "166"};
    static const QStringList sednaColour = {"111", "112", "114", "113", "115", "116"};
    static const QStringList abbColour = {"BL", "CR", "AN", "AL", "KR", "NS"};
    const int si = s_.below(static_cast<int>(series.size()));
    const Series& ser = series.at(si);
    const bool frames = s_.chance(30);
    // Frames have a device name of their own instead of one from the list. The same flag later
    // switches the code scheme and adds the size piece.
    const Named device = frames ? Named{"keret", {"burkolókeret", "takarókeret", "keretlap"}} : s_.pick(devices);
    // The colour (0..5) and the size (0..4) give each member its code.
    const QString p2 = code("99");
    // Like p2, drawn once for the family and outside the lambda. Siblings therefore share the
    // product digits, and their codes differ just where the colour or the frame size stands.
    const QString p3 = code("999");
    // Works out a member's code from its series, colour and, for frames, size. In series 0, colour
    // 2 as a frame of size index 1 gives "66", "2", "9", "2", "1", so "662921"; as a device with
    // p2 = "34" it gives "662034". For devices n is empty and the size has no effect.
    const auto partNumber = [&](int colour, int size) -> QString {
        const QString c = QString::number(colour);
        const QString n = frames ? QString::number(size + 1) : QString();
        switch (si) {
        case 0: return "66" + c + (frames ? "9" + n + "1" : "0" + p2);
        case 1: return "75" + c + (frames ? "10" + n : "0" + p2);
        case 2: return "06" + c + (frames ? "80" + n : p3);
        case 3: return "EPH" + (frames ? "580" + n : p3 + "0") + schneiderColour.at(colour);
        case 4: return "SDD" + sednaColour.at(colour) + (frames ? "80" + n : p3);
        default: return "N22" + (frames ? "7" + n : p2) + u' ' + abbColour.at(colour);
        }
    };
    Family family;
    const auto add = [&](int colour, int size) {
        const Named& col = colours().at(colour);
        const Piece type{Piece::Type, device.name, device.others};
        const Piece colourPiece{Piece::Colour, col.name, col.others};
        const Piece number{Piece::Code, partNumber(colour, size)};
        const Piece brand{Piece::Brand, ser.brand};
        const Piece model{Piece::Model, ser.name};
        // Empty for devices, so text() leaves it out and the changes in variant() that work on
        // amounts pass over it.
        const Piece frame{Piece::Amount, frames ? frameSizes.at(size) : QString()};
        // One brand has its number before the type and the others at the end, so the place of the
        // code in the text varies across the set.
        if (ser.brand == "Legrand")
            family.push_back({{brand, model, number, type, frame, colourPiece}, {}});
        else
            family.push_back({{brand, model, type, frame, colourPiece, number}, {}});
    };
    // Frames mostly vary in size under one colour. Devices, and the remaining frames, vary in
    // colour. In that branch the size is drawn from the first three frame sizes and matters only
    // if the article is a frame.
    if (frames && s_.chance(60)) {
        const int colour = s_.below(static_cast<int>(colours().size()));
        for (const int size : members(static_cast<int>(frameSizes.size()), 4)) add(colour, size);
    } else {
        const int size = s_.below(3);
        for (const int colour : members(static_cast<int>(colours().size()), 4)) add(colour, size);
    }
    return family;
}

// A quarter of the families are residual current devices and the rest are circuit breakers. Both
// hold a base article fixed and vary a single property, so siblings are one rating, sensitivity or
// pole count apart, and most of the codes are computed from these properties.
ArticleSetGenerator::Family ArticleSetGenerator::breakers()
{
    static const QStringList kismegszakito = {"kismegszakító",        "kisautomata",    "MCB",
                                              "vezetékvédő kapcsoló", "kis megszakító", "biztosító automata"};
    static const QStringList fiRele = {"FI relé", "FI-relé", "életvédelmi relé", "hibaáram-védőkapcsoló",
                                       "áramvédő kapcsoló"};
    static const QList<int> currents = {6, 10, 13, 16, 20, 25, 32, 40, 50, 63};
    Family family;
    if (s_.chance(25)) { // residual current devices: poles, current, sensitivity
        static const QList<int> fiCurrents = {25, 40, 63};
        static const QStringList sensitivities = {"30mA", "100mA", "300mA"};
        const bool hager = s_.chance(50);
        int poles = s_.chance(60) ? 2 : 4;
        int current = s_.below(3);
        int sensitivity = 0;
        // Selects the property that varies: 0 the current, 1 the sensitivity, 2 the poles. The
        // others keep the values drawn above, and the sensitivity is 30mA unless it is the one
        // that varies. There are two choices of poles and three of the others, hence the limit
        // passed to members().
        const int varies = s_.below(3);
        for (const int m : members(varies == 2 ? 2 : 3, 3)) {
            if (varies == 0) current = m;
            if (varies == 1) sensitivity = m;
            if (varies == 2) poles = m == 0 ? 2 : 4;
            const QString amps = QString::number(fiCurrents.at(current));
            // Both schemes spell out the properties. Sensitivity index 1, two poles and 40 A give
            // "CDB240D" in the first. Index 2, four poles and 63 A give "A9R51463" in the second,
            // where the digit after R is 1 + 2 * 2 = 5.
            const QString number =
                hager ? "CD" + QString(QChar(u'A' + sensitivity)) + QString::number(poles) + amps + "D"
                      : "A9R" + QString::number(1 + sensitivity * 2) + "1" + QString::number(poles) + amps;
            family.push_back({{{Piece::Brand, hager ? "Hager" : "Schneider"},
                               {Piece::Model, hager ? "" : "Acti9 iID"},
                               {Piece::Type, "áram-védőkapcsoló", fiRele},
                               {Piece::Word, QString::number(poles) + "P"},
                               {Piece::Amount, amps + "A"},
                               {Piece::Amount, sensitivities.at(sensitivity)},
                               {Piece::Code, number}},
                              {}});
        }
        return family;
    }
    const int maker = s_.below(6);
    // C is listed twice, so it comes up twice as often as B or D.
    const QString characteristic = s_.pick(QStringList{"B", "C", "C", "D"});
    // One pole in most families, otherwise one to four. When the poles vary, the loop below
    // overwrites this value; when the current varies, it holds for the whole family.
    int poles = 1 + (s_.chance(60) ? 0 : s_.below(4));
    int current = s_.below(static_cast<int>(currents.size()));
    const bool byCurrent = s_.chance(70);
    // The first four digits for one brand, as dx is for another. The last two are drawn for each
    // member and are unrelated to its rating, so two siblings can get the same number; make() then
    // keeps the first.
    const QString series = code("2899");
    const QString dx = code("4079");
    for (const int m : members(byCurrent ? static_cast<int>(currents.size()) : 4, 5)) {
        if (byCurrent)
            current = m;
        else
            poles = m + 1;
        // The current is padded to two digits for the codes but not for the written rating: index
        // 0 gives "06" in the code and "C6" in the text. The padding keeps the codes of one series
        // equally long.
        const QString amps = QString::number(currents.at(current)).rightJustified(2, u'0');
        const QString rating = characteristic + QString::number(currents.at(current));
        const QString pole = QString::number(poles) + "P";
        const Piece type{Piece::Type, "kismegszakító", kismegszakito};
        switch (maker) {
        case 0: { // Acti9: the price list writes no type word
            // The characteristic becomes one digit in the code. C, one pole and 16 A give "A9F7",
            // "9", "1", "16", so "A9F79116". The type text is empty here but carries alternatives,
            // which OtherType in variant() can use to fill it in.
            const QString c = characteristic == "B" ? "8" : characteristic == "C" ? "9" : "5";
            family.push_back({{{Piece::Brand, "Schneider"},
                               {Piece::Model, "Acti9 iC60N"},
                               {Piece::Type, "", kismegszakito},
                               {Piece::Word, pole},
                               {Piece::Amount, rating},
                               {Piece::Code, "A9F7" + c + QString::number(poles) + amps}},
                              {}});
            break;
        }
        case 1: {
            const QString c = characteristic == "B" ? "34" : characteristic == "C" ? "56" : "77";
            family.push_back({{{Piece::Brand, "Schneider"},
                               {Piece::Model, "Easy9"},
                               type,
                               {Piece::Amount, rating},
                               {Piece::Word, pole},
                               {Piece::Word, "4,5kA"},
                               {Piece::Code, "EZ9F" + c + QString::number(poles) + amps}},
                              {}});
            break;
        }
        case 2: {
            const QString c = characteristic == "B" ? "MBN" : characteristic == "C" ? "MCN" : "MDN";
            family.push_back({{{Piece::Brand, "Hager"},
                               {Piece::Code, c + QString::number(poles) + amps},
                               type,
                               {Piece::Amount, rating},
                               {Piece::Word, pole},
                               {Piece::Word, "6kA"}},
                              {}});
            break;
        }
        case 3: {
            // The digit for the characteristic stands last, after the padded current: C, one pole
            // and 16 A give "2CDS251001R0164".
            const QString c = characteristic == "B" ? "5" : characteristic == "C" ? "4" : "1";
            family.push_back({{{Piece::Brand, "ABB"},
                               {Piece::Model, "S20" + QString::number(poles)},
                               type,
                               {Piece::Amount, rating},
                               {Piece::Code, "2CDS25" + QString::number(poles) + "001R0" + amps + c}},
                              {}});
            break;
        }
        case 4: // Eaton: the rating in the model, a code of its own for each
            // The model already holds the rating and the poles, as in "PL6-C16/1". There is no
            // Amount, Word or Colour piece, so Dropped finds nothing to clear in such an article.
            family.push_back({{{Piece::Brand, "Eaton"},
                               {Piece::Model, "PL6-" + rating + "/" + QString::number(poles)},
                               type,
                               {Piece::Code, series + code("99")}},
                              {}});
            break;
        default:
            family.push_back({{{Piece::Brand, "Legrand"},
                               {Piece::Model, "DX3"},
                               type,
                               {Piece::Word, pole},
                               {Piece::Amount, rating},
                               {Piece::Word, "6kA"},
                               {Piece::Code, dx + code("99")}},
                              {}});
            break;
        }
    }
    return family;
}

// Picks one of four product groups, and each varies a size, a length or a pack. In the first two
// the code is random digits drawn anew for each member. In the last two it is built from the
// varied property, so neighbouring siblings have similar codes.
ArticleSetGenerator::Family ArticleSetGenerator::fixings()
{
    Family family;
    switch (s_.below(4)) {
    case 0: { // Hilti injection mortars in cartridges of three sizes
        const QString model = s_.pick(
            QStringList{"HIT-RE 500 V4", "HIT-RE 500 V3", "HIT-RE 100", "HIT-HY 200-R V3", "HIT-HY 170", "HIT-CT 1"});
        static const QStringList sizes = {"330 ml", "500 ml", "1400 ml"};
        for (const int m : members(static_cast<int>(sizes.size()), 3)) {
            family.push_back(
                {{{Piece::Brand, "Hilti"},
                  {Piece::Model, model},
                  {Piece::Type,
                   "ragasztóhabarcs",
                   {"injektáló habarcs", "vegyi dübel", "vegyes dübel", "kémiai dübel", "ragasztó habarcs"}},
                  {Piece::Amount, sizes.at(m)},
                  {Piece::Code, code("2999999")}},
                 {}});
        }
        break;
    }
    case 1: { // Hilti anchors by diameter and length
        const bool screw = s_.chance(50);
        static const QStringList bolts = {"M8x75", "M10x90", "M10x110", "M12x115", "M12x145", "M16x145"};
        static const QStringList screws = {"8x65", "8x80", "10x80", "10x100", "12x100", "14x120"};
        const QStringList& sizes = screw ? screws : bolts;
        const QString pack = s_.pick(QStringList{"10 db", "20 db", "25 db", "50 db"});
        for (const int m : members(static_cast<int>(sizes.size()), 5)) {
            family.push_back(
                {{{Piece::Brand, "Hilti"},
                  {Piece::Model, screw ? "HUS4-H" : "HST3"},
                  screw ? Piece{Piece::Type, "betoncsavar", {"beton csavar", "csavaros horgony", "betoncsavar horgony"}}
                        : Piece{Piece::Type, "csapos horgony", {"expanziós horgony", "feszítőcsavar", "betondübel"}},
                  {Piece::Amount, sizes.at(m)},
                  {Piece::Amount, pack},
                  {Piece::Code, code("2999999")}},
                 {}});
        }
        break;
    }
    case 2: { // Fischer plugs: series number and a code per size and pack
        const QString model = s_.pick(QStringList{"DuoPower", "DuoTec", "SX Plus", "UX Green", "DuoXpand", "SX"});
        static const QStringList sizes = {"5x25", "6x30", "6x50", "8x40", "8x65", "10x50", "10x80", "12x60", "14x70"};
        static const QStringList packs = {"25 db", "50 db", "100 db", "200 db"};
        const QString prefix = code("5999");
        // Either the size varies under one pack or the pack varies under one size. The code is the
        // prefix and the size's place in two digits: prefix 5352 and "8x40", index 3, give
        // "535204". When packs vary, the pack index is added, "5352042" for index 2; without it
        // the siblings would share a code and make() would keep just one.
        const bool bySize = s_.chance(70);
        const int size = s_.below(static_cast<int>(sizes.size()));
        const int pack = s_.below(static_cast<int>(packs.size()));
        for (const int m : members(bySize ? static_cast<int>(sizes.size()) : static_cast<int>(packs.size()), 5)) {
            const int si = bySize ? m : size;
            const int pi = bySize ? pack : m;
            family.push_back({{{Piece::Brand, "Fischer"},
                               {Piece::Model, model},
                               {Piece::Amount, sizes.at(si)},
                               {Piece::Type, "dübel", {"tipli", "műanyag dübel", "univerzális dübel", "dűbel"}},
                               {Piece::Amount, packs.at(pi)},
                               {Piece::Code, prefix + QString::number(si + 1).rightJustified(2, u'0') +
                                                 (bySize ? QString() : QString::number(pi))}},
                              {}});
        }
        break;
    }
    default: { // Würth wood construction screws; the code's groups hold the diameter and the length
        const QString model = s_.pick(QStringList{"ASSY 4 CSMP", "ASSY 3.0", "ASSY plus 4 CS", "ASSY 4 PH"});
        static const QList<int> lengths = {40, 50, 60, 80, 100, 120, 140, 160, 200};
        const int diameter = s_.pick(QList<int>{4, 5, 6, 8, 10});
        const QString prefix = code("0199");
        const QString drive = diameter <= 5 ? "TX20" : diameter == 6 ? "TX30" : "TX40";
        const QString finish = s_.pick(QStringList{"horganyzott", "sárga horganyzott", "rozsdamentes"});
        for (const int m : members(static_cast<int>(lengths.size()), 5)) {
            // The length drives the size, the code and the pack. Prefix 0157, diameter 6 and
            // length 120 give "6x120", "0157 60 120" and a pack of 100; from length 160 up the
            // pack is 50. The drive depends on the diameter and is the same for the family.
            const int length = lengths.at(m);
            family.push_back(
                {{{Piece::Brand, "Würth"},
                  {Piece::Model, model},
                  {Piece::Type, "faépítő csavar", {"facsavar", "ácscsavar", "konstrukciós csavar", "faépítőcsavar"}},
                  {Piece::Amount, QStringLiteral("%1x%2").arg(diameter).arg(length)},
                  {Piece::Word, drive},
                  {Piece::Word, finish},
                  {Piece::Amount, length >= 160 ? "50 db" : "100 db"},
                  {Piece::Code, QStringLiteral("%1 %2 %3").arg(prefix).arg(diameter * 10).arg(length)}},
                 {}});
        }
        break;
    }
    }
    return family;
}

// Picks one of four groups: sealants, two kinds of grout and tile adhesives. Grouts vary either by
// colour under one bag or by bag under one colour; sealants vary by colour, and adhesives by bag.
ArticleSetGenerator::Family ArticleSetGenerator::sealants()
{
    static const QList<Named> groutColours = {
        {"fehér", {"feh.", "white"}},
        {"manhattan", {"manhatten", "manh."}},
        {"ezüstszürke", {"ezüst szürke", "ezüst"}},
        {"középszürke", {"közép szürke", "szürke"}},
        {"cementszürke", {"cement szürke", "szürke"}},
        {"antracit", {"antr.", "sötétszürke"}},
        {"jázmin", {"jasmin", "jázmin színű"}},
        {"bézs", {"bezs", "bézs színű"}},
        {"bahama", {"bahamabézs", "bahama bézs"}},
        {"karamell", {"karamel", "karamell színű"}},
    };
    // Runs parallel to groutColours: the number at an index belongs to the colour at the same
    // index. Both lists have ten entries and must be changed together, since the number appears
    // both as a word of the text and inside the code.
    static const QStringList mapeiNumbers = {"100", "110", "111", "112", "113", "114", "130", "132", "133", "141"};
    static const QList<Named> sealantColours = {
        {"fehér", {"feh.", "white"}},   {"transzparens", {"átlátszó", "színtelen", "transparent"}},
        {"szürke", {"szurke", "grey"}}, {"bézs", {"bezs", "bézs színű"}},
        {"fekete", {"fek.", "black"}},  {"manhattan", {"manhatten", "manh."}},
    };
    Family family;
    switch (s_.below(4)) {
    case 0: { // sealants in colours
        const bool acrylic = s_.chance(30);
        const QString model =
            acrylic ? "Acryrub" : s_.pick(QStringList{"Silirub 2", "Silirub+ S8800", "Soudasil 100", "Silirub Color"});
        const QString size = s_.pick(QStringList{"280 ml", "300 ml", "310 ml"});
        for (const int m : members(static_cast<int>(sealantColours.size()), 5)) {
            const Named& c = sealantColours.at(m);
            family.push_back(
                {{{Piece::Brand, "Soudal"},
                  {Piece::Model, model},
                  acrylic ? Piece{Piece::Type, "akril tömítő", {"akril", "akril tömítőanyag", "festhető akril"}}
                          : Piece{Piece::Type,
                                  "szaniter szilikon",
                                  {"szaniterszilikon", "fürdőszobai szilikon", "szilikon tömítő", "szilikon"}},
                  {Piece::Colour, c.name, c.others},
                  {Piece::Amount, size},
                  {Piece::Code, code("199999")}},
                 {}});
        }
        break;
    }
    case 1: { // Ceresit grout: colours and bags
        const QString model =
            s_.pick(QStringList{"CE 40 Aquastatic", "CE 33 Plus", "CE 43 Grand'Elit", "CE 89 UltraEpoxy"});
        const bool byColour = s_.chance(70);
        const int colour = s_.below(static_cast<int>(groutColours.size()));
        const int bag = s_.below(2);
        for (const int m : members(byColour ? static_cast<int>(groutColours.size()) : 2, 5)) {
            const Named& c = groutColours.at(byColour ? m : colour);
            family.push_back({{{Piece::Brand, "Ceresit"},
                               {Piece::Model, model},
                               {Piece::Type, "fugázó", {"fugázóanyag", "fuga", "fugázó habarcs", "fugaanyag"}},
                               {Piece::Colour, c.name, c.others},
                               {Piece::Amount, (byColour ? bag : m) == 0 ? "2 kg" : "5 kg"},
                               {Piece::Code, code("2999999")}},
                              {}});
        }
        break;
    }
    case 2: { // Mapei grout: colour number and name, the code holds both and the bag
        const QString model = s_.pick(QStringList{"Ultracolor Plus", "Keracolor FF", "Keracolor GG", "Kerapoxy CQ"});
        const bool byColour = s_.chance(70);
        const int colour = s_.below(static_cast<int>(groutColours.size()));
        const int bag = s_.below(2);
        // One letter for the family, so the codes of siblings differ in colour number or bag
        // alone. Colour index 4 with the larger bag and tail K gives "60", "113", "05", "K", so
        // "6011305K".
        const QString tail = code("A");
        for (const int m : members(byColour ? static_cast<int>(groutColours.size()) : 2, 5)) {
            const int ci = byColour ? m : colour;
            const int bi = byColour ? bag : m;
            const Named& c = groutColours.at(ci);
            family.push_back({{{Piece::Brand, "Mapei"},
                               {Piece::Model, model},
                               {Piece::Type, "fugázó", {"fugázóanyag", "fuga", "fugázó habarcs", "fugaanyag"}},
                               {Piece::Word, mapeiNumbers.at(ci)},
                               {Piece::Colour, c.name, c.others},
                               {Piece::Amount, bi == 0 ? "2 kg" : "5 kg"},
                               {Piece::Code, "60" + mapeiNumbers.at(ci) + (bi == 0 ? "02" : "05") + tail}},
                              {}});
        }
        break;
    }
    default: { // tile adhesives in two bags
        const QString model =
            s_.pick(QStringList{"CM 11 Plus", "CM 16 Flexible", "CM 17 Super Flexible", "CM 12 Gres", "CM 14 Extra"});
        // With two choices and a limit of two, members() returns both, so these families hold both
        // bags, in random order.
        for (const int m : members(2, 2)) {
            family.push_back(
                {{{Piece::Brand, "Ceresit"},
                  {Piece::Model, model},
                  {Piece::Type, "csemperagasztó", {"csempe ragasztó", "burkolatragasztó", "ragasztó", "flexragasztó"}},
                  {Piece::Amount, m == 0 ? "5 kg" : "25 kg"},
                  {Piece::Code, code("2999999")}},
                 {}});
        }
        break;
    }
    }
    return family;
}

// Fixes a tap type and a product line, then varies the finish, the size or, for the last brand,
// the mounting. The finish has a fixed mark in the code while the size has none, which decides
// whether siblings share their product digits.
ArticleSetGenerator::Family ArticleSetGenerator::taps()
{
    static const QList<Named> types = {
        {"egykaros mosdócsaptelep", {"mosdó csaptelep", "mosdócsap", "mosdó keverő", "mosdócsaptelep"}},
        {"egykaros mosogató csaptelep", {"mosogatócsap", "konyhai csaptelep", "mosogató keverő", "mosogatócsaptelep"}},
        {"egykaros kádtöltő csaptelep", {"kád csaptelep", "kádcsap", "kádtöltő keverő", "kád-zuhany csaptelep"}},
        {"egykaros zuhany csaptelep", {"zuhanycsaptelep", "zuhanycsap", "zuhany keverő"}},
        {"egykaros bidé csaptelep", {"bidécsaptelep", "bidé csap", "bidé keverő"}},
    };
    struct Finish {
        Named name;
        QString suffix;
    };
    Family family;
    const Named& type = s_.pick(types);
    switch (s_.below(3)) {
    case 0: { // Grohe: five digits for the product, three for the finish
        static const QList<Finish> finishes = {{{"króm", {"krómozott", "chrome", "kr."}}, "00"},
                                               {{"supersteel", {"rozsdamentes acél színű", "inox"}}, "DC"},
                                               {{"matt fekete", {"fekete matt", "fekete"}}, "KF"},
                                               {{"hard graphite", {"grafit", "graphite"}}, "A0"},
                                               {{"warm sunset", {"rozéarany", "warm sunset arany"}}, "DA"}};
        static const QStringList sizes = {"S-es méret", "M-es méret", "L-es méret", "XL-es méret"};
        const QString line = s_.pick(QStringList{"Eurosmart", "Eurostyle", "Essence", "BauEdge", "BauLoop", "Concetto",
                                                 "Start", "Eurodisc Cosmopolitan", "Lineare"});
        const bool bySize = s_.chance(35);
        const QString version = QString::number(s_.below(4));
        const int finish = 0;
        const int size = s_.below(static_cast<int>(sizes.size()));
        // Used when the finish varies: siblings share these five digits and differ in the two
        // characters of the finish, as in "33265DC2" and "33265KF2". When the size varies, each
        // member gets five new digits and the finish stays at the first entry, because the code
        // has no place for the size.
        const QString product = code("39999");
        for (const int m : members(bySize ? static_cast<int>(sizes.size()) : static_cast<int>(finishes.size()), 4)) {
            const Finish& f = finishes.at(bySize ? finish : m);
            const int si = bySize ? m : size;
            family.push_back({{{Piece::Brand, "Grohe"},
                               {Piece::Model, line},
                               {Piece::Type, type.name, type.others},
                               {Piece::Amount, sizes.at(si)},
                               {Piece::Colour, f.name.name, f.name.others},
                               {Piece::Code, (bySize ? code("39999") : product) + f.suffix + version}},
                              {}});
        }
        break;
    }
    case 1: { // Hansgrohe: the size in the model, the finish in the last three digits
        static const QList<Finish> finishes = {{{"króm", {"krómozott", "chrome", "kr."}}, "000"},
                                               {{"matt fekete", {"fekete matt", "fekete"}}, "670"},
                                               {{"matt fehér", {"fehér matt", "fehér"}}, "700"},
                                               {{"szálcsiszolt bronz", {"bronz", "brushed bronze"}}, "140"},
                                               {{"polírozott arany", {"arany", "polished gold"}}, "990"}};
        static const QList<int> sizes = {70, 80, 100, 110, 150, 190, 210, 240};
        const QString line =
            s_.pick(QStringList{"Logis", "Focus", "Talis E", "Talis S", "Vernis Blend", "Rebris S", "Metris", "Novus"});
        const bool bySize = s_.chance(50);
        const int size = s_.below(static_cast<int>(sizes.size()));
        // Shared by siblings that differ in finish, for example "71234000" and "71234670". If the
        // size varies it goes into the model name and each member gets new product digits, with
        // the first finish.
        const QString product = code("79999");
        for (const int m : members(bySize ? static_cast<int>(sizes.size()) : static_cast<int>(finishes.size()), 4)) {
            const Finish& f = finishes.at(bySize ? 0 : m);
            const int si = bySize ? m : size;
            family.push_back({{{Piece::Brand, "Hansgrohe"},
                               {Piece::Model, line + u' ' + QString::number(sizes.at(si))},
                               {Piece::Type, type.name, type.others},
                               {Piece::Colour, f.name.name, f.name.others},
                               {Piece::Code, (bySize ? code("79999") : product) + f.suffix}},
                              {}});
        }
        break;
    }
    default: { // Mofém: hyphenated codes, the last group for the version
        static const QStringList kinds = {"álló", "fali", "magas", "alacsony", "kihúzható zuhanyfejjel"};
        const QString line = s_.pick(QStringList{"Junior Evo", "Treff", "Zenit", "Kolos", "Mambo", "Eco", "Trend"});
        // The hyphens and the leading 1 stay and the 9s are filled, then the member's index
        // follows as a group of two: "143-0021" and index 2 give "143-0021-02". codeShortened()
        // drops just that last group, the part that tells the siblings apart.
        const QString product = code("199-9999");
        for (const int m : members(static_cast<int>(kinds.size()), 3)) {
            family.push_back({{{Piece::Brand, "Mofém"},
                               {Piece::Model, line},
                               {Piece::Word, kinds.at(m)},
                               {Piece::Type, type.name, type.others},
                               {Piece::Code, product + "-" + QString::number(m).rightJustified(2, u'0')}},
                              {}});
        }
        break;
    }
    }
    return family;
}

// Flush plates of three brands that vary in finish, and for the first brand sometimes installation
// frames that vary in height. The three plate branches share plate and finishes, but each writes
// the finish into its code differently: as a table entry, as random digits or as the index.
ArticleSetGenerator::Family ArticleSetGenerator::flushing()
{
    static const Named plate{"nyomólap", {"WC nyomólap", "működtetőlap", "öblítőgomb", "nyomógomb"}};
    static const QList<Named> finishes = {
        {"fehér", {"feh.", "white"}},
        {"fényes króm", {"króm", "krómozott"}},
        {"matt króm", {"szatén króm", "matt krómozott"}},
        {"fekete", {"fek.", "black"}},
        {"alpesi fehér", {"fehér", "alpin fehér"}},
        {"rozsdamentes acél", {"inox", "rozsdamentes"}},
    };
    // Runs parallel to finishes: the index of a finish gives its two characters in the code.
    // Product "115.407.", index 2 and ".1" give "115.407.KH.1". A finish added above needs an
    // entry here too.
    static const QStringList geberitFinish = {"11", "21", "KH", "16", "KJ", "SN"};
    Family family;
    switch (s_.below(3)) {
    case 0: {
        if (s_.chance(30)) { // Geberit frames by height, the middle groups differ
            static const QStringList heights = {"82 cm", "98 cm", "112 cm"};
            const QString model = s_.pick(QStringList{"Duofix", "Duofix Sigma", "Kombifix"});
            for (const int m : members(static_cast<int>(heights.size()), 3)) {
                family.push_back({{{Piece::Brand, "Geberit"},
                                   {Piece::Model, model},
                                   {Piece::Type,
                                    "WC szerelőelem",
                                    {"WC tartály beépíthető", "falsík mögötti WC tartály", "beépíthető WC tartály",
                                     "szerelőkeret WC"}},
                                   {Piece::Amount, heights.at(m)},
                                   {Piece::Code, code("111.999.00.5")}},
                                  {}});
            }
            break;
        }
        const QString model =
            s_.pick(QStringList{"Sigma01", "Sigma10", "Sigma20", "Sigma30", "Sigma50", "Omega20", "Omega30"});
        const QString product = code("115.999.");
        const QString last = s_.chance(50) ? ".1" : ".5";
        for (const int m : members(static_cast<int>(finishes.size()), 4)) {
            family.push_back({{{Piece::Brand, "Geberit"},
                               {Piece::Model, model},
                               {Piece::Type, plate.name, plate.others},
                               {Piece::Colour, finishes.at(m).name, finishes.at(m).others},
                               {Piece::Code, product + geberitFinish.at(m) + last}},
                              {}});
        }
        break;
    }
    case 1: { // TECE: the last three digits for the finish
        const QString model = s_.pick(QStringList{"TECEloop", "TECEsquare", "TECEnow", "TECEbase", "TECEsolid"});
        // A plain string and not a pattern for code(), which would replace its leading 9 with a
        // random digit.
        const QString product = "9.240.";
        QSet<QString> used;
        for (const int m : members(static_cast<int>(finishes.size()), 4)) {
            QString tail;
            // Random digits stand for the finish, so they are drawn again if a sibling already has
            // them. A thousand values for at most four members make this end quickly.
            do {
                tail = code("999");
            } while (used.contains(tail));
            used.insert(tail);
            family.push_back({{{Piece::Brand, "TECE"},
                               {Piece::Model, model},
                               {Piece::Type, plate.name, plate.others},
                               {Piece::Colour, finishes.at(m).name, finishes.at(m).others},
                               {Piece::Code, product + tail}},
                              {}});
        }
        break;
    }
    default: { // Alcaplast: the code is the model, one digit for the finish
        // M, 1 and two random digits, followed by the finish index: "M157" and index 1 give
        // "M1571". With no Model piece, make() keeps the code when it compares products.
        const QString model = code("M199");
        for (const int m : members(static_cast<int>(finishes.size()), 4)) {
            family.push_back({{{Piece::Brand, "Alcaplast"},
                               {Piece::Code, model + QString::number(m)},
                               {Piece::Type, plate.name, plate.others},
                               {Piece::Colour, finishes.at(m).name, finishes.at(m).others}},
                              {}});
        }
        break;
    }
    }
    return family;
}

// Varies either the wattage or the colour temperature of one lamp model and keeps the other fixed.
// The numbers are random for each member, so they give no hint of how siblings are related; a
// repeated one is dropped in make().
ArticleSetGenerator::Family ArticleSetGenerator::bulbs()
{
    struct Model {
        QString brand;
        QString name;
        QString base;
        QStringList watts;
        // Index into shapes, which supplies the type words. Its values must follow the order of
        // that list.
        int shape; // 0 bulb, 1 candle, 2 spot
    };
    static const QList<Model> models = {
        {"Philips", "CorePro LEDbulb", "E27", {"4-40W", "5,5-40W", "8-60W", "10-75W", "13-100W"}, 0},
        {"Philips", "Master LEDbulb", "E27", {"5,9-40W", "8-60W", "11-75W", "13-100W"}, 0},
        {"Philips", "CorePro LEDcandle", "E14", {"2,8-25W", "4-40W", "5,5-40W"}, 1},
        {"Philips", "Master LEDspot", "GU10", {"3,5-35W", "4,6-50W", "6,2-80W"}, 2},
        {"Osram", "LED Value Classic A60", "E27", {"6W", "8,5W", "10W", "13W"}, 0},
        {"Osram", "LED Star Classic B40", "E14", {"4W", "5,5W", "7W"}, 1},
        {"Osram", "Parathom PAR16", "GU10", {"3,7W", "4,3W", "6,9W"}, 2},
        {"Tungsram", "LED A60", "E27", {"7W", "9W", "10W", "11W", "13W"}, 0},
        {"Tungsram", "LED B35", "E14", {"4W", "6W", "7W"}, 1},
    };
    static const QList<Named> shapes = {
        {"LED fényforrás", {"LED izzó", "LED égő", "LED körte", "led lámpa"}},
        {"LED gyertya izzó", {"LED gyertya", "gyertya LED izzó", "LED gyertyaégő"}},
        {"LED spot", {"LED spotlámpa", "GU10 LED izzó", "spot izzó"}},
    };
    const Model& model = s_.pick(models);
    const bool kelvin = model.brand == "Tungsram";
    // Both lists have four entries in the same order and differ in notation: one brand writes the
    // kelvin value, the others a three-digit code.
    const QStringList temps =
        kelvin ? QStringList{"2700K", "3000K", "4000K", "6500K"} : QStringList{"827", "830", "840", "865"};
    const bool byWatts = s_.chance(60);
    const int watt = s_.below(static_cast<int>(model.watts.size()));
    const int temp = s_.below(static_cast<int>(temps.size()));
    Family family;
    for (const int m : members(byWatts ? static_cast<int>(model.watts.size()) : static_cast<int>(temps.size()), 4)) {
        // Twelve digits for the first brand, thirteen for the second and eight otherwise. "9290"
        // and "93" are joined outside code() because their 9s must stay as they are.
        const QString number = model.brand == "Philips" ? "9290" + code("999999") + s_.pick(QStringList{"00", "02"})
                               : model.brand == "Osram" ? code("4058075999999")
                                                        : "93" + code("999999");
        const Named& shape = shapes.at(model.shape);
        family.push_back({{{Piece::Brand, model.brand},
                           {Piece::Model, model.name},
                           {Piece::Amount, model.watts.at(byWatts ? m : watt)},
                           {Piece::Word, model.base},
                           {Piece::Word, temps.at(byWatts ? temp : m)},
                           {Piece::Type, shape.name, shape.others},
                           {Piece::Code, number}},
                          {}});
    }
    return family;
}

// Picks pliers, screwdrivers or measuring tools. For pliers the code is computed from group,
// finish and length; for the other two it is random within a fixed shape, while the siblings
// differ in size.
ArticleSetGenerator::Family ArticleSetGenerator::handTools()
{
    Family family;
    switch (s_.below(3)) {
    case 0: { // Knipex: type, finish and length in the spaced code
        struct Plier {
            Named type;
            QString model;
            QString group;
            QList<int> lengths;
            // When false, the article gets no colour piece, the finish index stays 0, and the code
            // has the first digit pair, "01".
            bool finishes;
        };
        static const QList<Plier> pliers = {
            {{"vízpumpafogó", {"vízpumpa fogó", "papagájfogó", "csőfogó", "vizipumpa fogó"}},
             "Cobra",
             "87",
             {125, 150, 180, 250, 300, 400},
             false},
            {{"vízpumpafogó", {"vízpumpa fogó", "papagájfogó", "csőfogó", "vizipumpa fogó"}},
             "Alligator",
             "88",
             {180, 250, 300, 400},
             false},
            {{"oldalcsípőfogó", {"oldalcsípő", "csípőfogó", "oldalvágó fogó"}}, "", "70", {125, 140, 160, 180}, true},
            {{"kombinált fogó", {"kombinált-fogó", "kombinálfogó", "kombi fogó", "univerzális fogó"}},
             "",
             "03",
             {160, 180, 200, 250},
             true},
            {{"erőcsípőfogó", {"erő csípőfogó", "erővágó", "kraft csípőfogó"}}, "", "74", {160, 180, 200, 250}, true},
            {{"fogókulcs", {"fogó kulcs", "állítható fogókulcs", "franciakulcs fogó"}},
             "",
             "86",
             {150, 180, 250, 300},
             true},
        };
        static const QList<Named> finishes = {{"feketített", {"fekete", "fek."}},
                                              {"krómozott", {"króm", "kr."}},
                                              {"polírozott fej", {"polírozott", "fényes fej"}}};
        static const QStringList finishDigit = {"01", "05", "02"};
        const Plier& p = s_.pick(pliers);
        // Varies the finish under one length, or else the length under one finish. The finish can
        // vary only for pliers that come in several.
        const bool byFinish = p.finishes && s_.chance(40);
        const int finish = p.finishes ? s_.below(3) : 0;
        const int length = s_.below(static_cast<int>(p.lengths.size()));
        for (const int m : members(byFinish ? 3 : static_cast<int>(p.lengths.size()), 4)) {
            const int fi = byFinish ? m : finish;
            const int li = byFinish ? length : m;
            Article a{{{Piece::Brand, "Knipex"}, {Piece::Model, p.model}, {Piece::Type, p.type.name, p.type.others}},
                      {}};
            if (p.finishes) a.pieces.push_back({Piece::Colour, finishes.at(fi).name, finishes.at(fi).others});
            a.pieces.push_back({Piece::Amount, QStringLiteral("%1 mm").arg(p.lengths.at(li))});
            // Joins the group, the finish digits and the length: "70", finish index 1 and 160 mm
            // give "70 05 160". The two text arguments go in with one call and the length with a
            // second.
            a.pieces.push_back(
                {Piece::Code, QStringLiteral("%1 %2 %3").arg(p.group, finishDigit.at(fi)).arg(p.lengths.at(li))});
            family.push_back(a);
        }
        break;
    }
    case 1: { // Wera screwdrivers by blade size
        const bool phillips = s_.chance(40);
        static const QStringList slotted = {"0,6 x 3,5 x 75 mm", "0,8 x 4,0 x 100 mm", "1,0 x 5,5 x 125 mm",
                                            "1,2 x 6,5 x 150 mm", "1,6 x 8,0 x 175 mm"};
        static const QStringList cross = {"PH 0 x 60 mm", "PH 1 x 80 mm", "PH 2 x 100 mm", "PH 3 x 150 mm"};
        const QStringList& sizes = phillips ? cross : slotted;
        const QString model = phillips ? s_.pick(QStringList{"Kraftform Plus 350 PH", "Kraftform Comfort 1350 PH"})
                                       : s_.pick(QStringList{"Kraftform Plus 335", "Kraftform Comfort 1334"});
        for (const int m : members(static_cast<int>(sizes.size()), 4)) {
            family.push_back({{{Piece::Brand, "Wera"},
                               {Piece::Model, model},
                               phillips ? Piece{Piece::Type,
                                                "kereszthornyú csavarhúzó",
                                                {"csillag csavarhúzó", "PH csavarhúzó", "keresztfejű csavarhúzó"}}
                                        : Piece{Piece::Type,
                                                "lapos csavarhúzó",
                                                {"csavarhúzó lapos", "egyenes csavarhúzó", "laposfejű csavarhúzó"}},
                               {Piece::Amount, sizes.at(m)},
                               {Piece::Code, code("05999999001")}},
                              {}});
        }
        break;
    }
    default: { // Stanley tapes and levels by length
        const bool tape = s_.chance(50);
        static const QStringList tapes = {"3 m", "5 m", "8 m", "10 m"};
        static const QStringList levels = {"40 cm", "60 cm", "80 cm", "120 cm", "180 cm", "200 cm"};
        const QStringList& lengths = tape ? tapes : levels;
        const QString model = tape ? s_.pick(QStringList{"FatMax", "FatMax Pro", "Tylon", "PowerLock"})
                                   : s_.pick(QStringList{"FatMax Pro", "FatMax I-Beam", "Classic"});
        for (const int m : members(static_cast<int>(lengths.size()), 4)) {
            family.push_back({{{Piece::Brand, "Stanley"},
                               {Piece::Model, model},
                               tape ? Piece{Piece::Type, "mérőszalag", {"szalagmérték", "mérő szalag", "mérőszallag"}}
                                    : Piece{Piece::Type, "vízmérték", {"vízszintező", "libella", "vizmérték"}},
                               {Piece::Amount, lengths.at(m)},
                               {Piece::Code, tape ? code("XTHT0-99999") : code("0-43-999")}},
                              {}});
        }
        break;
    }
    }
    return family;
}

// Draws a family by weight out of twelve: power tools have three chances, breakers two and the
// other seven builders one each. The weights count families, not articles, so the share of
// articles also depends on how many members a family gets.
ArticleSetGenerator::Family ArticleSetGenerator::oneFamily()
{
    switch (s_.below(12)) {
    case 0:
    case 1:
    case 2: return powerTools();
    case 3: return wiringDevices();
    case 4:
    case 5: return breakers();
    case 6: return fixings();
    case 7: return sealants();
    case 8: return taps();
    case 9: return flushing();
    case 10: return bulbs();
    default: return handTools();
    }
}

// Joins the pieces in their order with single spaces and leaves out empty ones. Clearing a piece's
// text is therefore enough to remove it, which variant() and make() both rely on.
QString ArticleSetGenerator::text(const Article& article)
{
    QStringList parts;
    for (const Piece& p : article.pieces) {
        if (!p.text.isEmpty()) parts << p.text;
    }
    return parts.join(u' ');
}

// Rewrites the separators of a code and keeps its letters and digits. A code that has separators
// gets one other throughout; a long number is split into threes; the rest are split where letters
// meet digits. A short number such as "662034" has no such place and comes back as it was.
QString ArticleSetGenerator::codeSeparatedOtherwise(const QString& code)
{
    static const QString separators = QStringLiteral("-. /");
    const bool hasSeparators = std::any_of(code.begin(), code.end(), [](QChar c) { return separators.contains(c); });
    if (hasSeparators) { // every separator replaced by one other (or none)
        // The draw does not look at the present separator, so it may pick the same one and change
        // nothing. The empty entry closes the groups up.
        const QString other = s_.pick(QStringList{"", " ", "-", "."});
        QString out;
        for (const QChar c : code) out += separators.contains(c) ? other : QString(c);
        return out;
    }
    const QString other = s_.pick(QStringList{" ", "-", " ", "."});
    QString out;
    bool digitsOnly = std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
    if (digitsOnly && code.size() >= 7) { // long numbers in groups of three from the right
        for (qsizetype i = 0; i < code.size(); ++i) {
            // Counts the digits that are left, so the odd group comes first: with ten digits,
            // breaks fall before positions 1, 4 and 7, and "4933451234" becomes "4 933 451 234".
            // The test i > 0 avoids a separator in front of a number whose length divides by
            // three.
            if (i > 0 && (code.size() - i) % 3 == 0) out += other;
            out += code.at(i);
        }
        return out;
    }
    for (qsizetype i = 0; i < code.size(); ++i) { // letters and digits apart
        // Breaks at each change between digit and non-digit, in either direction: "DDF453RTJ"
        // becomes "DDF 453 RTJ".
        if (i > 0 && code.at(i).isDigit() != code.at(i - 1).isDigit()) out += other;
        out += code.at(i);
    }
    return out;
}

// Cuts the end off a code, trying the gentlest cut first: a short last group, then trailing
// letters, then one or two characters. A code under seven characters for which neither of the
// first two applies stays whole.
QString ArticleSetGenerator::codeShortened(const QString& code)
{
    static const QRegularExpression separator(QStringLiteral("[-. /]"));
    const qsizetype last = code.lastIndexOf(separator);
    // The difference counts the separator too, so a group of up to three characters is dropped:
    // "DCD791D2-QW" has its last separator at 8 of 11 and becomes "DCD791D2". In "XTHT0-12345" the
    // group is too long and the later rules decide. No separator gives -1, which the first test
    // rejects.
    if (last > 0 && code.size() - last <= 4) return code.left(last); // the last group dropped
    qsizetype letters = 0;
    while (letters < code.size() && code.at(code.size() - 1 - letters).isLetter()) ++letters;
    // Drops the trailing letters only if at least three characters remain: "DDF453RTJ" becomes
    // "DDF453". In the other 30 percent the next rule takes one or two characters instead, giving
    // "DDF453RT" or "DDF453R".
    if (letters > 0 && letters < code.size() - 2 && s_.chance(70)) return code.left(code.size() - letters);
    if (code.size() >= 7) return code.left(code.size() - 1 - s_.below(2)); // a field too short
    return code;
}

// Abbreviates each word of a phrase with a 60 percent chance, independently of the others, so a
// phrase may come back whole, partly cut or cut throughout.
QString ArticleSetGenerator::shortened(const QString& words)
{
    QStringList parts = words.split(u' ');
    for (QString& w : parts) {
        if (!s_.chance(60)) continue;
        const qsizetype dash = w.lastIndexOf(u'-');
        // A compound with more than four letters after its last hyphen keeps its first part and
        // three or four letters of the second: "fúró-csavarozó" becomes "fúró-csa." or
        // "fúró-csav.". With fewer letters, as in "FI-relé", the word is cut like one without a
        // hyphen.
        if (dash > 0 && w.size() - dash > 5)
            w = w.left(dash + 1) + w.mid(dash + 1, 3 + s_.below(2)) + u'.';
        else
            w = s_.cut(w);
    }
    return parts.join(u' ');
}

// Rewrites an amount in up to four independent steps: "2 x 2,0 Ah" can become "2x2,0Ah", then
// "2x2Ah". Several steps may apply, or none, in which case the amount stays as listed.
QString ArticleSetGenerator::amountWritten(const QString& amount)
{
    QString t = amount;
    if (s_.chance(60)) t.remove(u' ');
    // Must come before the comma is turned into a point, since it looks for ",0" and would no
    // longer find it in "2.0".
    if (s_.chance(40)) t.replace(QStringLiteral(",0"), QString());
    if (s_.chance(30)) t.replace(u',', u'.');
    // Meant for sizes such as "2-es", which become "2 es" or "2es". Amounts with a W are left
    // alone, because in "8-60W" the hyphen separates two numbers that would otherwise run
    // together.
    if (t.contains(u'-') && !t.contains(u'W') && s_.chance(50)) t.replace(u'-', s_.chance(50) ? " " : "");
    return t;
}

// Makes one shop-like copy of an article: copies its pieces, draws one to four distinct changes by
// weight, applies them in a fixed order, then joins the text. The article itself is not altered. A
// change may find nothing to work on, so the copy can equal the listed text.
QString ArticleSetGenerator::variant(const Article& article)
{
    std::vector<Piece> v = article.pieces;
    // The order of these values is the order in which the changes are applied. A code is stripped,
    // then regrouped, then cut; words are shortened before a type may be replaced; and a piece is
    // dropped before one is added, so the added word cannot be the one dropped. A new change must
    // be placed with this in mind.
    enum Change {
        CodePlain,
        CodeSeparated,
        CodeCut,
        BrandCapitals,
        BrandLost,
        WordsCut,
        Accents,
        Moved,
        OtherType,
        Dropped,
        Added,
        Amounts,
        OtherColour,
        Capitals
    };
    // How often a shop's copy shows each change.
    static const QList<std::pair<Change, int>> weights = {
        {CodePlain, 4}, {CodeSeparated, 2}, {CodeCut, 2},     {BrandCapitals, 2}, {BrandLost, 1},
        {WordsCut, 3},  {Accents, 2},       {Moved, 2},       {OtherType, 3},     {Dropped, 2},
        {Added, 2},     {Amounts, 2},       {OtherColour, 1}, {Capitals, 1}};
    // The sum of the weights is the range of the draw below, so a weight can be changed in the
    // table alone. At present it is 29.
    int total = 0;
    for (const auto& w : weights) total += w.second;
    QSet<int> chosen;
    const int changes = 1 + s_.below(4);
    // Each pass walks the table and subtracts weights until the draw falls inside one: r = 5
    // passes CodePlain, 4, leaves 1 and lands on CodeSeparated. The set ignores repeats, so passes
    // go on until enough distinct changes are found. At most four of fourteen are wanted, so this
    // ends.
    while (chosen.size() < changes) {
        int r = s_.below(total);
        for (const auto& w : weights) {
            if (r < w.second) {
                chosen.insert(w.first);
                break;
            }
            r -= w.second;
        }
    }
    // A copy keeps what tells the article from its family: the whole code or its colour, size and pack.
    if (chosen.contains(CodeCut) && chosen.contains(Dropped)) chosen.remove(s_.chance(50) ? CodeCut : Dropped);
    // Applies a change to the pieces of one kind that have text. Skipping empty ones keeps a lost
    // brand or a missing amount from being filled by accident; OtherType handles its empty pieces
    // separately.
    const auto each = [&](Piece::Kind kind, const auto& change) {
        for (Piece& p : v) {
            if (p.kind == kind && !p.text.isEmpty()) change(p);
        }
    };
    bool accents = false;
    bool capitals = false;
    std::vector<int> order(chosen.begin(), chosen.end());
    // A hash set has no order to rely on. Sorting gives the changes the order of the enum and also
    // fixes the order of the random draws they make, without which the same seed could give
    // different copies.
    std::sort(order.begin(), order.end());
    for (const int change : order) {
        switch (change) {
        case CodePlain:
            each(Piece::Code, [](Piece& p) { p.text.remove(QRegularExpression(QStringLiteral("[-. /]"))); });
            break;
        case CodeSeparated: each(Piece::Code, [&](Piece& p) { p.text = codeSeparatedOtherwise(p.text); }); break;
        case CodeCut: each(Piece::Code, [&](Piece& p) { p.text = codeShortened(p.text); }); break;
        case BrandCapitals: each(Piece::Brand, [](Piece& p) { p.text = p.text.toUpper(); }); break;
        case BrandLost: each(Piece::Brand, [](Piece& p) { p.text.clear(); }); break;
        case WordsCut:
            each(Piece::Type, [&](Piece& p) { p.text = shortened(p.text); });
            each(Piece::Word, [&](Piece& p) {
                if (s_.chance(50)) p.text = shortened(p.text);
            });
            break;
        // Only noted here and applied after the pieces are joined, as with capitals, so that it
        // also reaches a word added later.
        case Accents: accents = true; break;
        // Moves one piece: the type to the front, the code to the front or the end, or the colour
        // to just after the type. If the article has no such piece with text, nothing moves.
        case Moved: {
            const auto kindAt = [&](Piece::Kind kind) {
                return std::find_if(v.begin(), v.end(),
                                    [&](const Piece& p) { return p.kind == kind && !p.text.isEmpty(); });
            };
            const int how = s_.below(3);
            const auto it = kindAt(how == 0 ? Piece::Type : how == 1 ? Piece::Code : Piece::Colour);
            if (it == v.end()) break;
            // Copied before the erase, which removes the element and invalidates the iterator. For
            // the same reason the place to insert is looked up again afterwards.
            const Piece p = *it;
            v.erase(it);
            if (how == 2) // the colour after the type, or last
                v.insert(kindAt(Piece::Type) == v.end() ? v.end() : kindAt(Piece::Type) + 1, p);
            else if (how == 1 && s_.chance(50))
                v.push_back(p);
            else
                v.insert(v.begin(), p);
            break;
        }
        case OtherType:
            // Replaces a type that has text, even if WordsCut has just shortened it, so the full
            // alternative wins. The loop after it is needed because each() skips empty pieces.
            each(Piece::Type, [&](Piece& p) { p.text = s_.pick(p.others); });
            for (Piece& p : v) { // a type word the price list left out
                if (p.kind == Piece::Type && p.text.isEmpty() && !p.others.isEmpty()) p.text = s_.pick(p.others);
            }
            break;
        case Dropped: { // a colour, size or pack word left out
            // Collects positions and clears the text of one, leaving the piece in place. An
            // article without a filled colour, amount or word stays as it is.
            std::vector<std::size_t> droppable;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const Piece::Kind k = v[i].kind;
                if ((k == Piece::Colour || k == Piece::Amount || k == Piece::Word) && !v[i].text.isEmpty())
                    droppable.push_back(i);
            }
            if (!droppable.empty()) v[s_.pick(droppable)].text.clear();
            break;
        }
        case Added: {
            // Half the time the article's extra, which only power tools have, and otherwise a
            // packing word. Articles without an extra always get a packing word.
            QString word =
                !article.extra.isEmpty() && s_.chance(50)
                    ? article.extra
                    : s_.pick(QStringList{"1 db", "db", "/db", "(1 db)", "csomag", "doboz", "karton", "szett"});
            v.push_back({Piece::Word, word});
            break;
        }
        case Amounts: each(Piece::Amount, [&](Piece& p) { p.text = amountWritten(p.text); }); break;
        case OtherColour:
            each(Piece::Colour, [&](Piece& p) {
                if (!p.others.isEmpty()) p.text = s_.pick(p.others);
            });
            break;
        default: capitals = true; break;
        }
    }
    QString t = text(Article{v, {}}).simplified();
    // Mostly the whole text loses its accents, as if typed on a plain keyboard; in the other 30
    // percent oneAccentLost() handles it. Capitals come after this, so both can apply to the same
    // copy.
    if (accents) t = s_.chance(70) ? Spelling::withoutAccents(t) : s_.oneAccentLost(t);
    if (capitals) t = t.toUpper();
    return t;
}

// Collects distinct products family by family, then mixes them, trims to the requested count and
// hands them over. The loop ends only when the count is reached, so the number asked for must stay
// within what the builders can tell apart. Zero articles give a set without entries.
EvalSet ArticleSetGenerator::make(std::size_t articles)
{
    EvalSet set;
    set.name = QStringLiteral("hu_articles");
    set.complete = true;
    set.kind = NameKind::Item;
    std::vector<Article> all;
    // Two separate keys: seen holds the product texts and codes the bare numbers. An article must
    // be new in both, so neither the same product under two numbers nor two products under one
    // number gets in.
    QSet<QString> seen;
    QSet<QString> codes;
    static const QRegularExpression notAlnum(QStringLiteral("[^0-9A-Za-z]"));
    while (all.size() < articles) {
        for (Article& a : oneFamily()) {
            // The product without its number: a price list lists a product once. Where there is no
            // model but the code (Makita, DeWalt, Hager, Alcaplast), the code is the product.
            Article product = a;
            const bool named = std::any_of(a.pieces.begin(), a.pieces.end(),
                                           [](const Piece& p) { return p.kind == Piece::Model && !p.text.isEmpty(); });
            QString c;
            for (Piece& p : product.pieces) {
                if (p.kind != Piece::Code) continue;
                // Separators and case are removed before comparing, so "9.240.123" and "9240123"
                // count as one code. CodePlain strips separators from copies, and codes differing
                // in nothing else would then become the same.
                c = QString(p.text).remove(notAlnum).toUpper();
                // Clears the number in the copy used for comparison, never in the article itself.
                // A named product drawn twice with different random numbers thus gives the same
                // key and is taken once.
                if (named) p.text.clear();
            }
            const QString t = text(product);
            // Skips just this member; its siblings can still be taken, so a family may enter the
            // set smaller than it was built. Neither key is stored for a skipped article.
            if (seen.contains(t) || codes.contains(c)) continue;
            seen.insert(t);
            codes.insert(c);
            all.push_back(std::move(a));
        }
    }
    // Families are not kept together in either list.
    std::shuffle(all.begin(), all.end(), s_.random());
    // The inner loop finishes its family, so there may be a few articles too many. Cutting after
    // the shuffle spreads the loss at random instead of taking it from the family drawn last.
    all.resize(articles);
    for (const Article& article : all) {
        // The copy is passed as a callback and not as a text, so a caller that needs another
        // attempt gets newly drawn changes from the same article. Each call advances s_.
        set.addGenerated(s_.below(100), text(article), [&] { return variant(article); });
    }
    return set;
}
