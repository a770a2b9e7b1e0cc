#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

// What a name denotes: the rules for numbers and units apply to items only.
enum class NameKind { Partner, Item };

// A name cut into comparable words. Both lists have one entry per word:
// `folded` without case and accents, `accented` without case but with its accents,
// so that an exact spelling can be told from a folded one.
struct NormalizedName {
    QStringList folded;
    QStringList accented;
};

// Where a word of a normalised name stands in the text it was made from (in UTF-16 units): the
// text's words it was made of, from the first one's start to the last one's end.
struct TextSpan {
    qsizetype start{0};
    qsizetype length{0};
    bool operator==(const TextSpan&) const = default;
};

// The one normalisation used wherever two names are compared:
// - Unicode case folding and accent folding (Qt's decomposition, marks dropped);
// - punctuation and runs of spaces become one separator; "&" reads as "és";
// - Hungarian company forms become one word each ("Kft.", "KFT", "Korlátolt Felelősségű
//   Társaság" -> "kft"; likewise bt, zrt, nyrt, kkt, rt, kht, nonprofit; the sole trader's
//   "e.v.", "EV", "egyéni vállalkozó" -> "ev");
//   "és Társa", "és Tsa.", "& Tsa." -> "estsa"; likewise the family endings "és Fiai" -> "esfiai",
//   "és Fia" -> "esfia", "és Lánya" -> "eslanya", "és Lányai" -> "eslanyai";
// - common abbreviations written with a dot are spelled out ("Épitőip." -> "epitoipari");
// - for items, a number and its unit become one word ("5kg", "5 kg", "5 kilogramm" -> "5kg")
//   and unit words take one spelling (darab -> db, liter -> l, méter -> m, csomag -> csom).
class NameNormalizer {
public:
    // withAccents = false leaves NormalizedName::accented empty (cheaper when only folding is needed).
    static NormalizedName normalize(const QString& text, NameKind kind, bool withAccents = true);
    // For every word of normalize(text, kind).folded, where it stands in text.
    static std::vector<TextSpan> spans(const QString& text, NameKind kind);
};

// Words one after another in one buffer. Reused from name to name, it allocates only while it grows.
class WordList {
public:
    void clear()
    {
        text_.clear();
        ends_.clear();
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    QStringView at(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return QStringView(text_.data() + begin, static_cast<qsizetype>(ends_[i] - begin));
    }
    // One word made of a and b written together.
    void append(QStringView a, QStringView b = {})
    {
        text_.append(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<std::size_t>(a.size()));
        text_.append(reinterpret_cast<const char16_t*>(b.utf16()), static_cast<std::size_t>(b.size()));
        ends_.push_back(text_.size());
    }
    QStringList toStringList() const;

private:
    std::u16string text_;
    std::vector<std::size_t> ends_;
};

// The folded words of many names, one name after another, as NameNormalizer::normalize gives
// them in NormalizedName::folded, without a string for every word: for building an index.
// It keeps its working space between names; use one per thread.
class NameFolder {
public:
    explicit NameFolder(NameKind kind);
    ~NameFolder();
    NameFolder(const NameFolder&) = delete;
    NameFolder& operator=(const NameFolder&) = delete;

    // Valid until the next call.
    const WordList& fold(QStringView text);

private:
    friend class NameNormalizer;
    struct Work;
    NameKind kind_;
    std::unique_ptr<Work> work_;
    WordList words_;
};

// The folded words joined by single spaces: "Ábel és Társa Kft." -> "abel estsa kft".
QString normalizeName(const QString& text, NameKind kind);
// The same with accents kept: "Ábel és Társa Kft." -> "ábel estsa kft".
QString normalizeNameKeepingAccents(const QString& text, NameKind kind);
// An item type text ("sor2") under the item rules: "5 KG-os csom." -> "5kg os csom".
QString normalizeItemType(const QString& text);
