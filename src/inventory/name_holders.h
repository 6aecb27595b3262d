#pragma once

// Which addresses of one scan hold each UNIQUE name: a name two machines hold is a
// conflict that NetBIOS meant to prevent (a cloned machine, a name registered twice). The
// names of the hosts already written are gone by the time a later host comes, so what is
// kept is the least that finds such names: the 15 bytes and the suffix of every unique
// name seen and the host that held it first (20 bytes a name, 4 to 8 more for its slot in
// the index), and the address and MAC of each host that held one (12 bytes). Not a
// conflict: a <1D> name (the local master browser, unique only within its own subnet),
// and two addresses whose answers report the same MAC (one machine with two addresses).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nbns/node_status_decoder.h"

namespace cli {

class NameHolders {
public:
    // The 15 bytes of a name, padding and all, and its suffix.
    using Name = std::array<std::uint8_t, nbns::kNameBytes + 1>;

    // A name of the host just added that earlier hosts hold: its place in the reply's
    // names and the addresses of those holders on other machines, in the order they were
    // added, at most kEarlierListed: a line then stays well inside what an earlier scan's
    // reader takes, however many clones hold the name.
    struct Shared {
        std::size_t index;
        std::vector<std::uint32_t> earlier;
    };
    static constexpr std::size_t kEarlierListed = 64;

    // The unique names of the host at `address` (a name it lists twice counts once), and
    // which of them earlier hosts on other machines hold.
    std::vector<Shared> add(std::uint32_t address, const nbns::NodeStatusReply& reply);

    // A name that more than one machine holds, and every address holding it.
    struct Conflict {
        Name name;
        std::vector<std::uint32_t> addresses;  // ascending
    };
    // Every conflict, by the name's bytes and then its suffix.
    std::vector<Conflict> conflicts() const;

private:
    using Mac = nbns::MacAddress;  // all zeros: none reported
    struct Holder {
        std::uint32_t address;
        Mac mac;
    };
    struct Entry {
        Name name;
        std::uint32_t holder;  // the first, an index into holders_
    };
    // The holders after the first of a name that more than one address holds.
    struct Sharing {
        std::vector<std::uint32_t> further;
        // Every holder so far reported the first one's MAC: one machine, no conflict yet.
        bool oneMachine = true;
    };

    // Append-only storage in chunks: indices stay valid, and a store that grows never
    // holds two copies of itself, as a vector does while it moves.
    template <typename T>
    class Chunks {
    public:
        std::uint32_t size() const { return size_; }
        T& operator[](std::uint32_t i) { return chunks_[i >> kShift][i & kMask]; }
        const T& operator[](std::uint32_t i) const { return chunks_[i >> kShift][i & kMask]; }
        void push_back(const T& value) {
            if ((size_ & kMask) == 0) {
                chunks_.push_back(std::make_unique_for_overwrite<T[]>(std::size_t{1} << kShift));
            }
            (*this)[size_++] = value;
        }

    private:
        static constexpr unsigned kShift = 12;
        static constexpr std::uint32_t kMask = (1u << kShift) - 1;
        std::vector<std::unique_ptr<T[]>> chunks_;
        std::uint32_t size_ = 0;
    };

    static bool sameMachine(const Mac& a, const Mac& b);
    // The entry of `name`, added for `holder` when there is none; whether it was there.
    std::pair<std::uint32_t, bool> find(const Name& name, std::uint32_t holder);
    void grow();
    // The earlier holders of an entry that are not on the machine of `mac`.
    std::vector<std::uint32_t> earlierElsewhere(std::uint32_t entry, const Mac& mac) const;

    Chunks<Entry> entries_;
    Chunks<Holder> holders_;
    // Open addressing, linear probing: an entry's index + 1, 0 for a free slot; a power of
    // two long, at most three quarters full.
    std::vector<std::uint32_t> slots_;
    std::map<std::uint32_t, Sharing> shared_;  // by entry
};

}  // namespace cli
