#include "scan/target_walk.h"

#include <algorithm>
#include <random>

namespace cli {

namespace {

// The prime stays below 2^32 (a target list holds fewer addresses than that: multicast is
// refused), so a product of two elements fits in 64 bits.
std::uint64_t multiplyModulo(std::uint64_t a, std::uint64_t b, std::uint64_t prime) {
    return a * b % prime;
}

std::uint64_t powerModulo(std::uint64_t base, std::uint64_t exponent, std::uint64_t prime) {
    std::uint64_t result = 1;
    for (; exponent > 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = multiplyModulo(result, base, prime);
        }
        base = multiplyModulo(base, base, prime);
    }
    return result;
}

bool isPrime(std::uint64_t n) {
    if (n < 2) {
        return false;
    }
    for (std::uint64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t primeAbove(std::uint64_t n) {
    std::uint64_t candidate = n + 1;
    while (!isPrime(candidate)) {
        ++candidate;
    }
    return candidate;
}

std::vector<std::uint64_t> primeFactors(std::uint64_t n) {
    std::vector<std::uint64_t> factors;
    for (std::uint64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            factors.push_back(d);
            while (n % d == 0) {
                n /= d;
            }
        }
    }
    if (n > 1) {
        factors.push_back(n);
    }
    return factors;
}

// g generates the group when no g^((prime - 1) / q) is 1 for a prime factor q of its order.
// The candidates are drawn from the seed, by a reduction of our own rather than a standard
// distribution, so that a seed gives the same order with every library.
std::uint64_t groupGenerator(std::uint64_t prime, std::mt19937_64& random) {
    if (prime <= 3) {
        return prime - 1;
    }
    const std::vector<std::uint64_t> factors = primeFactors(prime - 1);
    for (;;) {
        const std::uint64_t candidate = 2 + random() % (prime - 3);
        if (std::none_of(factors.begin(), factors.end(), [&](std::uint64_t q) {
                return powerModulo(candidate, (prime - 1) / q, prime) == 1;
            })) {
            return candidate;
        }
    }
}

}  // namespace

TargetWalk::TargetWalk(const TargetList& targets, const TargetSelection& selection)
    : selection_(selection), range_(targets.ranges().begin()), count_(targets.size()) {
    if (!indexed()) {
        total_ = count_;
        return;
    }
    std::uint64_t first = 0;
    for (const AddressRange& range : targets.ranges()) {
        ranges_.push_back(range);
        firstIndex_.push_back(first);
        byAddress_.emplace_back(range.first, byAddress_.size());
        first += range.size();
    }
    std::sort(byAddress_.begin(), byAddress_.end());
    // Places K - 1, K - 1 + N, ... below the count.
    const std::uint64_t shard = selection_.shard - 1;
    total_ = count_ > shard ? (count_ - shard - 1) / selection_.shards + 1 : 0;
    total_ -= static_cast<std::uint64_t>(
        std::count_if(selection_.skipped.begin(), selection_.skipped.end(),
                      [this](std::uint32_t address) { return isOurs(indexOf(address)); }));
    index_ = shard;
    if (selection_.order == TargetOrder::Random) {
        std::mt19937_64 random(selection_.seed);
        prime_ = primeAbove(count_);
        generator_ = groupGenerator(prime_, random);
        element_ = 1 + random() % (prime_ - 1);
        stepsLeft_ = prime_ - 1;
    }
}

bool TargetWalk::indexed() const {
    return selection_.order == TargetOrder::Random || selection_.shards > 1 ||
           !selection_.skipped.empty();
}

std::uint32_t TargetWalk::addressAt(std::uint64_t index) const {
    const auto after = std::upper_bound(firstIndex_.begin(), firstIndex_.end(), index);
    const auto range = static_cast<std::size_t>(after - firstIndex_.begin() - 1);
    return static_cast<std::uint32_t>(ranges_[range].first + (index - firstIndex_[range]));
}

std::uint64_t TargetWalk::indexOf(std::uint32_t address) const {
    const auto after = std::upper_bound(
        byAddress_.begin(), byAddress_.end(), address,
        [](std::uint32_t value, const auto& range) { return value < range.first; });
    if (after == byAddress_.begin()) {
        return count_;
    }
    const std::size_t range = std::prev(after)->second;
    const std::uint64_t offset = address - ranges_[range].first;
    return offset < ranges_[range].size() ? firstIndex_[range] + offset : count_;
}

bool TargetWalk::isOurs(std::uint64_t index) const {
    return index < count_ && index % selection_.shards == selection_.shard - 1;
}

bool TargetWalk::takes(std::uint64_t index) const {
    return isOurs(index) && !std::binary_search(selection_.skipped.begin(),
                                                selection_.skipped.end(), addressAt(index));
}

bool TargetWalk::next(std::uint32_t* address) {
    if (given_ == total_) {
        return false;
    }
    if (!indexed()) {
        *address = static_cast<std::uint32_t>(range_->first + rangeOffset_);
        if (++rangeOffset_ == range_->size()) {
            ++range_;
            rangeOffset_ = 0;
        }
        ++given_;
        return true;
    }
    if (selection_.order == TargetOrder::Given) {
        while (!takes(index_)) {
            index_ += selection_.shards;
        }
        *address = addressAt(index_);
        index_ += selection_.shards;
        ++given_;
        return true;
    }
    while (stepsLeft_ > 0) {
        const std::uint64_t index = element_ - 1;
        element_ = multiplyModulo(element_, generator_, prime_);
        --stepsLeft_;
        if (takes(index)) {
            *address = addressAt(index);
            ++given_;
            return true;
        }
    }
    return false;
}

}  // namespace cli
