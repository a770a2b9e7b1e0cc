#pragma once

#include "matching/NameNormalizer.h"

#include <QString>
#include <utility>
#include <vector>

// One record of either side as the sure pair rules see it.
struct SureRecord {
    int code = 0;
    QString name;
    QString type; // items only
};

// Sure pairs: a billing record and a logistics record whose keys are equal,
// where no other record of either side has that key. The key is the
// normalised name, for items together with the normalised type. A code that
// comes with two different keys is no sure record; the same code repeated
// with one key is one record. Nor is a key sure when either side holds a record with the same
// key and one word more (a numeral, a form, a place): the equal name may be that record's copy
// with the word lost, as likely as the record with the equal name.
class SurePairMatcher {
public:
    // Empty: the record takes part in no pair (a name with nothing comparable in it).
    static QString keyOf(const SureRecord& record, NameKind kind);

    // The keys of records, in order, worked out on every core (parallelwork).
    static std::vector<QString> keysOf(const std::vector<SureRecord>& records, NameKind kind);

    // Pairs as (billing index, logistics index), in billing input order. Normalising and
    // matching run on every core; the pairs are the same whatever the number of cores.
    static std::vector<std::pair<size_t, size_t>> match(const std::vector<SureRecord>& billing,
                                                        const std::vector<SureRecord>& logistics, NameKind kind);
    // The same with the keys of both sides given (keysOf).
    static std::vector<std::pair<size_t, size_t>> matchKeys(const std::vector<SureRecord>& billing,
                                                            std::vector<QString> billingKeys,
                                                            const std::vector<SureRecord>& logistics,
                                                            std::vector<QString> logisticsKeys);
};
