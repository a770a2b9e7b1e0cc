#include "matching/SurePairMatcher.h"

#include "matching/ParallelWork.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace {

// Records of a side a thread takes at least.
constexpr std::size_t kMinPerThread = 4096;
// Keys and codes are spread over this many parts, each part's tables made by one thread.
int partsFor(std::size_t records)
{
    return records < 2 * kMinPerThread ? 1 : parallelwork::threads();
}

std::size_t partOf(std::size_t hash, int parts)
{
    return hash % static_cast<std::size_t>(parts);
}

struct Slot {
    int code = 0;
    size_t index = 0;
    bool unique = true;
};

// One side's keys and, per part of the keys, key -> the one record holding it (or marked not
// unique). A code that comes with two different keys makes none of its keys unique.
struct SideSlots {
    std::vector<QString> keys;
    std::vector<std::size_t> hashes;
    int parts = 1;
    std::vector<QHash<QString, Slot>> keyParts;

    const Slot* find(const QString& key, std::size_t hash) const
    {
        const QHash<QString, Slot>& part = keyParts[partOf(hash, parts)];
        const auto it = part.constFind(key);
        return it == part.constEnd() ? nullptr : &*it;
    }
};

SideSlots slotsOf(const std::vector<SureRecord>& records, std::vector<QString> keys)
{
    SideSlots side;
    side.keys = std::move(keys);
    const std::size_t n = records.size();
    side.hashes.resize(n);
    parallelwork::forRanges(n, kMinPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) side.hashes[i] = qHash(side.keys[i], 0);
    });
    side.parts = partsFor(n);
    const int parts = side.parts;

    // Per code (spread over the parts by code), whether every record of it has one key.
    std::vector<QHash<int, qsizetype>> firstOfCode(static_cast<std::size_t>(parts));
    std::vector<QSet<int>> unclear(static_cast<std::size_t>(parts));
    parallelwork::forParts(parts, [&](int p) {
        QHash<int, qsizetype>& first = firstOfCode[static_cast<std::size_t>(p)];
        QSet<int>& mixed = unclear[static_cast<std::size_t>(p)];
        first.reserve(static_cast<qsizetype>(n / static_cast<std::size_t>(parts) + 16));
        for (std::size_t i = 0; i < n; ++i) {
            const int code = records[i].code;
            if (partOf(static_cast<std::size_t>(qHash(code, 0)), parts) != static_cast<std::size_t>(p)) continue;
            const auto it = first.constFind(code);
            if (it == first.constEnd())
                first.insert(code, static_cast<qsizetype>(i));
            else if (side.keys[static_cast<std::size_t>(*it)] != side.keys[i])
                mixed.insert(code);
        }
    });
    const auto codeClear = [&](int code) {
        return !unclear[partOf(static_cast<std::size_t>(qHash(code, 0)), parts)].contains(code);
    };

    // Per key (spread over the parts by key), the record holding it, in input order.
    side.keyParts.resize(static_cast<std::size_t>(parts));
    parallelwork::forParts(parts, [&](int p) {
        QHash<QString, Slot>& byKey = side.keyParts[static_cast<std::size_t>(p)];
        byKey.reserve(static_cast<qsizetype>(n / static_cast<std::size_t>(parts) + 16));
        for (std::size_t i = 0; i < n; ++i) {
            if (side.keys[i].isEmpty() || partOf(side.hashes[i], parts) != static_cast<std::size_t>(p)) continue;
            const int code = records[i].code;
            const bool clear = codeClear(code);
            auto it = byKey.find(side.keys[i]);
            if (it == byKey.end())
                byKey.insert(side.keys[i], Slot{code, i, clear});
            else if (it->code != code || !clear)
                it->unique = false;
        }
    });
    return side;
}

// Marks the records of wanted whose key a record of keys holds with one word more: "soproni tetofedo" when
// the list holds "soproni tetofedo kkt", "kaposvari gyumolcstermeszto nyrt" when it holds "... iv
// nyrt". A name equal to such a key may be the longer one's copy with that word lost.
void markShortened(const std::vector<QString>& keys, const SideSlots& wanted, std::vector<std::atomic<bool>>& marks)
{
    parallelwork::forRanges(keys.size(), kMinPerThread, [&](std::size_t begin, std::size_t end) {
        QString shorter;
        for (std::size_t k = begin; k < end; ++k) {
            const QString& key = keys[k];
            // An item's key ends with its type after 0x1f: only the name loses a word.
            const qsizetype typeAt = key.indexOf(QChar(0x1f));
            const QStringView name = QStringView(key).left(typeAt < 0 ? key.size() : typeAt);
            const QStringView type = typeAt < 0 ? QStringView() : QStringView(key).mid(typeAt);
            if (!name.contains(u' ')) continue;
            qsizetype start = 0;
            while (start <= name.size()) {
                qsizetype stop = name.indexOf(u' ', start);
                if (stop < 0) stop = name.size();
                // The name without the word [start, stop) and one of its spaces.
                shorter.clear();
                if (start > 0) shorter.append(name.left(start - 1));
                if (stop < name.size()) {
                    if (!shorter.isEmpty()) shorter.append(u' ');
                    shorter.append(name.mid(stop + 1));
                }
                shorter.append(type);
                if (const Slot* s = wanted.find(shorter, qHash(shorter, 0)))
                    marks[s->index].store(true, std::memory_order_relaxed);
                start = stop + 1;
            }
        }
    });
}

} // namespace

QString SurePairMatcher::keyOf(const SureRecord& record, NameKind kind)
{
    const QString name = normalizeName(record.name, kind);
    if (name.isEmpty() || kind != NameKind::Item) return name;
    // The type must agree as well; an empty type agrees only with an empty one.
    return name + QChar(0x1f) + normalizeItemType(record.type);
}

std::vector<QString> SurePairMatcher::keysOf(const std::vector<SureRecord>& records, NameKind kind)
{
    std::vector<QString> keys(records.size());
    parallelwork::forRanges(records.size(), kMinPerThread, [&](std::size_t begin, std::size_t end) {
        // One folder per thread: the same words as normalizeName and normalizeItemType give.
        NameFolder names(kind);
        NameFolder types(NameKind::Item);
        const auto joined = [](const WordList& words, QString& out) {
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (w > 0) out.append(u' ');
                out.append(words.at(w));
            }
        };
        for (std::size_t i = begin; i < end; ++i) {
            QString key;
            joined(names.fold(records[i].name), key);
            if (!key.isEmpty() && kind == NameKind::Item) {
                key.append(QChar(0x1f));
                joined(types.fold(records[i].type), key);
            }
            keys[i] = std::move(key);
        }
    });
    return keys;
}

std::vector<std::pair<size_t, size_t>> SurePairMatcher::match(const std::vector<SureRecord>& billing,
                                                              const std::vector<SureRecord>& logistics, NameKind kind)
{
    return matchKeys(billing, keysOf(billing, kind), logistics, keysOf(logistics, kind));
}

std::vector<std::pair<size_t, size_t>> SurePairMatcher::matchKeys(const std::vector<SureRecord>& billing,
                                                                  std::vector<QString> keys3,
                                                                  const std::vector<SureRecord>& logistics,
                                                                  std::vector<QString> keys4)
{
    const SideSlots side3 = slotsOf(billing, std::move(keys3));
    const SideSlots side4 = slotsOf(logistics, std::move(keys4));
    // Billing records with a key held once on both sides.
    std::vector<std::size_t> partner(billing.size(), SIZE_MAX);
    parallelwork::forRanges(billing.size(), kMinPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const QString& key = side3.keys[i];
            if (key.isEmpty()) continue;
            const Slot* s3 = side3.find(key, side3.hashes[i]);
            if (!s3 || !s3->unique || s3->index != i) continue; // a repeated record pairs once, by its first row
            const Slot* s4 = side4.find(key, side3.hashes[i]);
            if (s4 && s4->unique) partner[i] = s4->index;
        }
    });
    // Left out when either side holds the key with one word more.
    std::vector<std::atomic<bool>> longerHeld(billing.size());
    markShortened(side3.keys, side3, longerHeld);
    markShortened(side4.keys, side3, longerHeld);
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < billing.size(); ++i) {
        if (partner[i] != SIZE_MAX && !longerHeld[i].load(std::memory_order_relaxed)) out.emplace_back(i, partner[i]);
    }
    return out;
}
