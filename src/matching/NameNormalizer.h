#pragma once

#include <QString>
#include <QStringList>

// What a name denotes: the rules for numbers and units apply to items only.
enum class NameKind { Partner, Item };

// A name cut into comparable words. Both lists have one entry per word:
// `folded` without case and accents, `accented` without case but with its accents,
// so that an exact spelling can be told from a folded one.
struct NormalizedName {
    QStringList folded;
    QStringList accented;
};

// The one normalisation used wherever two names are compared:
// - Unicode case folding and accent folding (Qt's decomposition, marks dropped);
// - punctuation and runs of spaces become one separator; "&" reads as "és";
// - Hungarian company forms become one word each ("Kft.", "KFT", "Korlátolt Felelősségű
//   Társaság" -> "kft"; likewise bt, zrt, nyrt, kkt, rt, kht, nonprofit);
//   "és Társa", "és Tsa.", "& Tsa." -> "estsa";
// - common abbreviations written with a dot are spelled out ("Épitőip." -> "epitoipari");
// - for items, a number and its unit become one word ("5kg", "5 kg", "5 kilogramm" -> "5kg")
//   and unit words take one spelling (darab -> db, liter -> l, méter -> m, csomag -> csom).
class NameNormalizer {
public:
    // withAccents = false leaves NormalizedName::accented empty (cheaper when only folding is needed).
    static NormalizedName normalize(const QString& text, NameKind kind, bool withAccents = true);
};

// The folded words joined by single spaces: "Ábel és Társa Kft." -> "abel estsa kft".
QString normalizeName(const QString& text, NameKind kind);
// The same with accents kept: "Ábel és Társa Kft." -> "ábel estsa kft".
QString normalizeNameKeepingAccents(const QString& text, NameKind kind);
// An item type text ("sor2") under the item rules: "5 KG-os csom." -> "5kg os csom".
QString normalizeItemType(const QString& text);
