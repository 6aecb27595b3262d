#pragma once

// The order in which a scan asks its targets, and the share of them that this process
// asks. In the given order the targets go as the target list holds them; in random order
// they go in a permutation that needs no memory per target, as the large Internet
// scanners walk theirs: the powers of a generator of the multiplicative group modulo the
// smallest prime above the target count, from a starting element, each power p standing
// for target p - 1 (powers beyond the targets are passed over). The seed fixes generator
// and start, so the same seed gives the same order. A share K of N is every target whose
// place in the list leaves K - 1 when divided by N: N processes with the same targets, seed
// and N ask each target exactly once between them.

#include <cstdint>
#include <vector>

#include "scan/target_list.h"

namespace cli {

enum class TargetOrder { Given, Random };

struct TargetSelection {
    TargetOrder order = TargetOrder::Given;
    std::uint64_t seed = 0;   // with Random
    std::uint32_t shard = 1;  // this process asks share `shard` (1 the first) of `shards`
    std::uint32_t shards = 1;
    // Addresses not to ask (those an earlier scan has outcomes for), sorted, each once.
    std::vector<std::uint32_t> skipped{};
};

class TargetWalk {
public:
    // targets outlive the walk.
    TargetWalk(const TargetList& targets, const TargetSelection& selection);

    // How many addresses next() gives in all.
    std::uint64_t total() const { return total_; }
    // The next address to ask; false when every one has been given.
    bool next(std::uint32_t* address);

private:
    // Whether the walk needs places of the list: random order, shares or skipped hosts.
    bool indexed() const;
    std::uint32_t addressAt(std::uint64_t index) const;
    // Where the address lies in the target list, or count_ when it is no target.
    std::uint64_t indexOf(std::uint32_t address) const;
    bool isOurs(std::uint64_t index) const;
    bool takes(std::uint64_t index) const;

    TargetSelection selection_;
    // The plain walk (given order, one share, nothing skipped) reads the list's ranges as
    // they are, with no memory per range: the next range and the place in it.
    RangeSequence::Iterator range_;
    std::uint64_t rangeOffset_ = 0;
    // Otherwise the walk needs places: memory per range, the ranges copied out of the
    // list (which reads them from the start only) and where each starts.
    std::vector<AddressRange> ranges_;
    std::vector<std::uint64_t> firstIndex_;  // of each range, in the list's order
    // Each range's first address and number, by address: from addresses to places.
    std::vector<std::pair<std::uint32_t, std::size_t>> byAddress_;
    std::uint64_t count_ = 0;  // targets in the list
    std::uint64_t total_ = 0;
    std::uint64_t given_ = 0;
    std::uint64_t index_ = 0;  // Given: the next place to look at
    // Random: the group's prime and generator, and the next element (1 to prime - 1).
    std::uint64_t prime_ = 2;
    std::uint64_t generator_ = 1;
    std::uint64_t element_ = 1;
    std::uint64_t stepsLeft_ = 0;
};

}  // namespace cli
