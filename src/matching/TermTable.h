#pragma once

#include <cstdint>
#include <vector>

// Feature hash -> dense term number, open addressing with linear probing.
// Hash 0 is never a feature (the kind bit and the mixing keep it away in practice) and marks
// a free slot.
class TermTable {
public:
    static constexpr std::uint32_t kMissing = 0xffffffffU;

    void reserve(std::size_t terms);
    // The term of hash, a new one (numbered in order of arrival) when it is not there yet.
    std::uint32_t insert(std::uint64_t hash);
    std::uint32_t find(std::uint64_t hash) const;
    std::size_t size() const { return size_; }
    std::size_t memoryBytes() const;
    void shrink();

private:
    void grow();

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t size_{0};
    std::size_t mask_{0};
};
