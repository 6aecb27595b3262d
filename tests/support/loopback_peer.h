#pragma once

// The other end of every test that talks UDP for real: hosts on 127.0.0.x, all on one
// port, that a thread of their own serves. Each host answers each request as its behaviour
// says (given bytes, nothing, short, oversized or foreign datagrams, late, from another
// port or another address); a host without a behaviour has no socket, so that the kernel
// refuses what is sent to it. Every request is kept with its sender and time.
//
// The header names no system socket type: the window's socket layer defines constants
// under the same names as the system's headers, and its tests include this one.

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/nbns_datagram.h"

namespace test_support {

using nbns_test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t loopback(std::uint32_t lastOctet) {
    return 0x7F000000u | lastOctet;
}

struct Request {
    Bytes bytes;
    std::uint32_t to = 0;  // the host asked, host byte order
    std::uint32_t fromAddress = 0;
    std::uint16_t fromPort = 0;  // host order, as are all ports here
    Clock::time_point at;
};

struct Reply {
    Bytes bytes;
    std::chrono::milliseconds after{0};  // after the request arrived
    bool fromOtherPort = false;          // from a second socket of the same host
    std::optional<std::uint32_t> fromAddress = std::nullopt;  // from this address, same port
};

// What a host sends back for its `number`th request (1 for the first).
using Behaviour = std::function<std::vector<Reply>(const Request& request, int number)>;

// Every request gets all `replies`, in order; or, in turns, the first request the first
// reply, the second the second, and so on round. No replies: a silent host.
enum class InTurn { No, Yes };
Behaviour answerWith(std::vector<QByteArray> replies, InTurn inTurn = InTurn::No);

class LoopbackPeer {
public:
    // One host, 127.0.0.1, on a port of its own.
    explicit LoopbackPeer(Behaviour behaviour = answerWith({}));
    explicit LoopbackPeer(std::vector<QByteArray> replies, InTurn inTurn = InTurn::No);
    // The hosts by address, all on one port; an empty behaviour: no socket at all.
    explicit LoopbackPeer(const std::map<std::uint32_t, Behaviour>& hosts);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<Request> requests() const;
    // Drops what requests() holds, so that a long run keeps no memory of its own.
    void forgetRequests();
    std::vector<Request> requestsTo(std::uint32_t address) const;
    // Blocks until `count` requests have been served, or about two seconds have passed.
    bool waitUntilAnswered(int count) const;
    // The next request that this call has not returned yet, waiting up to five seconds.
    std::optional<Request> receive();
    // Sends from the host that `request` reached to the request's sender.
    bool answer(const Request& request, const Bytes& bytes);
    // Stops serving and frees the port: what is sent there from now on is refused.
    void close();

private:
    struct Host {
        std::uint32_t address;
        Behaviour behaviour;
        int fd;
        int otherFd = -1;  // bound when a reply first comes from another port
        int requests = 0;
    };
    struct Pending {
        Clock::time_point at;
        int fd;
        Bytes bytes;
        std::uint32_t toAddress;
        std::uint16_t toPort;
    };
    void bind(const std::map<std::uint32_t, Behaviour>& hosts);
    void serve();
    void serveRequest(Host& host, Bytes& buffer);
    void sendDue();
    int socketFor(Host& host, const Reply& reply);

    std::vector<Host> hosts_;
    std::vector<Pending> pending_;               // the serving thread's own
    std::map<std::uint32_t, int> otherSockets_;  // the serving thread's own, by address
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::size_t received_ = 0;  // how many of requests_ receive() has returned
    std::atomic<int> answered_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback port with nobody behind it: datagrams sent there are refused.
std::uint16_t closedLoopbackPort();

}  // namespace test_support
