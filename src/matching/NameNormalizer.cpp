#include "matching/NameNormalizer.h"

#include "matching/AccentFolder.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// A run of folded words that stands for one word.
struct Phrase {
    // Compared with the words after folding, so an entry with an accent or a capital would not
    // match.
    QStringList words;
    QString canonical;
};

// Company forms and the family endings ("and partner", "and sons", "and daughter"), for every
// kind of name. Longer phrases first.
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
        {{"egyeni", "vallalkozo"}, "ev"},
        {{"e", "v"}, "ev"},
        {{"ev"}, "ev"},
        {{"nonprofit"}, "nonprofit"},
        {{"non", "profit"}, "nonprofit"},
        {{"es", "tarsa"}, "estsa"},
        {{"es", "tarsai"}, "estsa"},
        {{"es", "tsa"}, "estsa"},
        {{"&", "tarsa"}, "estsa"},
        {{"&", "tarsai"}, "estsa"},
        {{"&", "tsa"}, "estsa"},
        {{"es", "fiai"}, "esfiai"},
        {{"&", "fiai"}, "esfiai"},
        {{"es", "fia"}, "esfia"},
        {{"&", "fia"}, "esfia"},
        {{"es", "lanyai"}, "eslanyai"},
        {{"&", "lanyai"}, "eslanyai"},
        {{"es", "lanya"}, "eslanya"},
        {{"&", "lanya"}, "eslanya"},
        {{"&"}, "es"},
    };
    return phrases;
}

// A word -> word table looked up by a view of the word, without making a string of it.
class Lookup {
public:
    Lookup(std::initializer_list<std::pair<QString, QString>> entries) : entries_(entries)
    {
        // find searches by halving, which works only on sorted keys; sorting here lets the tables
        // be written in any order.
        std::sort(entries_.begin(), entries_.end());
    }
    // Returns a pointer into the table, or null when the word is not a key. The tables are static
    // locals, so the pointer stays valid after the call.
    const QString* find(QStringView key) const
    {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                         [](const auto& e, QStringView k) { return QStringView(e.first) < k; });
        // lower_bound stops at the first key not less than the word, which may be a different key,
        // so equality is still to be checked.
        return it != entries_.end() && QStringView(it->first) == key ? &it->second : nullptr;
    }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

// Abbreviations spelled out when a dot follows them.
const Lookup& partnerAbbreviations()
{
    static const Lookup map{
        {"ker", "kereskedelmi"},    {"keresk", "kereskedelmi"},
        {"szolg", "szolgaltato"},   {"ip", "ipari"},
        {"vall", "vallalkozas"},    {"mg", "mezogazdasagi"},
        {"mezog", "mezogazdasagi"}, {"szov", "szovetkezet"},
        {"alt", "altalanos"},       {"ep", "epito"},
        {"epit", "epito"},          {"gep", "gepipari"},
        {"fuv", "fuvarozo"},        {"szall", "szallitmanyozo"},
        {"forg", "forgalmazo"},     {"gyart", "gyarto"},
        {"tanacsad", "tanacsado"},  {"kozl", "kozlekedesi"},
        {"ny", "nyugati"},          {"tsz", "termeloszovetkezet"},
        {"egyes", "egyesulet"},     {"int", "intezet"},
        {"isk", "iskola"},          {"korh", "korhaz"},
        {"kp", "kozpont"},          {"szerv", "szerviz"},
        {"techn", "technikai"},     {"testv", "testverek"},
    };
    return map;
}

const Lookup& itemAbbreviations()
{
    // Used for items in place of the partner table, never together with it, so an abbreviation
    // wanted for both kinds has to stand in both.
    static const Lookup map{
        {"horg", "horganyzott"},
        {"rozsdam", "rozsdamentes"},
        {"alu", "aluminium"},
        {"mua", "muanyag"},
        {"hlf", "hatlapfeju"},
        {"hatlapf", "hatlapfeju"},
        {"fest", "festett"},
        {"kul", "kulso"},
        {"bel", "belso"},
        {"feh", "feher"},
        {"fek", "fekete"},
        {"term", "termek"},
        {"tart", "tartozek"},
        {"kesz", "keszlet"},
        {"atm", "atmero"},
        {"hossz", "hosszu"},
        {"szel", "szeles"},
        {"vast", "vastag"},
        {"menet", "menetes"},
        {"szig", "szigetelt"},
        {"kerek", "kerek"},
        {"csom", "csom"},
        {"db", "db"},
        {"kb", "korulbelul"},
    };
    return map;
}

// Unit words of items and their one spelling.
const Lookup& units()
{
    // Serves splitGluedUnits, which needs to know whether the letters after a number are a unit,
    // and write, which needs the one spelling. Units that are already in that spelling are listed
    // too, or "5kg" would not be split and "5 kg" not joined.
    static const Lookup map{
        {"db", "db"},         {"darab", "db"},  {"drb", "db"},      {"l", "l"},           {"liter", "l"},
        {"litre", "l"},       {"lit", "l"},     {"kg", "kg"},       {"kilogramm", "kg"},  {"kilo", "kg"},
        {"g", "g"},           {"gr", "g"},      {"gramm", "g"},     {"dkg", "dkg"},       {"dekagramm", "dkg"},
        {"dl", "dl"},         {"cl", "cl"},     {"ml", "ml"},       {"milliliter", "ml"}, {"deciliter", "dl"},
        {"m", "m"},           {"meter", "m"},   {"cm", "cm"},       {"centimeter", "cm"}, {"mm", "mm"},
        {"millimeter", "mm"}, {"km", "km"},     {"m2", "m2"},       {"m3", "m3"},         {"nm", "m2"},
        {"fm", "fm"},         {"csom", "csom"}, {"csomag", "csom"}, {"cs", "csom"},       {"t", "t"},
        {"tonna", "t"},       {"par", "par"},   {"tekercs", "tek"}, {"tek", "tek"},       {"doboz", "doboz"},
        {"zsak", "zsak"},
    };
    return map;
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019) || c == QChar(0x02BC);
}

bool isWordChar(QChar c)
{
    // Combining marks count as part of the word, so a letter followed by its accent as a separate
    // character is not cut in two.
    return c.isLetterOrNumber() || c.isMark();
}

bool isNumber(QStringView word)
{
    // Digits with dots between them pass, such as "12" or "12.5"; "m8" fails on its first
    // character and "5kg" on its last. cut has already turned a decimal comma into a dot.
    if (word.isEmpty() || !word.front().isDigit() || !word.back().isDigit()) return false;
    for (const QChar c : word) {
        if (!c.isDigit() && c != u'.') return false;
    }
    return true;
}

// Whether a word can start one of the company phrases (most words cannot: a cheap test first).
bool mayStartPhrase(QStringView word)
{
    // Built once from the phrase table itself, so a phrase added there is covered without a change
    // here. Each phrase needs a first word that is not empty, because its first character is read
    // unchecked.
    static const std::u16string firsts = [] {
        std::u16string chars;
        for (const Phrase& p : companyPhrases()) {
            const char16_t c = p.words.front().front().unicode();
            if (chars.find(c) == std::u16string::npos) chars.push_back(c);
        }
        return chars;
    }();
    return !word.isEmpty() && firsts.find(word.front().unicode()) != std::u16string::npos;
}

} // namespace

// Words as cut from a text: folded, and case-folded with accents when asked for. A word spans
// folded[fBegin, fEnd) and accented[aBegin, aEnd) (or its folded span when accentIsFolded).
struct NameFolder::Work {
    struct Word {
        std::size_t fBegin{0};
        std::size_t fEnd{0};
        std::size_t aBegin{0};
        std::size_t aEnd{0};
        qsizetype rawBegin{0}; // where it stands in the text cut
        qsizetype rawEnd{0};
        bool dotted{false}; // a dot closed it: an abbreviation
        // Set for words that have no span in the accented buffer: an ampersand and the two halves
        // of a split number and unit.
        bool accentIsFolded{false};
    };

    std::u16string folded;
    std::u16string accented;
    std::vector<Word> words;
    // Working space of splitGluedUnits, swapped with words at its end so that both keep their
    // storage.
    std::vector<Word> split;

    QStringView foldedOf(const Word& w) const
    {
        return QStringView(folded.data() + w.fBegin, static_cast<qsizetype>(w.fEnd - w.fBegin));
    }
    QStringView accentedOf(const Word& w) const
    {
        // Must come first: such a word's accented offsets are left at 0 and would give an empty
        // text.
        if (w.accentIsFolded) return foldedOf(w);
        return QStringView(accented.data() + w.aBegin, static_cast<qsizetype>(w.aEnd - w.aBegin));
    }

    void cut(QStringView text, bool withAccents);
    void splitGluedUnits();
    void write(NameKind kind, WordList& foldedOut, WordList* accentedOut,
               std::vector<TextSpan>* spansOut = nullptr) const;
};

namespace {

constexpr char16_t kAmpersand = u'&';

// What an abbreviation closed by a dot stands for; empty when it is none.
QString expandAbbreviation(QStringView folded, bool dotted, NameKind kind)
{
    // Without the dot the word is left alone: "ker." becomes "kereskedelmi", but a plain "ker"
    // stays.
    if (!dotted) return {};
    const Lookup& map = kind == NameKind::Item ? itemAbbreviations() : partnerAbbreviations();
    // The table goes before the "ip" ending. The length test below keeps that rule to words with
    // at least two letters before "ip".
    if (const QString* full = map.find(folded)) return *full;
    // Compounds cut short after "ip.": "épitőip." -> "epitoipari".
    if (folded.size() > 3 && folded.endsWith(QLatin1String("ip"))) return folded.toString() + QLatin1String("ari");
    return {};
}

} // namespace

// Cuts text into words, folding case and accents on the way; with accents, text must be
// case-folded already (the accented spelling is kept as it stands).
void NameFolder::Work::cut(QStringView text, bool withAccents)
{
    const AccentFolder& folder = AccentFolder::instance();
    folded.clear();
    accented.clear();
    words.clear();
    Word current;
    qsizetype rawLength = 0; // characters of text in the current word
    QChar last;              // its last character of text
    auto flush = [&](bool dotted, qsizetype at) {
        if (rawLength == 0) return;
        rawLength = 0;
        current.rawEnd = at;
        current.fEnd = folded.size();
        current.aEnd = accented.size();
        current.dotted = dotted;
        if (current.fEnd > current.fBegin) {
            words.push_back(current);
        } else {
            // Nothing left once folded (combining marks alone).
            accented.resize(current.aBegin);
        }
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (isWordChar(c)) {
            if (rawLength == 0) {
                current.fBegin = folded.size();
                current.aBegin = accented.size();
                current.rawBegin = i;
            }
            folder.append(QStringView(&c, 1), folded);
            if (withAccents) accented.push_back(c.unicode());
            ++rawLength;
            last = c;
            continue;
        }
        const bool nextIsDigit = i + 1 < n && text.at(i + 1).isDigit();
        const bool nextIsLetter = i + 1 < n && text.at(i + 1).isLetter();
        if ((c == u'.' || c == u',') && rawLength > 0 && last.isDigit() && nextIsDigit) {
            // A decimal separator, written either way, inside a number.
            folded.push_back(u'.');
            if (withAccents) accented.push_back(u'.');
            ++rawLength;
            last = QChar(u'.');
            continue;
        }
        if (isApostrophe(c) && rawLength > 0 && nextIsLetter) continue; // "Joe's" -> "joes"
        flush(c == u'.', i);
        if (c == kAmpersand) {
            Word amp;
            amp.rawBegin = i;
            amp.rawEnd = i + 1;
            amp.fBegin = folded.size();
            folded.push_back(kAmpersand);
            amp.fEnd = folded.size();
            amp.accentIsFolded = true;
            words.push_back(amp);
        }
    }
    flush(false, n);
}

// For items: "5kg" -> "5" "kg" when the letters after the number are a unit.
void NameFolder::Work::splitGluedUnits()
{
    split.clear();
    for (const Word& w : words) {
        const QStringView f = foldedOf(w);
        qsizetype digits = 0;
        while (digits < f.size() && (f.at(digits).isDigit() || f.at(digits) == u'.')) ++digits;
        if (digits > 0 && digits < f.size() && f.at(digits - 1).isDigit() && units().find(f.mid(digits))) {
            Word number;
            number.rawBegin = w.rawBegin;
            number.rawEnd = w.rawEnd;
            number.fBegin = w.fBegin;
            number.fEnd = w.fBegin + static_cast<std::size_t>(digits);
            number.accentIsFolded = true;
            Word unit = number;
            unit.fBegin = number.fEnd;
            unit.fEnd = w.fEnd;
            unit.dotted = w.dotted;
            split.push_back(number);
            split.push_back(unit);
        } else {
            split.push_back(w);
        }
    }
    words.swap(split);
}

void NameFolder::Work::write(NameKind kind, WordList& foldedOut, WordList* accentedOut,
                             std::vector<TextSpan>* spansOut) const
{
    std::size_t i = 0;
    // A word made of the words i .. i + used - 1 of the text.
    auto put = [&](QStringView f, QStringView a, QStringView fTail = {}, QStringView aTail = {}, std::size_t used = 1) {
        foldedOut.append(f, fTail);
        if (accentedOut) accentedOut->append(a, aTail);
        if (spansOut) {
            const qsizetype begin = words[i].rawBegin;
            spansOut->push_back({begin, words[i + used - 1].rawEnd - begin});
        }
    };
    const std::vector<Phrase>& phrases = companyPhrases();
    const std::size_t n = words.size();
    while (i < n) {
        // Company forms and the "and partner" ending.
        const Phrase* matched = nullptr;
        if (mayStartPhrase(foldedOf(words[i]))) {
            for (const Phrase& p : phrases) {
                const auto len = static_cast<std::size_t>(p.words.size());
                if (i + len > n) continue;
                bool ok = true;
                for (std::size_t k = 0; k < len && ok; ++k)
                    ok = foldedOf(words[i + k]) == QStringView(p.words.at(static_cast<qsizetype>(k)));
                if (ok) {
                    matched = &p;
                    break;
                }
            }
        }
        if (matched) {
            const auto len = static_cast<std::size_t>(matched->words.size());
            put(matched->canonical, matched->canonical, {}, {}, len);
            i += len;
            continue;
        }

        const Word& w = words[i];
        const QStringView f = foldedOf(w);
        if (kind == NameKind::Item) {
            // A number followed by a unit is one word; a unit word alone takes its one spelling.
            if (isNumber(f) && i + 1 < n) {
                if (const QString* unit = units().find(foldedOf(words[i + 1]))) {
                    put(f, f, *unit, *unit, 2);
                    i += 2;
                    continue;
                }
            }
            if (const QString* unit = units().find(f)) {
                put(*unit, *unit);
                ++i;
                continue;
            }
        }
        const QString expanded = expandAbbreviation(f, w.dotted, kind);
        if (!expanded.isEmpty())
            put(expanded, expanded);
        else if (accentedOut)
            put(f, accentedOf(w).toString().normalized(QString::NormalizationForm_C));
        else
            put(f, {});
        ++i;
    }
}

QStringList WordList::toStringList() const
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(size()));
    for (std::size_t i = 0; i < size(); ++i) list.append(at(i).toString());
    return list;
}

NameFolder::NameFolder(NameKind kind) : kind_(kind), work_(std::make_unique<Work>()) {}

// Defined here and not in the header because deleting the Work behind the unique_ptr needs its
// full definition, which only this file has.
NameFolder::~NameFolder() = default;

// The result is the folder's own list, which the next call clears and refills; a caller that needs
// it longer must copy it. For the same reason one folder must not be used by two threads at once.
const WordList& NameFolder::fold(QStringView text)
{
    // The accent folder folds case as well, so the text needs no case folding of its own.
    work_->cut(text, false);
    if (kind_ == NameKind::Item) work_->splitGluedUnits();
    words_.clear();
    work_->write(kind_, words_, nullptr);
    return words_;
}

NormalizedName NameNormalizer::normalize(const QString& text, NameKind kind, bool withAccents)
{
    NameFolder::Work work;
    if (withAccents)
        work.cut(text.toCaseFolded(), true);
    else
        work.cut(text, false);
    if (kind == NameKind::Item) work.splitGluedUnits();
    WordList folded;
    WordList accented;
    work.write(kind, folded, withAccents ? &accented : nullptr);
    NormalizedName result;
    result.folded = folded.toStringList();
    if (withAccents) result.accented = accented.toStringList();
    return result;
}
std::vector<TextSpan> NameNormalizer::spans(const QString& text, NameKind kind)
{
    NameFolder::Work work;
    work.cut(text, false);
    if (kind == NameKind::Item) work.splitGluedUnits();
    WordList folded;
    std::vector<TextSpan> out;
    work.write(kind, folded, nullptr, &out);
    return out;
}

QString normalizeName(const QString& text, NameKind kind)
{
    return NameNormalizer::normalize(text, kind, false).folded.join(u' ');
}

// Phrases, units and expanded abbreviations come out unaccented here as well; only the other words
// keep their accents.
QString normalizeNameKeepingAccents(const QString& text, NameKind kind)
{
    return NameNormalizer::normalize(text, kind, true).accented.join(u' ');
}

// Item types follow the item rules, so unit spellings and item abbreviations are evened out in
// them too.
QString normalizeItemType(const QString& text)
{
    return normalizeName(text, NameKind::Item);
}
