#pragma once

// How a target list holds its addresses in memory that follows what they are, not how
// many: a list file of ten million scattered addresses must fit where a few ranges do.
// Two structures, because a list has two jobs: an address given twice is asked once (the
// set), and the addresses are asked in the order first given (the sequence).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace cli {

// IPv4 addresses in host byte order, first and last included.
struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t size() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const AddressRange&) const = default;
};

// A set of addresses, held per /16 that it touches: up to 4096 of a /16's addresses as a
// sorted array of their low 16 bits (2 bytes an address), more as a bitmap of 8 KiB (the
// array's size at 4096), all 65,536 as a mark alone. Ten million addresses scattered
// over the whole space cost about 3 bytes each (a /16 holds some 170 of them), ten
// million inside a /8 about 0.2, a /8 its 256 marks, the whole space at most 512 MiB of
// bitmaps. A map of intervals, the obvious choice, costs a tree node of about 48 bytes
// for every address that has no neighbour.
class AddressSet {
public:
    AddressSet();
    ~AddressSet();
    AddressSet(AddressSet&&) noexcept;
    AddressSet& operator=(AddressSet&&) noexcept;

    bool contains(std::uint32_t address) const;
    // Adds range, and calls onNew in address order for each longest part of it that was
    // not in the set before.
    void add(AddressRange range, const std::function<void(AddressRange)>& onNew);
    // Calls onAbsent in address order for each longest part of range not in the set.
    void forEachAbsent(AddressRange range, const std::function<void(AddressRange)>& onAbsent) const;

private:
    class Block;
    struct Group;
    // The group of the /16 whose high 16 bits are `index`.
    const Group* groupOf(std::uint32_t index) const;
    Group& makeGroup(std::uint32_t index);

    // The /16s by their high 8 bits, each group holding 256 /16s by the next 8: a list
    // within a few /16s costs two small tables, not one of all 65,536. None before an add.
    std::vector<std::unique_ptr<Group>> groups_;
};

// Disjoint ranges in the order they were appended, a range that continues the last one
// joining it. Each is kept as its distance from the end of the one before and its size,
// in base-128 digits: a single address takes one byte within 31 addresses after the
// range before (a list in address order), two within 4096, four within a /8's span and
// five anywhere, instead of the 8 bytes of a range and the unused half of a vector that
// doubles as it grows. Read from the start only.
class RangeSequence {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AddressRange;
        using difference_type = std::ptrdiff_t;
        using pointer = const AddressRange*;
        using reference = const AddressRange&;

        Iterator() = default;
        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class RangeSequence;
        Iterator(const RangeSequence* sequence, std::size_t index);
        void load();

        const RangeSequence* sequence_ = nullptr;
        std::size_t index_ = 0;
        std::deque<std::uint8_t>::const_iterator next_;
        std::uint32_t previousLast_ = 0;
        AddressRange current_;
    };

    void append(AddressRange range);
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    // Every range but the last, which may still grow; a deque grows by blocks, without
    // the copy a vector makes.
    std::deque<std::uint8_t> bytes_;
    std::uint32_t encodedLast_ = 0;  // the last address of the last range in bytes_
    std::optional<AddressRange> last_;
    std::size_t count_ = 0;
};

}  // namespace cli
