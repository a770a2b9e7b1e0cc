#include "SyntheticNames.h"

#include <algorithm>

#include <QSet>
#include <QStringList>

namespace {

// László, Sándor, Balázs and Tamás are also given names below, and Kis and Kiss differ by one
// letter, so different names can still look much alike.
const std::vector<QString> kSurnames{
    "Kovács",   "Szabó",   "Tóth",    "Nagy",    "Horváth", "Varga",    "Kiss",   "Molnár",  "Németh",  "Farkas",
    "Balogh",   "Papp",    "Takács",  "Juhász",  "Lakatos", "Mészáros", "Oláh",   "Simon",   "Rácz",    "Fekete",
    "Szilágyi", "Török",   "Fehér",   "Balázs",  "Gál",     "Kis",      "Szűcs",  "Kocsis",  "Pintér",  "Fodor",
    "Szalai",   "Sipos",   "Magyar",  "Lukács",  "Gulyás",  "Bíró",     "Király", "Katona",  "László",  "Jakab",
    "Bogdán",   "Sándor",  "Boros",   "Fazekas", "Kelemen", "Antal",    "Orosz",  "Somogyi", "Fülöp",   "Veres",
    "Budai",    "Vincze",  "Hegedűs", "Deák",    "Bálint",  "Illés",    "Pál",    "Vass",    "Szőke",   "Fábián",
    "Vörös",    "Lengyel", "Bognár",  "Bodnár",  "Hajdú",   "Halász",   "Jónás",  "Máté",    "Székely", "Gáspár",
    "Kozma",    "Pásztor", "Bakos",   "Dudás",   "Major",   "Orbán",    "Virág",  "Barna",   "Novák",   "Soós",
    "Tamás",    "Nemes",   "Pataki",  "Balla",   "Ábel",    "Ördög",    "Őri",    "Ürmös",   "Erdős",   "Csonka"};

const std::vector<QString> kGivenNames{
    "László", "István",   "József",    "János",  "Zoltán", "Sándor", "Gábor",     "Ferenc", "Attila", "Péter",
    "Tamás",  "Zsolt",    "Tibor",     "András", "Csaba",  "Imre",   "Lajos",     "György", "Balázs", "Róbert",
    "Mária",  "Erzsébet", "Katalin",   "Éva",    "Ilona",  "Anna",   "Zsuzsanna", "Margit", "Judit",  "Ágnes",
    "Andrea", "Erika",    "Krisztina", "Edit",   "Ildikó", "Béla",   "Géza",      "Ödön",   "Győző",  "Dénes",
    "Gyula",  "Miklós",   "Károly",    "Endre",  "Ákos",   "Bence",  "Levente",   "Dávid",  "Márton", "Írisz"};

// variant() finds the words to cut by their exact spelling, so a trade changed here must be
// changed in kTradeCuts too or it is no longer cut. "Élelmiszer-kereskedelmi" stays whole because
// its small k does not match "Kereskedelmi".
const std::vector<QString> kTrades{"Építőipari",
                                   "Kereskedelmi",
                                   "Szolgáltató",
                                   "Fuvarozó",
                                   "Szállítmányozó",
                                   "Mezőgazdasági",
                                   "Gépipari",
                                   "Vendéglátó",
                                   "Informatikai",
                                   "Tanácsadó",
                                   "Ingatlanforgalmazó",
                                   "Könyvelő",
                                   "Autószerviz",
                                   "Villamosipari",
                                   "Faipari",
                                   "Fémipari",
                                   "Nyomdai",
                                   "Élelmiszer-kereskedelmi",
                                   "Gyógyszer-nagykereskedelmi",
                                   "Bútorgyártó",
                                   "Festő",
                                   "Kertészeti",
                                   "Takarító",
                                   "Biztonsági",
                                   "Vagyonvédelmi",
                                   "Kozmetikai",
                                   "Fogászati",
                                   "Állatorvosi",
                                   "Oktatási",
                                   "Utazási",
                                   "Reklám",
                                   "Energetikai",
                                   "Környezetvédelmi",
                                   "Hulladékkezelő",
                                   "Műanyagipari",
                                   "Vegyipari",
                                   "Textilipari",
                                   "Sütőipari",
                                   "Húsipari",
                                   "Tejipari",
                                   "Borászati",
                                   "Fordító",
                                   "Mérnöki",
                                   "Tervező",
                                   "Kivitelező",
                                   "Gépjármű-kereskedelmi",
                                   "Optikai",
                                   "Nyílászáró",
                                   "Épületgépészeti",
                                   "Vízszerelő"};

// Used by one pattern of oneName() only: 40 places, 60 brands and 50 trades give up to 120,000
// names before the form is added.
const std::vector<QString> kPlaces{"Budapesti",
                                   "Debreceni",
                                   "Szegedi",
                                   "Miskolci",
                                   "Pécsi",
                                   "Győri",
                                   "Nyíregyházi",
                                   "Kecskeméti",
                                   "Székesfehérvári",
                                   "Szombathelyi",
                                   "Szolnoki",
                                   "Tatabányai",
                                   "Kaposvári",
                                   "Érdi",
                                   "Veszprémi",
                                   "Békéscsabai",
                                   "Zalaegerszegi",
                                   "Soproni",
                                   "Egri",
                                   "Nagykanizsai",
                                   "Dunaújvárosi",
                                   "Hódmezővásárhelyi",
                                   "Ózdi",
                                   "Salgótarjáni",
                                   "Ceglédi",
                                   "Bajai",
                                   "Tiszai",
                                   "Balatoni",
                                   "Dunai",
                                   "Mátrai",
                                   "Bakonyi",
                                   "Alföldi",
                                   "Dunántúli",
                                   "Őrségi",
                                   "Hajdúsági",
                                   "Nyírségi",
                                   "Zemplén",
                                   "Tokaji",
                                   "Gödöllői",
                                   "Váci"};

// Some brands are the stem of a place above (Tisza and Tiszai, Mátra and Mátrai), which gives near
// matches across patterns.
const std::vector<QString> kBrands{
    "Tisza", "Duna",  "Mátra", "Bakony", "Agro",       "Techno",  "Euro",    "Hungaro", "Pannon",   "Alfa",
    "Béta",  "Delta", "Omega", "Nova",   "Prima",      "Optima",  "Max",     "Profi",   "Master",   "Global",
    "Inter", "Trans", "Bau",   "Invest", "Consult",    "Med",     "Info",    "Data",    "Soft",     "Net",
    "Food",  "Fruit", "Kert",  "Ház",    "Villa",      "Fa",      "Kő",      "Víz",     "Gáz",      "Hő",
    "Fény",  "Erő",   "Öko",   "Bio",    "Zöld",       "Arany",   "Ezüst",   "Gyémánt", "Kristály", "Főnix",
    "Sas",   "Holló", "Tölgy", "Nyír",   "Szivárvány", "Napfény", "Délibáb", "Csillag", "Hajnal",   "Üveg"};

// Company forms with how often they occur, in percent.
const std::vector<std::pair<QString, int>> kForms{
    {"Kft.", 58},          {"Bt.", 20}, {"Zrt.", 8}, {"Kkt.", 3}, {"Nyrt.", 1},
    {"Nonprofit Kft.", 2}, {"Rt.", 2},  {"Kht.", 1}, {"e.v.", 2}, {"", 3}};

// How another system writes a company form.
const std::vector<std::pair<QString, QStringList>> kFormSpellings{
    {"Kft.", {"Kft", "KFT", "kft.", "Korlátolt Felelősségű Társaság", "KFT."}},
    {"Bt.", {"Bt", "BT", "bt.", "Betéti Társaság"}},
    {"Zrt.", {"Zrt", "ZRT", "zrt.", "Zártkörűen Működő Részvénytársaság"}},
    {"Nyrt.", {"Nyrt", "NYRT", "Nyilvánosan Működő Részvénytársaság"}},
    {"Kkt.", {"Kkt", "KKT", "Közkereseti Társaság"}},
    {"Rt.", {"Rt", "RT", "Részvénytársaság"}},
    {"Kht.", {"Kht", "KHT", "Közhasznú Társaság"}}};

// How another system cuts a trade word.
const std::vector<std::pair<QString, QString>> kTradeCuts{
    {"Építőipari", "Épitőip."}, {"Kereskedelmi", "Ker."}, {"Szolgáltató", "Szolg."},
    {"Mezőgazdasági", "Mg."},   {"Gépipari", "Gépip."},   {"Villamosipari", "Villamosip."},
    {"Faipari", "Faip."},       {"Fémipari", "Fémip."},   {"Fuvarozó", "Fuv."}};

// Canonical decomposition splits an accented letter into its base letter and combining marks, and
// dropping the marks leaves the base: "Szűcs" becomes "Szucs". Letters that have no such
// decomposition pass through unchanged.
QString stripAccents(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        if (!c.isMark()) out.append(c);
    }
    return out;
}

} // namespace

// The same seed and the same calls repeat the same names with one standard library; another
// library may differ, as the standard does not fix how uniform_int_distribution maps its draws.
SyntheticNames::SyntheticNames(unsigned seed) : random_(seed) {}

// Returns 0 to n - 1; the distribution includes both its ends, hence the n - 1. n must be at least
// 1, since an empty range is undefined behaviour, so callers check for empty lists first.
int SyntheticNames::below(int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

// words must not be empty, because below() needs at least 1.
QString SyntheticNames::pick(const std::vector<QString>& words)
{
    return words[static_cast<std::size_t>(below(static_cast<int>(words.size())))];
}

QString SyntheticNames::oneName()
{
    // The shares in kForms add up to 100, so a roll of 0 to 99 always lands on an entry. A roll of
    // 83 passes Kft. (83 - 58 = 25) and Bt. (25 - 20 = 5) and stops at Zrt., as 5 < 8. If the
    // shares are changed, keep the sum, or the last entries lose their part or some rolls end
    // without a form.
    int roll = below(100);
    QString form;
    for (const auto& [f, share] : kForms) {
        if (roll < share) {
            form = f;
            break;
        }
        roll -= share;
    }
    QStringList words;
    // Seven equal chances for six patterns: surname with given name takes two of them, and 6 falls
    // to the default.
    switch (below(7)) {
    case 0:
    case 1: words << pick(kSurnames) << pick(kGivenNames) << pick(kTrades); break;
    // The text "és Társa" must stay as it is here, since variant() searches for exactly that.
    case 2: words << pick(kSurnames) << "és Társa" << pick(kTrades); break;
    case 3: words << pick(kPlaces) << pick(kBrands) << pick(kTrades); break;
    case 4: words << pick(kBrands) + "-" + pick(kBrands) << pick(kTrades); break;
    case 5:
        words << pick(kBrands) << pick(kBrands);
        // One in four of these names gets a year from 1990 to 2024.
        if (below(4) == 0) words << QString::number(1990 + below(35));
        break;
    default: words << pick(kSurnames) + "-" + pick(kSurnames) << pick(kTrades); break;
    }
    // The empty form is skipped, as joining it would leave a space at the end of the name.
    if (!form.isEmpty()) words << form;
    return words.join(u' ');
}

// Different means different as exact text; names that vary only in their form count as two. The
// order is the order of drawing.
std::vector<QString> SyntheticNames::names(std::size_t count)
{
    std::vector<QString> out;
    out.reserve(count);
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(count));
    std::size_t misses = 0;
    // Repeats grow more frequent as the word lists are used up, so their total over the whole call
    // is capped and the loop ends even when count cannot be reached. For count = 100 it gives up
    // after 3,000 repeats and returns what it has.
    while (out.size() < count && misses < count * 20 + 1000) {
        QString name = oneName();
        if (seen.contains(name)) {
            ++misses;
            continue;
        }
        // Must come before the move below, which leaves name without a usable value.
        seen.insert(name);
        out.push_back(std::move(name));
    }
    return out;
}

// Makes one random edit: a letter dropped, two neighbours swapped, a letter doubled or a letter
// replaced. Swapping two equal letters, or drawing the letter already there, gives back the same
// word.
QString SyntheticNames::withTypo(const QString& word)
{
    // Short words such as "Kő" or "és" are kept, and the range for the position below stays valid.
    if (word.size() < 4) return word;
    QString w = word;
    // Gives 1 to size - 2, so the first letter is never touched and at + 1 is still inside the
    // word for the swap. For "Nagy" it is 1 or 2.
    const int at = 1 + below(static_cast<int>(w.size()) - 2);
    switch (below(4)) {
    case 0: w.remove(at, 1); break;
    case 1: {
        const QChar c = w.at(at);
        w[at] = w.at(at + 1);
        w[at + 1] = c;
        break;
    }
    case 2: w.insert(at, w.at(at)); break;
    default: w[at] = QChar(u'a' + below(26)); break;
    }
    return w;
}

// Each round draws its change independently, so one kind can come up twice. A round whose change
// finds nothing to work on leaves the text alone, so the result can equal name. The searches are
// case-sensitive: once a round has changed the case of the whole text, later rounds no longer find
// "Kft." or "Faipari".
QString SyntheticNames::variant(const QString& name)
{
    QString v = name;
    const int changes = 1 + below(3);
    for (int c = 0; c < changes; ++c) {
        switch (below(10)) {
        case 0: // another case, accents lost
            v = stripAccents(v).toUpper();
            break;
        case 1: v = v.toLower(); break;
        case 2: { // the company form as another system writes it
            for (const auto& [form, spellings] : kFormSpellings) {
                // The space in front makes the form match as a whole word and stays in the text:
                // "Sas Nova Kft." keeps its first 9 characters and gets, say, "KFT". With
                // "Nonprofit Kft." only the last word changes. Names ending in "e.v." or without a
                // form have no entry and stay as they are.
                if (v.endsWith(QLatin1Char(' ') + form)) {
                    v = v.left(v.size() - form.size()) + spellings.at(below(static_cast<int>(spellings.size())));
                    break;
                }
            }
            break;
        }
        case 3: { // "és Társa" abbreviated, or a trade word cut
            const QStringList partners{"és Tsa.", "& Tsa.", "és Társai", "és Tsa", "& Társa"};
            if (v.contains(QLatin1String("és Társa")))
                v.replace(QLatin1String("és Társa"), partners.at(below(static_cast<int>(partners.size()))));
            // Runs whether or not the partner text was replaced, so "Nagy és Társa Faipari Kft."
            // can become "Nagy & Tsa. Faip. Kft." in one round.
            for (const auto& [full, cut] : kTradeCuts) v.replace(full, cut);
            break;
        }
        case 4:
        case 5: { // a typing error in one longer word
            QStringList words = v.split(u' ', Qt::SkipEmptyParts);
            // Without words below() would be called with 0.
            if (words.isEmpty()) break;
            // Only the first three words can be hit, so in a longer name the form at the end is
            // spared, while in "Sas Nova Kft." it can be chosen; withTypo() returns a word under
            // four characters unchanged.
            const qsizetype at = below(static_cast<int>(std::min<qsizetype>(words.size(), 3)));
            words[at] = withTypo(words[at]);
            v = words.join(u' ');
            break;
        }
        case 6: { // two neighbouring words swapped (never the company form)
            QStringList words = v.split(u' ', Qt::SkipEmptyParts);
            // With three words or more, the first two are not the last one, where the form stands.
            if (words.size() >= 3) {
                words.swapItemsAt(0, 1);
                v = words.join(u' ');
            }
            break;
        }
        case 7: // one accent lost
        {
            for (qsizetype i = 0; i < v.size(); ++i) {
                // Goes from the left and flips a coin at each non-ASCII character, stopping at the
                // first hit: the first has a chance of 1/2, the second 1/4, and sometimes none is
                // changed.
                if (v.at(i).unicode() > 127 && below(2) == 0) {
                    v.replace(i, 1, stripAccents(v.mid(i, 1)));
                    break;
                }
            }
            break;
        }
        case 8: // punctuation: a comma before the form, dots dropped, a hyphen as a space
            // "Nagy-Kis Faipari Kft." becomes "Nagy Kis Faipari Kft". Without its dot the form is
            // no longer found by the form change in a later round.
            v.replace(u'-', u' ');
            v.remove(u'.');
            break;
        default: // spaces doubled, or a comma before the last word
        {
            const qsizetype last = v.lastIndexOf(u' ');
            // Inserts in front of the last space: "Sas Nova, Kft." or two spaces before "Kft.". A
            // later round that splits and joins the words removes the doubled space again.
            if (last > 0) v.insert(last, below(2) == 0 ? QStringLiteral(",") : QStringLiteral(" "));
            break;
        }
        }
    }
    return v;
}

std::vector<QString> SyntheticNames::variants(const std::vector<QString>& names, std::size_t count)
{
    std::vector<QString> out;
    out.reserve(std::min(count, names.size()));
    for (std::size_t i = 0; i < names.size() && i < count; ++i) out.push_back(variant(names[i]));
    return out;
}

SyntheticNames::Sides SyntheticNames::sides(std::size_t n)
{
    const std::size_t matched = n - n / 10;
    const std::vector<QString> all = names(n + n / 10);
    Sides out;
    out.first = variants(all, n);
    out.second.assign(all.begin(), all.begin() + std::ptrdiff_t(std::min(matched, all.size())));
    if (all.size() > n) out.second.insert(out.second.end(), all.begin() + std::ptrdiff_t(n), all.end());
    return out;
}
