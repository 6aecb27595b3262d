#pragma once

// Stand-ins for many hosts' name services on 127.0.0.x, all on one port, each following
// its script. A host without a socket (Refuse) makes the kernel answer with ICMP port
// unreachable, as a host without nmbd does.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/nbns_datagram.h"

namespace cli_test {

using nbns_test::Bytes;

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

class ScriptedResponders {
public:
    using Clock = std::chrono::steady_clock;

    // address: 127.0.0.x in host byte order.
    ScriptedResponders(std::map<std::uint32_t, Script> scripts,
                       std::chrono::milliseconds lateBy = std::chrono::milliseconds(0));
    ~ScriptedResponders();
    ScriptedResponders(const ScriptedResponders&) = delete;
    ScriptedResponders& operator=(const ScriptedResponders&) = delete;

    std::uint16_t port() const { return port_; }

    struct Request {
        Bytes bytes;
        std::uint16_t fromPort;
        Clock::time_point at;
    };
    std::vector<Request> requestsTo(std::uint32_t address) const;

private:
    struct Host {
        std::uint32_t address;
        Script script;
        int fd;
        int otherFd = -1;  // WrongPort: the same address, another port
        int requests = 0;
    };
    struct Pending {
        Clock::time_point at;
        int fd;
        Bytes bytes;
        sockaddr_in to;
    };
    void serve();

    std::vector<Host> hosts_;
    std::vector<Pending> pending_;  // the serving thread's own
    std::uint16_t port_ = 0;
    std::chrono::milliseconds lateBy_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::vector<Request>> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr std::uint32_t loopback(std::uint32_t lastOctet) {
    return 0x7F000000u | lastOctet;
}

}  // namespace cli_test
