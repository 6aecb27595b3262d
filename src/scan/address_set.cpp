#include "scan/address_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <numeric>

namespace cli {

namespace {

constexpr std::uint32_t kBlockSize = 1u << 16;
constexpr std::size_t kGroups = 256;
constexpr std::size_t kBlocksPerGroup = 256;
// At 4096 addresses the sorted array is as large as the bitmap.
constexpr std::uint32_t kSortedMax = 4096;
constexpr std::size_t kWords = kBlockSize / 64;

}  // namespace

// One /16 that holds some of its addresses: a sorted array of low halves or a bitmap. Once
// it holds them all, its group marks it full and drops it.
class AddressSet::Block {
public:
    using Run = std::function<void(std::uint32_t, std::uint32_t)>;

    bool full() const { return count_ == kBlockSize; }

    bool contains(std::uint32_t low) const {
        if (bits_) {
            return hasBit(low);
        }
        return std::binary_search(sorted_.begin(), sorted_.end(), static_cast<std::uint16_t>(low));
    }

    // Adds low..high, and calls onNew for each run of them that was not there before.
    void add(std::uint32_t low, std::uint32_t high, const Run& onNew) {
        if (!bits_) {
            const auto from = std::lower_bound(sorted_.begin(), sorted_.end(), low);
            const auto to = std::upper_bound(from, sorted_.end(), high);
            const auto added = high - low + 1 - static_cast<std::uint32_t>(to - from);
            if (count_ + added == kBlockSize) {
                reportGaps(from, to, low, high, onNew);
                count_ = kBlockSize;
                return;
            }
            if (count_ + added <= kSortedMax) {
                reportGaps(from, to, low, high, onNew);
                insertRun(from, to, low, high);
                count_ += added;
                return;
            }
            becomeBitmap();
        }
        addToBitmap(low, high, onNew);
    }

    // Calls onAbsent for each run of low..high that is not there.
    void forEachAbsent(std::uint32_t low, std::uint32_t high, const Run& onAbsent) const {
        if (!bits_) {
            const auto from = std::lower_bound(sorted_.begin(), sorted_.end(), low);
            reportGaps(from, std::upper_bound(from, sorted_.end(), high), low, high, onAbsent);
            return;
        }
        forEachClearRun(low, high, onAbsent);
    }

private:
    bool hasBit(std::uint32_t low) const { return (bits_.get()[low / 64] >> (low % 64) & 1) != 0; }

    using Position = std::vector<std::uint16_t>::const_iterator;

    static void reportGaps(Position from, Position to, std::uint32_t low, std::uint32_t high,
                           const Run& onNew) {
        std::uint32_t next = low;
        for (auto it = from; it != to; ++it) {
            if (*it > next) {
                onNew(next, *it - 1u);
            }
            next = *it + 1u;
        }
        if (next <= high) {
            onNew(next, high);
        }
    }

    // The members between from and to give way to the whole run. Capacity grows by a
    // sixteenth, not double: the arrays are much of the memory of a scattered list.
    void insertRun(Position from, Position to, std::uint32_t low, std::uint32_t high) {
        const std::size_t at = static_cast<std::size_t>(from - sorted_.begin());
        const std::size_t removed = static_cast<std::size_t>(to - from);
        const std::size_t run = high - low + 1;
        const std::size_t size = sorted_.size() - removed + run;
        if (size > sorted_.capacity()) {
            sorted_.reserve(size + size / 16 + 4);
        }
        sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(at),
                      sorted_.begin() + static_cast<std::ptrdiff_t>(at + removed));
        const auto place = sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(at), run,
                                          std::uint16_t{0});
        std::iota(place, place + static_cast<std::ptrdiff_t>(run), static_cast<std::uint16_t>(low));
    }

    void becomeBitmap() {
        // Zeroed in one piece as it is made.
        bits_ = std::make_unique<std::uint64_t[]>(kWords);
        std::uint64_t* const words = bits_.get();
        for (const std::uint16_t low : sorted_) {
            words[low / 64] |= std::uint64_t{1} << (low % 64);
        }
        std::vector<std::uint16_t>().swap(sorted_);
    }

    // The first position from v to high whose bit is `set`, else high + 1; a word at a time.
    std::uint32_t nextWith(bool set, std::uint32_t v, std::uint32_t high) const {
        const std::uint64_t* const words = bits_.get();
        while (v <= high) {
            const std::uint64_t word = set ? words[v / 64] : ~words[v / 64];
            if (const std::uint64_t ahead = word >> (v % 64); ahead != 0) {
                return std::min(v + static_cast<std::uint32_t>(std::countr_zero(ahead)), high + 1);
            }
            v = (v / 64 + 1) * 64;
        }
        return high + 1;
    }

    // Calls onClear for each run of low..high whose bits are clear; it is called once the
    // run is past, so it may set them.
    void forEachClearRun(std::uint32_t low, std::uint32_t high, const Run& onClear) const {
        for (std::uint32_t v = nextWith(false, low, high); v <= high;
             v = nextWith(false, v, high)) {
            const std::uint32_t end = nextWith(true, v, high);
            onClear(v, end - 1);
            v = end;
        }
    }

    void setBits(std::uint32_t from, std::uint32_t to) {
        std::uint64_t* const words = bits_.get();
        const std::uint32_t first = from / 64;
        const std::uint32_t last = to / 64;
        const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - to % 64);
        if (first == last) {
            words[first] |= head & tail;
            return;
        }
        words[first] |= head;
        // The words between are set whole, in one piece.
        std::memset(&words[first + 1], 0xFF, (last - first - 1) * sizeof(std::uint64_t));
        words[last] |= tail;
    }

    void addToBitmap(std::uint32_t low, std::uint32_t high, const Run& onNew) {
        forEachClearRun(low, high, [this, &onNew](std::uint32_t start, std::uint32_t end) {
            setBits(start, end);
            count_ += end - start + 1;
            onNew(start, end);
        });
    }

    std::uint32_t count_ = 0;
    std::vector<std::uint16_t> sorted_;
    // kWords words once more than kSortedMax; read through get(), as operator[] stays a call
    // of its own in the instrumented builds.
    std::unique_ptr<std::uint64_t[]> bits_;
};

struct AddressSet::Group {
    std::array<std::unique_ptr<Block>, kBlocksPerGroup> blocks;
    std::bitset<kBlocksPerGroup> full;  // the /16s that hold all their addresses, blockless
};

AddressSet::AddressSet() = default;
AddressSet::~AddressSet() = default;
AddressSet::AddressSet(AddressSet&&) noexcept = default;
AddressSet& AddressSet::operator=(AddressSet&&) noexcept = default;

const AddressSet::Group* AddressSet::groupOf(std::uint32_t index) const {
    return groups_.empty() ? nullptr : groups_[index / kBlocksPerGroup].get();
}

AddressSet::Group& AddressSet::makeGroup(std::uint32_t index) {
    if (groups_.empty()) {
        groups_.resize(kGroups);
    }
    std::unique_ptr<Group>& group = groups_[index / kBlocksPerGroup];
    if (!group) {
        group = std::make_unique<Group>();
    }
    return *group;
}

bool AddressSet::contains(std::uint32_t address) const {
    const std::uint32_t index = address >> 16;
    const Group* group = groupOf(index);
    if (group == nullptr) {
        return false;
    }
    const std::size_t at = index % kBlocksPerGroup;
    const Block* block = group->blocks[at].get();
    return group->full[at] || (block != nullptr && block->contains(address & 0xFFFF));
}

namespace {

// Runs of one /16 after another, those that meet at a /16's edge joined into one part.
class RunJoiner {
public:
    explicit RunJoiner(const std::function<void(AddressRange)>& onPart) : onPart_(onPart) {}
    ~RunJoiner() {
        if (pending_) {
            onPart_(*pending_);
        }
    }
    RunJoiner(const RunJoiner&) = delete;
    RunJoiner& operator=(const RunJoiner&) = delete;

    void found(std::uint32_t first, std::uint32_t last) {
        if (pending_ && std::uint64_t{pending_->last} + 1 == first) {
            pending_->last = last;
            return;
        }
        if (pending_) {
            onPart_(*pending_);
        }
        pending_ = AddressRange{first, last};
    }

private:
    const std::function<void(AddressRange)>& onPart_;
    std::optional<AddressRange> pending_;
};

// Calls visit(index, low, high) for each /16 that range touches, with the part of it there.
template <typename Visit>
void forEachBlock(AddressRange range, const Visit& visit) {
    for (std::uint32_t index = range.first >> 16; index <= range.last >> 16; ++index) {
        const std::uint32_t low = index == range.first >> 16 ? range.first & 0xFFFF : 0;
        const std::uint32_t high = index == range.last >> 16 ? range.last & 0xFFFF : 0xFFFF;
        visit(index, low, high);
    }
}

}  // namespace

void AddressSet::add(AddressRange range, const std::function<void(AddressRange)>& onNew) {
    RunJoiner joiner(onNew);
    forEachBlock(range,
                 [this, &joiner](std::uint32_t index, std::uint32_t low, std::uint32_t high) {
                     const std::uint32_t base = index << 16;
                     const auto found = [&joiner, base](std::uint32_t from, std::uint32_t to) {
                         joiner.found(base | from, base | to);
                     };
                     Group& group = makeGroup(index);
                     const std::size_t at = index % kBlocksPerGroup;
                     if (group.full[at]) {
                         return;
                     }
                     std::unique_ptr<Block>& block = group.blocks[at];
                     // A whole /16 given at once needs no block.
                     if (!block && low == 0 && high == kBlockSize - 1) {
                         group.full[at] = true;
                         found(low, high);
                         return;
                     }
                     if (!block) {
                         block = std::make_unique<Block>();
                     }
                     block->add(low, high, found);
                     if (block->full()) {
                         group.full[at] = true;
                         block.reset();
                     }
                 });
}

void AddressSet::forEachAbsent(AddressRange range,
                               const std::function<void(AddressRange)>& onAbsent) const {
    RunJoiner joiner(onAbsent);
    forEachBlock(
        range, [this, &joiner](std::uint32_t index, std::uint32_t low, std::uint32_t high) {
            const std::uint32_t base = index << 16;
            const Group* group = groupOf(index);
            const std::size_t at = index % kBlocksPerGroup;
            if (group != nullptr && group->full[at]) {
                return;
            }
            const Block* block = group == nullptr ? nullptr : group->blocks[at].get();
            if (block == nullptr) {
                joiner.found(base | low, base | high);
                return;
            }
            block->forEachAbsent(low, high, [&joiner, base](std::uint32_t from, std::uint32_t to) {
                joiner.found(base | from, base | to);
            });
        });
}

namespace {

void putDigits(std::deque<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t takeDigits(std::deque<std::uint8_t>::const_iterator& in) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

}  // namespace

void RangeSequence::append(AddressRange range) {
    if (last_ && std::uint64_t{last_->last} + 1 == range.first) {
        last_->last = range.last;
        return;
    }
    if (last_) {
        // The distance from the range before, signed and folded to an unsigned number
        // whose low bit is the sign; one bit more says whether a size follows.
        const std::int64_t distance = std::int64_t{last_->first} - encodedLast_;
        const std::uint64_t folded =
            distance >= 0 ? std::uint64_t(distance) << 1 : (std::uint64_t(-distance) << 1) - 1;
        putDigits(bytes_, folded << 1 | (last_->size() > 1 ? 1 : 0));
        if (last_->size() > 1) {
            putDigits(bytes_, last_->size() - 2);
        }
        encodedLast_ = last_->last;
    }
    last_ = range;
    ++count_;
}

RangeSequence::Iterator::Iterator(const RangeSequence* sequence, std::size_t index)
    : sequence_(sequence), index_(index), next_(sequence->bytes_.begin()) {
    if (index_ == 0) {
        load();
    }
}

RangeSequence::Iterator& RangeSequence::Iterator::operator++() {
    ++index_;
    load();
    return *this;
}

void RangeSequence::Iterator::load() {
    if (index_ + 1 < sequence_->count_) {
        const std::uint64_t token = takeDigits(next_);
        const std::uint64_t folded = token >> 1;
        const std::int64_t distance =
            (folded & 1) != 0 ? -std::int64_t((folded + 1) >> 1) : std::int64_t(folded >> 1);
        current_.first = static_cast<std::uint32_t>(previousLast_ + distance);
        const std::uint64_t size = (token & 1) != 0 ? takeDigits(next_) + 2 : 1;
        current_.last = static_cast<std::uint32_t>(current_.first + size - 1);
        previousLast_ = current_.last;
    } else if (index_ + 1 == sequence_->count_) {
        current_ = *sequence_->last_;
    }
}

}  // namespace cli
