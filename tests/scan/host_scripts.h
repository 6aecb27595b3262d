#pragma once

// Name services of many hosts on 127.0.0.x, each following its script, for the loopback
// peer. A host that refuses has no socket, so the kernel answers with ICMP port
// unreachable, as a host without nmbd does.

#include <chrono>
#include <cstdint>
#include <map>

#include "support/loopback_peer.h"
#include "support/nbns_datagram.h"

namespace cli_test {

using nbns_test::Bytes;
using test_support::loopback;

enum class Script {
    Answer,      // the host's name table, to every request
    Silent,      // reads and never answers
    Refuse,      // no socket at all
    ForeignId,   // answers with another transaction id
    WrongPort,   // answers from another port
    Duplicate,   // answers every request twice
    Late,        // answers the first request only, after `lateBy`
    SecondOnly,  // ignores the first request, answers the second
    Malformed,   // a negative response
};

// The answer of host 127.0.0.x: names "H<x>" <00> and "LAB" <00> group.
Bytes hostAnswer(std::uint8_t lastOctet, std::uint16_t transactionId);

// address: 127.0.0.x in host byte order.
std::map<std::uint32_t, test_support::Behaviour> hostBehaviours(
    const std::map<std::uint32_t, Script>& scripts,
    std::chrono::milliseconds lateBy = std::chrono::milliseconds(0));

}  // namespace cli_test
