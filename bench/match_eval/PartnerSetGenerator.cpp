/*
 * Makes up firm names and look-alikes of them, then hands each to an EvalSet together with a way
 * to write it differently. make() draws a Firm with oneFirm(), may derive others from it with
 * lookAlike(), and drops texts it already has; variant() comes in when the set is filled. A Firm
 * keeps its words apart from its legal form, so each can be altered alone before the text is
 * joined. Every draw comes from the one generator s_, so adding, removing or reordering draws
 * changes all names that follow for the same seed.
 */
#include "PartnerSetGenerator.h"

#include <QSet>

namespace {

const QStringList kSurnames{
    "Kovács",  "Szabó",   "Tóth",   "Nagy",   "Horváth",  "Varga", "Kiss",  "Molnár",  "Németh", "Farkas",
    "Balogh",  "Papp",    "Takács", "Juhász", "Mészáros", "Oláh",  "Simon", "Rácz",    "Fekete", "Szilágyi",
    "Török",   "Fehér",   "Gál",    "Szűcs",  "Kocsis",   "Fodor", "Sipos", "Bíró",    "Király", "Katona",
    "Fazekas", "Kelemen", "Orosz",  "Fülöp",  "Hegedűs",  "Deák",  "Vörös", "Bognár",  "Hajdú",  "Halász",
    "Székely", "Pásztor", "Dudás",  "Virág",  "Erdős",    "Győri", "Ősz",   "Kőműves", "Rózsa",  "Szőllősi"};
const QStringList kGiven{"László", "István",   "József",  "János",  "Zoltán", "Sándor",    "Gábor", "Ferenc",
                         "Attila", "Péter",    "Tibor",   "András", "Csaba",  "Imre",      "Lajos", "György",
                         "Mária",  "Erzsébet", "Katalin", "Éva",    "Ilona",  "Zsuzsanna", "Judit", "Ágnes",
                         "Ödön",   "Győző",    "Dénes",   "Gyula",  "Miklós", "Ákos"};
// Some trades are several words. They are split before they join a firm's words, so that each word
// can be cut, moved or mistyped alone.
const QStringList kTrades{"Építőipari",
                          "Kereskedelmi és Szolgáltató",
                          "Szállítmányozási",
                          "Mezőgazdasági",
                          "Vendéglátóipari",
                          "Informatikai",
                          "Ingatlanforgalmazó",
                          "Könyvelő",
                          "Autójavító",
                          "Villanyszerelő",
                          "Asztalosipari",
                          "Fémfeldolgozó",
                          "Nyomdaipari",
                          "Élelmiszer-kereskedelmi",
                          "Bútorgyártó",
                          "Kertépítő",
                          "Takarító",
                          "Vagyonvédelmi",
                          "Fogtechnikai",
                          "Utazási",
                          "Hulladékgazdálkodási",
                          "Műanyag-feldolgozó",
                          "Pékáru-gyártó",
                          "Húsfeldolgozó",
                          "Fordítóiroda",
                          "Mérnökiroda",
                          "Épületgépészeti",
                          "Gyógyszertári",
                          "Optikai",
                          "Tetőfedő"};
const QStringList kPlaces{"Budapesti", "Debreceni",   "Szegedi",    "Miskolci",        "Pécsi",
                          "Győri",     "Nyíregyházi", "Kecskeméti", "Székesfehérvári", "Szombathelyi",
                          "Szolnoki",  "Egri",        "Soproni",    "Veszprémi",       "Zalaegerszegi",
                          "Kaposvári", "Bajai",       "Váci",       "Gödöllői",        "Ózdi"};
const QStringList kBrands{"Tisza",  "Duna",    "Mátra", "Bakony",     "Pannon",   "Hungária",    "Alföld",   "Csillag",
                          "Főnix",  "Gyémánt", "Tölgy", "Szivárvány", "Napsugár", "Délibáb",     "Kristály", "Agrár",
                          "Techno", "Euró",    "Öko",   "Bio",        "Zöldmező", "Aranykalász", "Fehérló",  "Kékfény",
                          "Vasút",  "Körös",   "Rába",  "Dráva",      "Sió",      "Zagyva"};
// Canonical forms and how often they occur (percent).
const std::vector<std::pair<QString, int>> kForms{{"Kft.", 55}, {"Bt.", 20}, {"Zrt.", 8}, {"Kkt.", 3},
                                                  {"Nyrt.", 1}, {"e.v.", 8}, {"", 5}};
// How a form is written elsewhere.
QStringList spellingsOf(const QString& form)
{
    if (form == "Kft.") return {"Kft", "KFT", "kft.", "K.F.T.", "Korlátolt Felelősségű Társaság", "KFT."};
    if (form == "Bt.") return {"Bt", "BT", "bt", "Betéti Társaság", "B.T."};
    if (form == "Zrt.") return {"Zrt", "ZRT", "zrt.", "Zártkörűen Működő Részvénytársaság"};
    if (form == "Kkt.") return {"Kkt", "KKT", "Közkereseti Társaság"};
    if (form == "Nyrt.") return {"Nyrt", "NYRT", "Nyilvánosan Működő Részvénytársaság"};
    if (form == "e.v.") return {"ev.", "E.V.", "egyéni vállalkozó", "EV"};
    return {};
}

} // namespace

QString PartnerSetGenerator::Firm::text() const
{
    // A firm without a form gets no trailing space, which would make a different text for the
    // duplicate check in make().
    return form.isEmpty() ? words.join(u' ') : words.join(u' ') + u' ' + form;
}

PartnerSetGenerator::Firm PartnerSetGenerator::oneFirm()
{
    Firm f;
    // Each share is taken off the roll until the rest fits: 78 loses 55 for Kft. and 20 for Bt.,
    // and the 3 left is below 8, so the form is Zrt.
    int roll = s_.below(100);
    for (const auto& [form, share] : kForms) {
        if (roll < share) {
            f.form = form;
            break;
        }
        roll -= share;
    }
    // Sole traders are named after a person, with a trade in half the cases, and never get the
    // company patterns below.
    if (f.form == "e.v.") {
        f.words << s_.pick(kSurnames) << s_.pick(kGiven);
        if (s_.chance(50)) f.words << s_.pick(kTrades).split(u' ');
        return f;
    }
    switch (s_.below(6)) {
    case 0: f.words << s_.pick(kSurnames) << s_.pick(kGiven) << s_.pick(kTrades).split(u' '); break;
    case 1:
        f.words << s_.pick(kSurnames) << "és"
                << "Társa" << s_.pick(kTrades).split(u' ');
        break;
    case 2: f.words << s_.pick(kPlaces) << s_.pick(kTrades).split(u' '); break;
    case 3: f.words << s_.pick(kBrands) + u'-' + s_.pick(kBrands) << s_.pick(kTrades).split(u' '); break;
    // The number is a year from 1990 to 2019; lookAlike() recognises it later because it is a word
    // of its own.
    case 4: f.words << s_.pick(kBrands) << QString::number(1990 + s_.below(30)) << s_.pick(kTrades).split(u' '); break;
    default: f.words << s_.pick(kSurnames) + u'-' + s_.pick(kSurnames) << s_.pick(kTrades).split(u' '); break;
    }
    return f;
}

// Changes one thing in a copy of the firm. It relies on oneFirm() giving at least two words, since
// some cases insert at position 1. The result may equal the original, for example when the same
// given name is drawn again; make() then drops it as a duplicate.
PartnerSetGenerator::Firm PartnerSetGenerator::lookAlike(const Firm& firm)
{
    Firm f = firm;
    switch (s_.below(5)) {
    case 0: { // another form
        // Drawn again until it differs, since the same form would give back the same firm.
        QString form = f.form;
        while (form == f.form) form = s_.pick(QStringList{"Kft.", "Bt.", "Zrt.", "Kkt."});
        f.form = form;
        break;
    }
    case 1: // another given name, or another first word
        // Both words are checked because "Győri" is a surname as well as a place: in "Győri
        // Optikai" the second word is no given name, so the first word is replaced instead.
        if (kSurnames.contains(f.words.at(0)) && f.words.size() > 1 && kGiven.contains(f.words.at(1)))
            f.words[1] = s_.pick(kGiven);
        else
            f.words[0] = s_.pick(kPlaces);
        break;
    case 2: { // another trade
        // Words are kept up to the first one that occurs in a trade, and a new trade follows:
        // "Szegedi Optikai" can become "Szegedi Takarító". If no trade word is found, all words
        // stay and the trade is added.
        QStringList words;
        for (const QString& w : f.words) {
            if (kTrades.join(u' ').split(u' ').contains(w)) break;
            words << w;
        }
        f.words = words << s_.pick(kTrades).split(u' ');
        break;
    }
    case 3: { // a number changed or added
        bool changed = false;
        for (QString& w : f.words) {
            bool isNumber = false;
            const int n = w.toInt(&isNumber);
            if (isNumber) {
                // The step is 1 to 5, never 0, so the number surely changes: 2005 becomes 2006 to
                // 2010.
                w = QString::number(n + 1 + s_.below(5));
                changed = true;
            }
        }
        // A name without a number gets one from 2 to 9 after its first word.
        if (!changed) f.words.insert(1, QString::number(2 + s_.below(8)));
        break;
    }
    default: // a word more
        f.words.insert(1, s_.pick(QStringList{"és", "Testvérek", "Fia", "Plusz", "Új"}));
        break;
    }
    return f;
}

// Applies one to three random changes, and the same kind may come up more than once. Some draws
// change nothing, such as a typing error in a short word, so a variant can equal the firm's own
// text.
QString PartnerSetGenerator::variant(const Firm& firm)
{
    QStringList words = firm.words;
    QString form = firm.form;
    const int changes = 1 + s_.below(3);
    // Case and accents are only noted here and applied to the joined text at the end. Done at
    // once, they would hide "Társa", "és" and the canonical forms from the exact comparisons in
    // later rounds.
    bool wholeCase = false;
    bool accents = false;
    for (int c = 0; c < changes; ++c) {
        switch (s_.below(11)) {
        case 0: wholeCase = true; break;
        case 1: accents = true; break;
        case 2: {
            const QStringList spellings = spellingsOf(form);
            if (!spellings.isEmpty()) form = s_.pick(spellings);
            break;
        }
        case 3:
            if (s_.chance(40)) form.clear();
            break;
        // Two of the eleven numbers lead here, so typing errors are twice as likely as any other
        // kind.
        case 4:
        case 5: { // a typing error in a longer word
            const qsizetype at = s_.below(static_cast<int>(words.size()));
            words[at] = s_.typo(words[at]);
            break;
        }
        case 6: { // long words cut short
            for (QString& w : words) {
                // Each word is decided separately, and cut() leaves those under seven letters
                // whole.
                if (s_.chance(50) && !w.contains(u'-')) w = s_.cut(w);
            }
            break;
        }
        case 7: { // "és Társa" shortened, "és" as "&"
            const qsizetype at = words.indexOf(QStringLiteral("Társa"));
            // The word must not stand first, which also covers the -1 for a name without it. The
            // same test on "és" below also accepts the one inside "Kereskedelmi és Szolgáltató".
            if (at > 0) words[at] = s_.pick(QStringList{"Tsa.", "Tsa", "társai", "Társai"});
            const qsizetype es = words.indexOf(QStringLiteral("és"));
            if (es > 0 && s_.chance(50)) words[es] = QStringLiteral("&");
            break;
        }
        case 8: // words moved: the first two swapped, or the trade put first
            // Names of two words keep their order. The move takes the last word only, which is the
            // whole trade when the trade is one word.
            if (words.size() >= 3) {
                if (s_.chance(50))
                    words.swapItemsAt(0, 1);
                else
                    words.move(words.size() - 1, 0);
            }
            break;
        case 9: // hyphens as spaces, a comma before the form
            // Replacing a hyphen with a hyphen is the half that changes nothing. A word that gets
            // a space stays one entry in words, so later rounds still treat it as one.
            for (QString& w : words) w.replace(u'-', s_.chance(50) ? u' ' : u'-');
            if (!form.isEmpty()) words.last().append(u',');
            break;
        default: // ő and ű damaged, or one accent lost
            // latin1Damage() draws anew for each word, so one name can mix both kinds of damage.
            for (QString& w : words) w = s_.chance(50) ? s_.latin1Damage(w) : s_.oneAccentLost(w);
            break;
        }
    }
    QString text = words.join(u' ');
    if (!form.isEmpty()) text += u' ' + form;
    if (accents) text = Spelling::withoutAccents(text);
    if (wholeCase) text = s_.anotherCase(text);
    return text;
}

EvalSet PartnerSetGenerator::make(std::size_t firms)
{
    EvalSet set;
    set.name = QStringLiteral("hu_partners");
    set.complete = true;
    set.kind = NameKind::Partner;
    std::vector<Firm> all;
    QSet<QString> seen;
    // Compares whole texts, so look-alikes pass but exact repeats do not; two equal names would
    // leave a query with two equally good answers.
    const auto add = [&](const Firm& f) {
        const QString t = f.text();
        if (seen.contains(t)) return;
        seen.insert(t);
        all.push_back(f);
    };
    // Can end up to two firms above the request: with 99 of 100 present, a firm and two
    // look-alikes make 102. It ends only once enough different texts have been drawn.
    while (all.size() < firms) {
        const Firm f = oneFirm();
        add(f);
        // Look-alikes of two in five firms.
        if (s_.chance(40)) {
            const int n = 1 + s_.below(2);
            // Each look-alike starts from f itself, not from the one before, so it is one change
            // away from the firm.
            for (int i = 0; i < n; ++i) add(lookAlike(f));
        }
    }
    for (const Firm& f : all) {
        // The variant is passed as a callback, so its random draws are made only if addGenerated()
        // calls it.
        set.addGenerated(s_.below(100), f.text(), [&] { return variant(f); });
    }
    return set;
}
