/*
 * Numbers feature hashes in order of arrival, keeping keys and numbers in two parallel vectors
 * whose length is a power of two. insert grows them before they get more than half full, so a
 * probe meets a free slot and ends. insert, find and the rehash in reserve must start at the same
 * slot and step the same way.
 */
#include "matching/TermTable.h"

namespace {

std::size_t capacityFor(std::size_t terms)
{
    std::size_t cap = 16;
    while (cap < terms * 2) cap *= 2;
    return cap;
}

} // namespace

void TermTable::reserve(std::size_t terms)
{
    const std::size_t cap = capacityFor(terms);
    if (cap <= keys_.size()) return;
    std::vector<std::uint64_t> oldKeys = std::move(keys_);
    std::vector<std::uint32_t> oldValues = std::move(values_);
    keys_.assign(cap, 0);
    values_.assign(cap, 0);
    mask_ = cap - 1;
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldKeys[i] == 0) continue;
        std::size_t slot = (oldKeys[i] >> 1) & mask_;
        while (keys_[slot] != 0) slot = (slot + 1) & mask_;
        keys_[slot] = oldKeys[i];
        values_[slot] = oldValues[i];
    }
}

// reserve doubles the count it is given, so passing the present slot count doubles the table: 16
// slots become 32.
void TermTable::grow()
{
    reserve(keys_.empty() ? 8 : keys_.size());
}

std::uint32_t TermTable::insert(std::uint64_t hash)
{
    // Zero marks a free slot, so hash 0 is kept as 2 and shares its term; find must map it the
    // same way.
    if (hash == 0) hash = 2;
    if ((size_ + 1) * 2 > keys_.size()) grow();
    std::size_t slot = (hash >> 1) & mask_;
    while (keys_[slot] != 0) {
        if (keys_[slot] == hash) return values_[slot];
        slot = (slot + 1) & mask_;
    }
    keys_[slot] = hash;
    values_[slot] = static_cast<std::uint32_t>(size_);
    return static_cast<std::uint32_t>(size_++);
}

std::uint32_t TermTable::find(std::uint64_t hash) const
{
    if (keys_.empty()) return kMissing;
    if (hash == 0) hash = 2;
    std::size_t slot = (hash >> 1) & mask_;
    while (keys_[slot] != 0) {
        if (keys_[slot] == hash) return values_[slot];
        slot = (slot + 1) & mask_;
    }
    return kMissing;
}

void TermTable::shrink()
{
    keys_.shrink_to_fit();
    values_.shrink_to_fit();
}

std::size_t TermTable::memoryBytes() const
{
    return keys_.capacity() * sizeof(std::uint64_t) + values_.capacity() * sizeof(std::uint32_t);
}
