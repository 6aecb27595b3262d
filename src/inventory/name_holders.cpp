#include "inventory/name_holders.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace cli {

namespace {

// The local master browser's name: unique within one subnet only, so every subnet of a
// scan has its own holder of the workgroup's.
constexpr std::uint8_t kLocalMasterBrowser = 0x1D;
constexpr std::size_t kFirstSlots = 1024;

std::uint64_t hashOf(const NameHolders::Name& name) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, name.data(), sizeof low);
    std::memcpy(&high, name.data() + sizeof low, sizeof high);
    // Names differ in a few bytes (PC-001, PC-002): mixed so that every byte moves the low
    // bits the table takes (the finaliser of splitmix64).
    std::uint64_t h = (low * 0x9E3779B97F4A7C15u) ^ high;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    return h ^ (h >> 31);
}

}  // namespace

bool NameHolders::sameMachine(const Mac& a, const Mac& b) {
    return a == b && a != Mac{};
}

std::vector<NameHolders::Shared> NameHolders::add(std::uint32_t address,
                                                  const nbns::NodeStatusReply& reply) {
    std::vector<Shared> shared;
    const Mac mac = reply.mac.value_or(Mac{});
    std::optional<std::uint32_t> self;  // in holders_, once the host has a name kept
    for (std::size_t i = 0; i < reply.names.size(); ++i) {
        const nbns::NameEntry& entry = reply.names[i];
        if (entry.group() || entry.suffix == kLocalMasterBrowser) {
            continue;
        }
        if (!self) {
            self = holders_.size();
            holders_.push_back({address, mac});
        }
        Name name;
        std::copy(entry.rawName.begin(), entry.rawName.end(), name.begin());
        name.back() = entry.suffix;
        const auto [found, existed] = find(name, *self);
        if (!existed || entries_[found].holder == *self) {
            continue;
        }
        Sharing& sharing = shared_[found];
        if (!sharing.further.empty() && sharing.further.back() == *self) {
            continue;  // listed twice by this host
        }
        if (sharing.oneMachine && sameMachine(holders_[entries_[found].holder].mac, mac)) {
            sharing.further.push_back(*self);
            continue;
        }
        sharing.oneMachine = false;
        std::vector<std::uint32_t> earlier = earlierElsewhere(found, mac);
        sharing.further.push_back(*self);
        if (!earlier.empty()) {
            shared.push_back({i, std::move(earlier)});
        }
    }
    return shared;
}

std::vector<std::uint32_t> NameHolders::earlierElsewhere(std::uint32_t entry,
                                                         const Mac& mac) const {
    std::vector<std::uint32_t> addresses;
    const auto take = [&](std::uint32_t holder) {
        if (!sameMachine(holders_[holder].mac, mac)) {
            addresses.push_back(holders_[holder].address);
        }
        return addresses.size() < kEarlierListed;
    };
    if (!take(entries_[entry].holder)) {
        return addresses;
    }
    for (const std::uint32_t holder : shared_.at(entry).further) {
        if (!take(holder)) {
            break;
        }
    }
    return addresses;
}

std::pair<std::uint32_t, bool> NameHolders::find(const Name& name, std::uint32_t holder) {
    if ((static_cast<std::size_t>(entries_.size()) + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(name) & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) {
            const std::uint32_t index = entries_.size();
            entries_.push_back({name, holder});
            slots_[i] = index + 1;
            return {index, false};
        }
        if (entries_[slot - 1].name == name) {
            return {slot - 1, true};
        }
    }
}

void NameHolders::grow() {
    // The old slots go first: the entries say where each one is.
    const std::size_t size = std::max(kFirstSlots, 2 * slots_.size());
    slots_ = {};
    slots_.resize(size);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t index = 0; index < entries_.size(); ++index) {
        std::size_t i = hashOf(entries_[index].name) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = index + 1;
    }
}

std::vector<NameHolders::Conflict> NameHolders::conflicts() const {
    std::vector<Conflict> found;
    for (const auto& [entry, sharing] : shared_) {
        if (sharing.oneMachine) {
            continue;
        }
        Conflict conflict{entries_[entry].name, {holders_[entries_[entry].holder].address}};
        for (const std::uint32_t holder : sharing.further) {
            conflict.addresses.push_back(holders_[holder].address);
        }
        std::sort(conflict.addresses.begin(), conflict.addresses.end());
        found.push_back(std::move(conflict));
    }
    std::sort(found.begin(), found.end(),
              [](const Conflict& a, const Conflict& b) { return a.name < b.name; });
    return found;
}

}  // namespace cli
