#pragma once

// NAME QUERY conversations on the prober, before and after the node status scan: asking
// answering hosts for the addresses they registered under their computer name
// (--addresses), and one broadcast for the wildcard name to find who is on a subnet
// (--discover). Both follow the scan's port, timeout and rate.

#include <array>
#include <cstdint>
#include <vector>

#include "scan/datagram_socket.h"
#include "scan/prober.h"
#include "scan/scan_engine.h"

namespace cli {

struct NameQueryTarget {
    std::uint32_t address = 0;
    std::array<std::uint8_t, 15> nameBytes{};  // as the node status reply carried them
    std::uint8_t suffix = 0;
};

// One result per target, in the targets' order, each host asked with the scan's resends
// inside its own deadline. An answer is taken by its transaction id and name, from
// whichever address the host sends it.
std::vector<RegisteredAddresses> AskRegisteredAddresses(DatagramSocket& socket, ScanClock& clock,
                                                        const std::vector<NameQueryTarget>& targets,
                                                        const ProbeOptions& options);

struct Discovery {
    std::vector<std::uint32_t> nodes;  // who answered, each once, in address order
    QString error;                     // the query could not be sent: why
};

// Sends one wildcard NAME QUERY to `broadcast` (the socket must allow broadcasts) and
// collects the senders of positive answers until options.timeoutMs has passed. The query
// is sent once, whatever options.retries says: a resend would only bring the same answers
// again.
Discovery DiscoverNodes(DatagramSocket& socket, ScanClock& clock, std::uint32_t broadcast,
                        const ProbeOptions& options);

}  // namespace cli
