#include "matching/NameNormalizer.h"

#include "matching/AccentFolder.h"

#include <QHash>

#include <array>
#include <vector>

namespace {

// One word as cut from the text: case-folded with accents, its folded form, and whether a dot
// closed it (an abbreviation).
struct RawWord {
    QString accented;
    QString folded;
    bool dotted{false};
};

// A run of folded words that stands for one word.
struct Phrase {
    QStringList words;
    QString canonical;
};

// Company forms and the "and partner" ending, for every kind of name. Longer phrases first.
const std::vector<Phrase>& companyPhrases()
{
    static const std::vector<Phrase> phrases{
        {{"korlatolt", "felelossegu", "tarsasag"}, "kft"},
        {{"zartkoruen", "mukodo", "reszvenytarsasag"}, "zrt"},
        {{"zartkoruen", "mukodo", "rt"}, "zrt"},
        {{"nyilvanosan", "mukodo", "reszvenytarsasag"}, "nyrt"},
        {{"nyilvanosan", "mukodo", "rt"}, "nyrt"},
        {{"kozkereseti", "tarsasag"}, "kkt"},
        {{"beteti", "tarsasag"}, "bt"},
        {{"kozhasznu", "tarsasag"}, "kht"},
        {{"k", "f", "t"}, "kft"},
        {{"z", "r", "t"}, "zrt"},
        {{"r", "t"}, "rt"},
        {{"b", "t"}, "bt"},
        {{"reszvenytarsasag"}, "rt"},
        {{"kft"}, "kft"},
        {{"bt"}, "bt"},
        {{"zrt"}, "zrt"},
        {{"nyrt"}, "nyrt"},
        {{"kkt"}, "kkt"},
        {{"rt"}, "rt"},
        {{"kht"}, "kht"},
        {{"nonprofit"}, "nonprofit"},
        {{"non", "profit"}, "nonprofit"},
        {{"es", "tarsa"}, "estsa"},
        {{"es", "tarsai"}, "estsa"},
        {{"es", "tsa"}, "estsa"},
        {{"&", "tarsa"}, "estsa"},
        {{"&", "tarsai"}, "estsa"},
        {{"&", "tsa"}, "estsa"},
        {{"&"}, "es"},
    };
    return phrases;
}

// Abbreviations spelled out when a dot follows them.
const QHash<QString, QString>& partnerAbbreviations()
{
    static const QHash<QString, QString> map{
        {"ker", "kereskedelmi"}, {"keresk", "kereskedelmi"}, {"szolg", "szolgaltato"},
        {"ip", "ipari"},         {"vall", "vallalkozas"},    {"mg", "mezogazdasagi"},
        {"mezog", "mezogazdasagi"}, {"szov", "szovetkezet"}, {"alt", "altalanos"},
        {"ep", "epito"},         {"epit", "epito"},          {"gep", "gepipari"},
        {"fuv", "fuvarozo"},     {"szall", "szallitmanyozo"}, {"forg", "forgalmazo"},
        {"gyart", "gyarto"},     {"tanacsad", "tanacsado"},  {"kozl", "kozlekedesi"},
        {"ny", "nyugati"},       {"tsz", "termeloszovetkezet"}, {"egyes", "egyesulet"},
        {"int", "intezet"},      {"isk", "iskola"},          {"korh", "korhaz"},
        {"kp", "kozpont"},       {"szerv", "szerviz"},       {"techn", "technikai"},
    };
    return map;
}

const QHash<QString, QString>& itemAbbreviations()
{
    static const QHash<QString, QString> map{
        {"horg", "horganyzott"}, {"rozsdam", "rozsdamentes"}, {"alu", "aluminium"},
        {"mua", "muanyag"},      {"hlf", "hatlapfeju"},       {"hatlapf", "hatlapfeju"},
        {"fest", "festett"},     {"kul", "kulso"},            {"bel", "belso"},
        {"feh", "feher"},        {"fek", "fekete"},           {"term", "termek"},
        {"tart", "tartozek"},    {"kesz", "keszlet"},         {"atm", "atmero"},
        {"hossz", "hosszu"},     {"szel", "szeles"},          {"vast", "vastag"},
        {"menet", "menetes"},    {"szig", "szigetelt"},       {"kerek", "kerek"},
        {"csom", "csom"},        {"db", "db"},                {"kb", "korulbelul"},
    };
    return map;
}

// Unit words of items and their one spelling.
const QHash<QString, QString>& units()
{
    static const QHash<QString, QString> map{
        {"db", "db"},       {"darab", "db"},     {"drb", "db"},
        {"l", "l"},         {"liter", "l"},      {"litre", "l"},    {"lit", "l"},
        {"kg", "kg"},       {"kilogramm", "kg"}, {"kilo", "kg"},
        {"g", "g"},         {"gr", "g"},         {"gramm", "g"},
        {"dkg", "dkg"},     {"dekagramm", "dkg"}, {"dl", "dl"},     {"cl", "cl"},
        {"ml", "ml"},       {"milliliter", "ml"}, {"deciliter", "dl"},
        {"m", "m"},         {"meter", "m"},      {"cm", "cm"},     {"centimeter", "cm"},
        {"mm", "mm"},       {"millimeter", "mm"}, {"km", "km"},
        {"m2", "m2"},       {"m3", "m3"},        {"nm", "m2"},     {"fm", "fm"},
        {"csom", "csom"},   {"csomag", "csom"},  {"cs", "csom"},
        {"t", "t"},         {"tonna", "t"},      {"par", "par"},   {"tekercs", "tek"},
        {"tek", "tek"},     {"doboz", "doboz"},  {"zsak", "zsak"},
    };
    return map;
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019) || c == QChar(0x02BC);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool isNumber(const QString& word)
{
    if (word.isEmpty() || !word.front().isDigit() || !word.back().isDigit())
        return false;
    for (const QChar c : word) {
        if (!c.isDigit() && c != u'.')
            return false;
    }
    return true;
}

// Cuts case-folded text into words, folding accents on the way.
std::vector<RawWord> cutWords(const QString& text)
{
    const AccentFolder& folder = AccentFolder::instance();
    std::vector<RawWord> words;
    QString current;
    auto flush = [&](bool dotted) {
        if (current.isEmpty())
            return;
        RawWord w;
        w.folded = folder.fold(current);
        w.accented = std::move(current);
        w.dotted = dotted;
        current = QString();
        if (!w.folded.isEmpty())
            words.push_back(std::move(w));
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (isWordChar(c)) {
            current.append(c);
            continue;
        }
        const bool nextIsDigit = i + 1 < n && text.at(i + 1).isDigit();
        const bool nextIsLetter = i + 1 < n && text.at(i + 1).isLetter();
        if ((c == u'.' || c == u',') && !current.isEmpty() && current.back().isDigit() && nextIsDigit) {
            // A decimal separator, written either way, inside a number.
            current.append(u'.');
            continue;
        }
        if (isApostrophe(c) && !current.isEmpty() && nextIsLetter)
            continue; // "Joe's" -> "joes"
        flush(c == u'.');
        if (c == u'&') {
            RawWord amp;
            amp.accented = amp.folded = QStringLiteral("&");
            words.push_back(std::move(amp));
        }
    }
    flush(false);
    return words;
}

// For items: "5kg" -> "5" "kg" when the letters after the number are a unit.
void splitGluedUnits(std::vector<RawWord>& words)
{
    std::vector<RawWord> out;
    out.reserve(words.size());
    for (RawWord& w : words) {
        qsizetype digits = 0;
        while (digits < w.folded.size() && (w.folded.at(digits).isDigit() || w.folded.at(digits) == u'.'))
            ++digits;
        if (digits > 0 && digits < w.folded.size() && w.folded.at(digits - 1).isDigit()
            && units().contains(w.folded.mid(digits))) {
            RawWord number{w.folded.left(digits), w.folded.left(digits), false};
            RawWord unit{w.folded.mid(digits), w.folded.mid(digits), w.dotted};
            out.push_back(std::move(number));
            out.push_back(std::move(unit));
        } else {
            out.push_back(std::move(w));
        }
    }
    words = std::move(out);
}

QString expandAbbreviation(const RawWord& w, NameKind kind)
{
    if (!w.dotted)
        return {};
    const QHash<QString, QString>& map =
        kind == NameKind::Item ? itemAbbreviations() : partnerAbbreviations();
    const auto it = map.constFind(w.folded);
    if (it != map.constEnd())
        return it.value();
    // Compounds cut short after "ip.": "épitőip." -> "epitoipari".
    if (w.folded.size() > 3 && w.folded.endsWith(QLatin1String("ip")))
        return w.folded + QLatin1String("ari");
    return {};
}

} // namespace

NormalizedName NameNormalizer::normalize(const QString& text, NameKind kind, bool withAccents)
{
    std::vector<RawWord> words = cutWords(text.toCaseFolded());
    if (kind == NameKind::Item)
        splitGluedUnits(words);

    NormalizedName result;
    result.folded.reserve(static_cast<qsizetype>(words.size()));
    if (withAccents)
        result.accented.reserve(static_cast<qsizetype>(words.size()));
    auto put = [&](const QString& folded, const QString& accented) {
        result.folded.append(folded);
        if (withAccents)
            result.accented.append(accented);
    };

    const std::vector<Phrase>& phrases = companyPhrases();
    const std::size_t n = words.size();
    std::size_t i = 0;
    while (i < n) {
        // Company forms and the "and partner" ending.
        const Phrase* matched = nullptr;
        for (const Phrase& p : phrases) {
            const auto len = static_cast<std::size_t>(p.words.size());
            if (i + len > n)
                continue;
            bool ok = true;
            for (std::size_t k = 0; k < len && ok; ++k)
                ok = words[i + k].folded == p.words.at(static_cast<qsizetype>(k));
            if (ok) {
                matched = &p;
                break;
            }
        }
        if (matched) {
            put(matched->canonical, matched->canonical);
            i += static_cast<std::size_t>(matched->words.size());
            continue;
        }

        const RawWord& w = words[i];
        if (kind == NameKind::Item) {
            // A number followed by a unit is one word; a unit word alone takes its one spelling.
            if (isNumber(w.folded) && i + 1 < n) {
                const auto unit = units().constFind(words[i + 1].folded);
                if (unit != units().constEnd()) {
                    const QString joined = w.folded + unit.value();
                    put(joined, joined);
                    i += 2;
                    continue;
                }
            }
            const auto unit = units().constFind(w.folded);
            if (unit != units().constEnd()) {
                put(unit.value(), unit.value());
                ++i;
                continue;
            }
        }
        const QString expanded = expandAbbreviation(w, kind);
        if (!expanded.isEmpty())
            put(expanded, expanded);
        else
            put(w.folded, withAccents ? w.accented.normalized(QString::NormalizationForm_C) : QString());
        ++i;
    }
    return result;
}

QString normalizeName(const QString& text, NameKind kind)
{
    return NameNormalizer::normalize(text, kind, false).folded.join(u' ');
}

QString normalizeNameKeepingAccents(const QString& text, NameKind kind)
{
    return NameNormalizer::normalize(text, kind, true).accented.join(u' ');
}

QString normalizeItemType(const QString& text)
{
    return normalizeName(text, NameKind::Item);
}
