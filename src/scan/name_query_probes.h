#pragma once

// NAME QUERY conversations on the prober, before and after the node status scan: asking
// answering hosts for the addresses they registered under their computer name
// (--addresses), one broadcast for the wildcard name to find who is on a subnet
// (--discover), and the query for a name at a name server or by broadcast (--lookup,
// --master, --find-spoofers). All follow the scan's port, timeout and rate.

#include <array>
#include <cstdint>
#include <vector>

#include "nbns/name_query.h"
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

// A node that answered a query for a name: the addresses it gave for it.
struct NameHolder {
    std::uint32_t from = 0;  // who answered
    std::uint32_t ttl = 0;
    std::vector<nbns::NameQueryAddress> addresses;  // in the order it gave them
};

struct NameLookup {
    std::vector<NameHolder> holders;  // positive answers, one per sender, in address order
    QString problem;                  // none: "no reply", "name not found", ...
    QString error;                    // the query could not be sent: why
};

// Asks `to` for the name: a name server (or any host) with the scan's resends until it
// answers, positively or not; or, with `broadcast` (the socket must allow broadcasts), a
// subnet once, every positive answer collected until options.timeoutMs has passed.
NameLookup LookUpName(DatagramSocket& socket, ScanClock& clock, std::uint32_t to, bool broadcast,
                      const std::array<std::uint8_t, 15>& nameBytes, std::uint8_t suffix,
                      const ProbeOptions& options);

}  // namespace cli
