/*
 * Builds a set of Hungarian firm names in two stages, all drawn from one random stream. make()
 * first fills the register with firms from oneFirm() and look-alikes from sibling(), using the
 * text from registered() as the key that keeps entries distinct. It then goes through the register
 * and lets typedAgain() write a distorted copy of about two in three, noting each pair, and ends
 * with siblings that stayed outside. Each draw moves the stream on, so an added, removed or
 * reordered draw changes everything generated after it, even with the same seed.
 */
#include "FirmRegisterGenerator.h"

#include <QSet>

namespace {

struct Form {
    const char* shortForm;
    const char* longForm;
};

// Register spelling and the long form an invoicing program may print instead.
const Form kForms[] = {
    {"Kft.", "Korlátolt Felelősségű Társaság"},
    {"Bt.", "Betéti Társaság"},
    {"Zrt.", "Zártkörűen Működő Részvénytársaság"},
    {"Nyrt.", "Nyilvánosan Működő Részvénytársaság"},
    {"Kkt.", "Közkereseti Társaság"},
    {"Szövetkezet", "Szövetkezet"},
    {"Alapítvány", "Alapítvány"},
    {"e.v.", "egyéni vállalkozó"},
};
constexpr int kFormCount = static_cast<int>(sizeof(kForms) / sizeof(kForms[0]));
// The sole trader form must stay the last row of kForms: the draws for other firms use
// below(kFormCount - 1), which gives 0 to 6 and so leaves out row 7.
constexpr int kSoleTrader = kFormCount - 1;

const QStringList kFamilies{
    "Fodor",    "Gulyás",   "Bognár",  "Orbán", "Vincze",     "Lengyel", "Bakó",   "Csonka",  "Dudás",
    "Erdős",    "Fehér",    "Gál",     "Hegyi", "Illés",      "Jakab",   "Kántor", "Lakatos", "Mészáros",
    "Nádasdi",  "Ónodi",    "Pintér",  "Rajki", "Sárközi",    "Takács",  "Ugrai",  "Vadász",  "Zöldi",
    "Bencze",   "Cseh",     "Dobos",   "Éles",  "Farkasházi", "Győrfi",  "Hajós",  "Jároli",  "Kőszegi",
    "Lőrinczi", "Medgyesi", "Nyulász", "Örsi",  "Pásztor",    "Rédei",   "Sütő",   "Tőkés",   "Ürögdi"};
const QStringList kGiven{"Ágota",   "Bence",  "Csilla", "Dénes",  "Emőke",     "Ferenc",  "Gyöngyi", "Henrik",
                         "Irén",    "János",  "Kinga",  "Lőrinc", "Márta",     "Norbert", "Orsolya", "Péter",
                         "Rozália", "Sándor", "Tünde",  "Ödön",   "Zsuzsanna", "Győző",   "Etelka",  "Benedek"};
const QStringList kPlaces{"Pécsi", "Győri", "Egri",          "Szegedi",   "Zalai",   "Tolnai",   "Vasi",      "Hevesi",
                          "Budai", "Pesti", "Sopron-vidéki", "Dunántúli", "Alföldi", "Mohácsi",  "Kaposvári", "Tatai",
                          "Bajai", "Ózdi",  "Szekszárdi",    "Gödöllői",  "Hatvani", "Kőbányai", "Tiszántúli"};
const QStringList kTrades{"Fuvarozó",          "Csomagolóipari", "Nyomdaipari",        "Informatikai",
                          "Könyvelő",          "Tanácsadó",      "Gépkölcsönző",       "Bútorgyártó",
                          "Üvegező",           "Villanyszerelő", "Takarító",           "Ingatlankezelő",
                          "Borászati",         "Húsfeldolgozó",  "Hűtéstechnikai",     "Műszaki",
                          "Faipari",           "Kereskedelmi",   "Szolgáltató",        "Vagyonvédelmi",
                          "Gyümölcstermesztő", "Kőfaragó",       "Rendezvényszervező", "Fordítóiroda",
                          "Zöldség-gyümölcs",  "Lakatosipari",   "Sütőipari",          "Egészségügyi"};
const QStringList kBrands{"Alfa",   "Sztár",  "Napfény",     "Kristály",   "Szivárvány", "Gránit",   "Főnix",
                          "Hold",   "Kárpát", "Zöldmező",    "Ezüstfenyő", "Délibáb",    "Tölgyfa",  "Hajnal",
                          "Vértes", "Bükk",   "Aranykalász", "Őrség",      "Medárd",     "Pannónia", "Sólyom",
                          "Ékkő",   "Fűzfa",  "Üveghegy",    "Kikelet"};
const QStringList kSuffixes{"Holding", "Trade", "Invest", "Service", "Consulting", "Group", "Partner", "Team"};
const QStringList kRoman{"II.", "III.", "IV."};

// The invoicing program's abbreviations of its own.
const QList<std::pair<QString, QString>> kShort{{"Kereskedelmi", "Ker."},      {"Szolgáltató", "Szolg."},
                                                {"Informatikai", "Inf."},      {"Ingatlankezelő", "Ingatlankez."},
                                                {"Fuvarozó", "Fuv."},          {"Műszaki", "Műsz."},
                                                {"Vagyonvédelmi", "Vagyonv."}, {"Nyomdaipari", "Nyomdaip."},
                                                {"Consulting", "Cons."},       {"Egészségügyi", "Eü."}};

// Decomposition splits an accented letter into its base letter and a combining mark, and the marks
// are then skipped: "Győri" becomes "Gyori".
QString withoutAccents(const QString& text)
{
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : d) {
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    }
    return out;
}

// "ő" and "ű" as a program without them prints them.
QString umlautsOnly(QString text)
{
    text.replace(QChar(0x0151), QChar(0x00f6)).replace(QChar(0x0150), QChar(0x00d6));
    text.replace(QChar(0x0171), QChar(0x00fc)).replace(QChar(0x0170), QChar(0x00dc));
    return text;
}

} // namespace

bool FirmRegisterGenerator::chance(double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p;
}

// Gives 0 to n - 1, as the distribution includes its upper bound; n must be at least 1.
int FirmRegisterGenerator::below(int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

// The list must not be empty. The result refers to an element of the list itself, so the list has
// to outlive it.
const QString& FirmRegisterGenerator::pick(const QStringList& list)
{
    return list.at(below(static_cast<int>(list.size())));
}

FirmRegisterGenerator::Firm FirmRegisterGenerator::oneFirm()
{
    Firm f;
    // Drawn for all seven patterns; the personal names in case 2 replace it with the sole trader
    // form.
    f.form = below(kFormCount - 1);
    switch (below(7)) {
    case 0:
        // "és" is a list element of its own because typedAgain() compares whole elements when it
        // turns it into "&".
        f.words << pick(kFamilies) << "és"
                << "Fiai" << pick(kTrades);
        break;
    case 1: f.words << pick(kBrands) + u'-' + pick(kPlaces) << pick(kTrades); break;
    case 2:
        f.words << pick(kFamilies) << pick(kGiven);
        if (chance(0.5)) f.words << pick(kTrades);
        f.form = kSoleTrader;
        break;
    case 3: f.words << pick(kBrands) << pick(kSuffixes); break;
    case 4:
        f.words << pick(kPlaces) << pick(kTrades);
        if (chance(0.5)) f.words << pick(kBrands);
        break;
    case 5: f.words << pick(kFamilies) << "&" << pick(kFamilies) << pick(kTrades); break;
    default: f.words << pick(kBrands) << pick(kTrades) << "és" << pick(kTrades); break;
    }
    return f;
}

// Changes a copy of the firm in one respect. The result can still equal a registered name, for
// instance when the replacement word is the one already there, so make() checks its text before
// using it.
FirmRegisterGenerator::Firm FirmRegisterGenerator::sibling(const Firm& firm)
{
    Firm s = firm;
    switch (below(5)) {
    // Adds 1 to 6 modulo 7, so a form from 0 to 6 moves to a different one and the sole trader
    // form is not reached: form 2 with a draw of 5 gives 8 % 7 = 1. A sole trader, form 7, lands
    // on 1 to 6.
    case 0: s.form = (firm.form + 1 + below(kFormCount - 2)) % (kFormCount - 1); break;
    case 1: s.words << pick(kRoman); break;
    case 2: s.words.insert(0, pick(kPlaces)); break;
    case 3: s.words[below(static_cast<int>(s.words.size()))] = pick(below(2) == 0 ? kTrades : kBrands); break;
    default: s.words << pick(kSuffixes); break;
    }
    return s;
}

QString FirmRegisterGenerator::registered(const Firm& firm) const
{
    return (firm.words + QStringList{QString::fromUtf8(kForms[firm.form].shortForm)}).join(u' ');
}

// Swaps two neighbouring letters or drops one. Words under five letters are left alone, which also
// keeps "és" and "&" whole.
QString FirmRegisterGenerator::mistype(const QString& word)
{
    if (word.size() < 5) return word;
    QString w = word;
    // Runs from 1 to size - 2, so the first letter stays and at + 1 is still inside the word. In
    // "Fodor" it is 1 to 3: a swap at 3 gives "Fodro", a removal at 2 gives "Foor".
    const int at = 1 + below(static_cast<int>(w.size()) - 2);
    if (chance(0.5)) {
        const QChar c = w.at(at);
        w[at] = w.at(at + 1);
        w[at + 1] = c;
    } else {
        w.remove(at, 1);
    }
    return w;
}

QString FirmRegisterGenerator::typedAgain(const Firm& firm)
{
    QStringList words = firm.words;
    for (QString& w : words) {
        // No short form is itself a long form in the table, so a word is abbreviated at most once
        // although the loop runs on.
        for (const auto& [longWord, shortWord] : kShort) {
            if (w == longWord && chance(0.5)) w = shortWord;
        }
        // One of these changes at most befalls a word, but a failed chance falls through to the
        // next test, so a hyphenated word that keeps its hyphen can still be mistyped.
        if (w == "és" && chance(0.3))
            w = "&";
        else if (w.contains(u'-') && chance(0.3))
            w.replace(u'-', chance(0.5) ? QStringLiteral(" ") : QString());
        else if (chance(0.06))
            w = mistype(w);
    }
    // Needs three words, so at least two are left for the swap below and for the quotes on the
    // first.
    if (words.size() > 2 && chance(0.08)) words.removeAt(static_cast<int>(words.size()) - 1);
    if (words.size() > 1 && chance(0.06)) words.swapItemsAt(0, 1);
    if (chance(0.1)) words[0] = QStringLiteral("„%1”").arg(words[0]);

    const Form& form = kForms[firm.form];
    QString formText = QString::fromUtf8(form.shortForm);
    // Of ten equal draws, two spell the form out, one puts it in brackets without dots ("Kft."
    // becomes "(Kft)"), one leaves it out, one puts it in small letters and five keep it as
    // registered.
    const int how = below(10);
    if (how < 2)
        formText = QString::fromUtf8(form.longForm);
    else if (how < 3)
        formText = QStringLiteral("(%1)").arg(formText.remove(u'.'));
    else if (how < 4)
        formText.clear();
    else if (how < 5)
        formText = formText.toLower();
    // An empty form is not appended, as join() would leave a space at the end.
    if (!formText.isEmpty()) words << formText;
    QString text = words.join(u' ');

    // Works on the joined text, so the form changes along with the name. Draws 6 to 9 leave the
    // text as it is.
    const int script = below(10);
    if (script < 2)
        text = withoutAccents(text).toUpper();
    else if (script < 4)
        text = umlautsOnly(text);
    else if (script < 5)
        text = withoutAccents(text);
    else if (script < 6)
        text = text.toUpper();
    return text;
}

EvalSet FirmRegisterGenerator::make(std::size_t firms)
{
    EvalSet set;
    set.name = QStringLiteral("hu_firms");
    set.kind = NameKind::Partner;
    set.complete = true;
    QSet<QString> taken;
    std::vector<Firm> register_;
    // Keeps register_ and set.b in step: entry j of one is entry j of the other, and the pairs
    // below rely on it. A name already taken is refused and changes nothing.
    const auto add = [&](const Firm& f) {
        const QString text = registered(f);
        if (taken.contains(text)) return false;
        taken.insert(text);
        register_.push_back(f);
        set.b.push_back(text);
        return true;
    };
    std::vector<Firm> outside; // siblings the register does not hold
    // Siblings are added without another look at the size, so the register can end up to two
    // entries larger than asked for.
    while (set.b.size() < firms) {
        const Firm f = oneFirm();
        if (!add(f)) continue;
        if (chance(0.4)) {
            const int more = 1 + below(2);
            for (int i = 0; i < more; ++i) add(sibling(f));
        }
        if (chance(0.12)) {
            const Firm s = sibling(f);
            if (!taken.contains(registered(s))) outside.push_back(s);
        }
    }
    for (std::size_t j = 0; j < register_.size(); ++j) {
        if (!chance(2.0 / 3.0)) continue;
        // The pair is noted before the copy is appended, while set.a.size() is still the position
        // the copy will get.
        set.pairs.emplace_back(set.a.size(), j);
        set.a.push_back(typedAgain(register_[j]));
    }
    for (const Firm& s : outside) {
        // Checked a second time because a firm registered after the sibling was set aside may have
        // the same text. Such a record would have a counterpart without a listed pair, against
        // set.complete.
        if (!taken.contains(registered(s))) set.a.push_back(typedAgain(s));
    }
    return set;
}
