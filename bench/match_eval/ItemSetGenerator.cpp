/*
 * Builds a set of Hungarian shop articles from small word lists and number ranges. oneItem() makes
 * an article as a row of typed pieces, text() writes it out plainly, and variant() alters the
 * pieces and then the finished string to imitate another system's spelling. make() first gathers
 * distinct articles and only then hands each to EvalSet::addGenerated(), which decides the sides
 * it goes to. The kind of a piece steers the changes: words get typing errors and cuts, amounts
 * get other units, and sizes get another times sign.
 */
#include "ItemSetGenerator.h"

#include <QSet>

namespace {

// Writes up to four significant digits with a decimal comma and no trailing zeros: 0.75 gives
// "0,75" and 4 gives "4".
QString decimal(double v)
{
    QString t = QString::number(v, 'g', 4);
    t.replace(u'.', u',');
    return t;
}

} // namespace

// In all seven product groups the second piece is a word that describes the first; variant()
// counts on this when it leaves one out.
ItemSetGenerator::Item ItemSetGenerator::oneItem()
{
    // A word piece may hold several words, such as "LED izzó", which then move, swap or drop out
    // together.
    const auto word = [](const QString& w) { return Piece{Piece::Word, w, {}}; };
    const auto amount = [](const QString& v, const QString& unit) { return Piece{Piece::Amount, v, unit}; };
    const auto size = [](const QString& v) { return Piece{Piece::Size, v, {}}; };
    Item item;
    switch (s_.below(7)) {
    case 0:
        item = {word("Csavar"),
                word(s_.pick(QStringList{"hatlapfejű", "süllyesztett fejű", "lencsefejű", "imbuszfejű"})),
                size(QStringLiteral("M%1x%2")
                         .arg(s_.pick(QList<int>{4, 5, 6, 8, 10, 12}))
                         .arg(s_.pick(QList<int>{16, 20, 25, 30, 40, 50, 60, 80}))),
                word(s_.pick(QStringList{"horganyzott", "rozsdamentes", "fekete"}))};
        break;
    case 1:
        item = {word(s_.pick(QStringList{"Falfesték", "Zománcfesték", "Alapozó", "Lazúr"})),
                word(s_.pick(QStringList{"beltéri", "kültéri", "vízbázisú", "oldószeres"})),
                word(s_.pick(QStringList{"fehér", "fekete", "piros", "szürke", "zöld", "mahagóni", "dió"})),
                amount(decimal(s_.pick(QList<double>{0.75, 2.5, 4, 5, 10, 15})), "l")};
        break;
    case 2:
        item = {word(s_.pick(QStringList{"Cement", "Gipsz", "Csemperagasztó", "Vakolat", "Esztrichbeton", "Fugázó"})),
                word(s_.pick(QStringList{"szürke", "fehér", "flexibilis", "gyorskötő", "normál"})),
                amount(QString::number(s_.pick(QList<int>{1, 2, 5, 20, 25, 40})), "kg")};
        break;
    case 3:
        item = {word("Kábel"), word(s_.pick(QStringList{"MT", "NYM-J", "MBCU", "H07RN-F"})),
                size(QStringLiteral("%1x%2")
                         .arg(s_.pick(QList<int>{2, 3, 4, 5}))
                         .arg(decimal(s_.pick(QList<double>{0.75, 1, 1.5, 2.5, 4})))),
                amount(QString::number(s_.pick(QList<int>{10, 25, 50, 100})), "m")};
        break;
    case 4:
        item = {word(s_.pick(QStringList{"Nyomócső", "Lefolyócső", "Védőcső"})),
                word(s_.pick(QStringList{"KPE", "PVC", "PP"})),
                amount(QString::number(s_.pick(QList<int>{16, 20, 25, 32, 40, 50, 63, 110})), "mm"),
                amount(QString::number(s_.pick(QList<int>{6, 10, 16})), "bar")};
        break;
    case 5:
        item = {word(s_.pick(QStringList{"LED izzó", "LED fénycső", "Halogén izzó"})),
                word(s_.pick(QStringList{"E27", "E14", "GU10", "G13"})),
                amount(QString::number(s_.pick(QList<int>{4, 6, 8, 10, 12, 18})), "W"),
                word(s_.pick(QStringList{"meleg fehér", "hideg fehér", "természetes fehér"}))};
        break;
    default:
        item = {
            word(s_.pick(QStringList{"Ásványvíz", "Szörp", "Narancslé", "Üdítőital", "Tej"})),
            word(s_.pick(QStringList{"szénsavas", "szénsavmentes", "enyhén szénsavas", "zsírszegény", "cukormentes"})),
            amount(decimal(s_.pick(QList<double>{0.33, 0.5, 1, 1.5, 2})), "l")};
        if (s_.chance(40)) item.push_back(amount(QString::number(s_.pick(QList<int>{6, 12, 24})), "db"));
        break;
    }
    return item;
}

QString ItemSetGenerator::text(const Item& item)
{
    QStringList parts;
    // Only an amount has its unit added, after a space; other kinds print their text alone.
    for (const Piece& p : item) parts << (p.kind == Piece::Amount ? p.text + u' ' + p.unit : p.text);
    return parts.join(u' ');
}

// Compares with the exact units that oneItem() uses. Others, such as "bar" or an already respelled
// "liter", come back as they are, so a second pass does no harm.
QString ItemSetGenerator::unitSpelling(const QString& unit)
{
    if (unit == "l") return s_.pick(QStringList{"l", "L", "liter", "ltr", "lit."});
    if (unit == "kg") return s_.pick(QStringList{"kg", "KG", "kg.", "kilogramm", "Kg"});
    if (unit == "m") return s_.pick(QStringList{"m", "méter", "fm", "M"});
    if (unit == "mm") return s_.pick(QStringList{"mm", "MM", "milliméter"});
    if (unit == "W") return s_.pick(QStringList{"W", "w", "watt", "Watt"});
    if (unit == "db") return s_.pick(QStringList{"db", "darab", "DB", "db-os"});
    return unit;
}

// Applies one to three changes, and the same one may come up twice. Some do nothing to a given
// article and two swaps cancel out, so the result can equal the original text.
QString ItemSetGenerator::variant(const Item& item)
{
    Item v = item;
    const int changes = 1 + s_.below(3);
    bool wholeCase = false;
    bool accents = false;
    for (int c = 0; c < changes; ++c) {
        switch (s_.below(9)) {
        case 0: wholeCase = true; break;
        case 1: accents = true; break;
        case 2: // units spelled otherwise, glued to the number or not
            for (Piece& p : v) {
                if (p.kind == Piece::Amount) {
                    p.unit = unitSpelling(p.unit);
                    if (s_.chance(50)) {
                        // The glued amount becomes a size, so text() adds no space for the emptied
                        // unit and a later round does not respell it: "25 kg" turns into "25kg".
                        p.text += p.unit;
                        p.unit.clear();
                        p.kind = Piece::Size;
                    }
                }
            }
            break;
        case 3: // decimal point for comma; sizes spaced or with another times sign
            for (Piece& p : v) {
                if (p.kind != Piece::Word) {
                    p.text.replace(u',', u'.');
                    // Only sizes have a times sign to change: "3x2,5" can become "3*2.5", the
                    // comma having been replaced just before.
                    if (p.kind == Piece::Size && s_.chance(50))
                        p.text.replace(QStringLiteral("x"), s_.pick(QStringList{" x ", "X", "*", " * "}));
                }
            }
            break;
        case 4:
        case 5: { // a typing error
            std::vector<std::size_t> words;
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i].kind == Piece::Word) words.push_back(i);
            }
            if (!words.empty()) {
                // The error goes into the first word of the chosen piece, so of "süllyesztett
                // fejű" only "süllyesztett" is affected.
                Piece& p = v[s_.pick(words)];
                QStringList parts = p.text.split(u' ');
                parts[0] = s_.typo(parts[0]);
                p.text = parts.join(u' ');
            }
            break;
        }
        case 6: // long words cut short
            for (Piece& p : v) {
                if (p.kind == Piece::Word && s_.chance(50)) {
                    QStringList parts = p.text.split(u' ');
                    for (QString& w : parts) w = s_.cut(w);
                    p.text = parts.join(u' ');
                }
            }
            break;
        case 7: // the size or amount put first, or the first two pieces swapped
            if (v.size() >= 3) {
                // The rotation brings the last piece to the front: "Cement szürke 25 kg" becomes
                // "25 kg Cement szürke".
                if (s_.chance(50))
                    std::swap(v[0], v[1]);
                else
                    std::rotate(v.begin(), v.end() - 1, v.end());
            }
            break;
        default: // a describing word left out
            // Goes by position, so after an earlier swap or rotation it can take the product word
            // instead. At least two pieces remain.
            if (v.size() >= 3 && v[1].kind == Piece::Word) v.erase(v.begin() + 1);
            break;
        }
    }
    // simplified() removes the double spaces that repeated spacing of a times sign leaves. Accents
    // and capitals wait until here because the steps above look for exact text such as "kg" or
    // "x", which a change of case would hide from them.
    QString t = text(v).simplified();
    if (accents) t = Spelling::withoutAccents(t);
    if (wholeCase) t = s_.anotherCase(t);
    return t;
}

EvalSet ItemSetGenerator::make(std::size_t items)
{
    EvalSet set;
    set.name = QStringLiteral("hu_items");
    set.complete = true;
    set.kind = NameKind::Item;
    std::vector<Item> all;
    QSet<QString> seen;
    std::size_t misses = 0;
    // The lists allow a limited number of articles, so the loop gives up after 20 repeats per
    // article asked for, counted over the whole run: 2000 for 100 articles. The set may then be
    // smaller than requested.
    while (all.size() < items && misses < items * 20) {
        const Item item = oneItem();
        const QString t = text(item);
        if (seen.contains(t)) {
            ++misses;
            continue;
        }
        // Distinct texts keep set.complete true: an article that goes to side a alone has no equal
        // on side b.
        seen.insert(t);
        all.push_back(item);
    }
    for (const Item& item : all) {
        // The roll is drawn first, and variant() runs inside the call only when side a gets a
        // record, so an article kept for side b alone uses no further random draws.
        set.addGenerated(s_.below(100), text(item), [&] { return variant(item); });
    }
    return set;
}
