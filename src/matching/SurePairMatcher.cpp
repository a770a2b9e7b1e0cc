#include "matching/SurePairMatcher.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

struct Slot {
    int code = 0;
    size_t index = 0;
    bool unique = true;
};

// Key -> the one record holding it, or marked not unique.
QHash<QString, Slot> slotsOf(const std::vector<SureRecord>& records, NameKind kind, std::vector<QString>& keys)
{
    QHash<int, QString> keyOfCode;
    QHash<int, bool> codeClear;
    keys.resize(records.size());
    keyOfCode.reserve(qsizetype(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        keys[i] = SurePairMatcher::keyOf(records[i], kind);
        const auto it = keyOfCode.constFind(records[i].code);
        if (it == keyOfCode.constEnd()) {
            keyOfCode.insert(records[i].code, keys[i]);
            codeClear.insert(records[i].code, true);
        } else if (*it != keys[i]) {
            codeClear[records[i].code] = false;
        }
    }
    QHash<QString, Slot> byKey;
    byKey.reserve(qsizetype(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        if (keys[i].isEmpty()) continue;
        const int code = records[i].code;
        auto it = byKey.find(keys[i]);
        if (it == byKey.end()) {
            byKey.insert(keys[i], Slot{code, i, codeClear.value(code)});
        } else if (it->code != code || !codeClear.value(code)) {
            it->unique = false;
        }
    }
    // A key whose one code also carries another key is no sure key either.
    for (auto it = byKey.begin(); it != byKey.end(); ++it)
        if (!codeClear.value(it->code)) it->unique = false;
    return byKey;
}

// Keys that a record of the list holds with one word more: "soproni tetofedo" when the list holds
// "soproni tetofedo kkt", "kaposvari gyumolcstermeszto nyrt" when it holds "... iv nyrt". A name
// equal to such a key may be the longer one's copy with that word lost.
QSet<QString> shortenedKeys(const std::vector<QString>& keys)
{
    QSet<QString> out;
    for (const QString& key : keys) {
        // An item's key ends with its type after 0x1f: only the name loses a word.
        const qsizetype typeAt = key.indexOf(QChar(0x1f));
        const QString type = typeAt < 0 ? QString() : key.mid(typeAt);
        const QStringList words = key.left(typeAt < 0 ? key.size() : typeAt).split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2) continue;
        for (qsizetype i = 0; i < words.size(); ++i) {
            QStringList shorter = words;
            shorter.removeAt(i);
            out.insert(shorter.join(u' ') + type);
        }
    }
    return out;
}

} // namespace

QString SurePairMatcher::keyOf(const SureRecord& record, NameKind kind)
{
    const QString name = normalizeName(record.name, kind);
    if (name.isEmpty() || kind != NameKind::Item) return name;
    // The type must agree as well; an empty type agrees only with an empty one.
    return name + QChar(0x1f) + normalizeItemType(record.type);
}

std::vector<std::pair<size_t, size_t>> SurePairMatcher::match(const std::vector<SureRecord>& billing,
                                                              const std::vector<SureRecord>& logistics, NameKind kind)
{
    std::vector<QString> keys3, keys4;
    const QHash<QString, Slot> slots3 = slotsOf(billing, kind, keys3);
    const QHash<QString, Slot> slots4 = slotsOf(logistics, kind, keys4);
    QSet<QString> longerHeld = shortenedKeys(keys3);
    longerHeld.unite(shortenedKeys(keys4));
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < billing.size(); ++i) {
        if (keys3[i].isEmpty() || longerHeld.contains(keys3[i])) continue;
        const Slot s3 = slots3.value(keys3[i]);
        if (!s3.unique || s3.index != i) continue; // a repeated record pairs once, by its first row
        const auto it = slots4.constFind(keys3[i]);
        if (it == slots4.constEnd() || !it->unique) continue;
        out.emplace_back(i, it->index);
    }
    return out;
}
