#pragma once

// The scan's one UDP socket and its clock, as interfaces: the program uses the POSIX
// implementation (posix_datagram_socket.h), tests a scripted double that plays a network.
// Each call takes or fills a batch, so that an implementation can move several datagrams
// per system call.

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace cli {

struct OutgoingDatagram {
    std::uint32_t address = 0;  // host byte order
    std::uint16_t port = 0;
    std::span<const std::uint8_t> bytes;
};

struct SendResult {
    std::size_t sent = 0;  // datagrams taken from the front of the batch
    int error = 0;         // errno of the first one not taken; 0 when all were
};

struct IncomingDatagram {
    std::span<std::uint8_t> buffer;  // given by the caller
    std::size_t size = 0;            // bytes received into it
    std::uint32_t address = 0;       // source, host byte order
    std::uint16_t port = 0;
    // When it reached this machine, on the scan's clock; the epoch when not known.
    std::chrono::steady_clock::time_point arrivedAt{};
};

// An ICMP error the network returned about one of our datagrams.
struct IcmpReport {
    std::uint32_t address = 0;  // the datagram's destination
    std::uint16_t port = 0;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    // Host unreachable sent by this machine itself: no neighbour answered ARP. Told for
    // host unreachable only.
    bool fromThisHost = false;
    // When it reached this machine, on the scan's clock; the epoch when not known.
    std::chrono::steady_clock::time_point arrivedAt{};
};

// Transaction ids made from the address asked with a key of the scan's own: a socket can
// then tell a host's answer by its source and id alone, before anything reads it.
struct AddressIds {
    std::uint32_t multiplier = 1;  // odd
    std::uint32_t mask = 0;

    std::uint16_t idFor(std::uint32_t address) const {
        return static_cast<std::uint16_t>(((address * multiplier) ^ mask) >> 16);
    }
};

enum class WakeFor { Datagrams, Time };

struct Readiness {
    bool datagrams = false;  // receive() has something
    bool errors = false;     // readErrors() has something
};

class ScanClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~ScanClock() = default;
    virtual TimePoint now() = 0;
};

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;

    // Makes the socket ready, bound to sourcePort when given; "" or why not.
    virtual QString open(std::optional<std::uint16_t> sourcePort) = 0;
    // Sends from the front of the batch until one fails; never blocks.
    virtual SendResult send(std::span<const OutgoingDatagram> batch) = 0;
    // Fills the front of the batch with waiting datagrams; returns how many. Never blocks.
    virtual std::size_t receive(std::span<IncomingDatagram> batch) = 0;
    // Takes queued ICMP errors into the front of the batch; returns how many. Never blocks.
    virtual std::size_t readErrors(std::span<IcmpReport> batch) = 0;
    // Blocks until the clock reaches `until` or, for WakeFor::Datagrams, something can be
    // read before. For WakeFor::Time what arrives waits in the socket: a scan at a limited
    // rate wakes once for each batch of requests, not for every answer.
    virtual Readiness wait(ScanClock::TimePoint until, WakeFor wakeFor) = 0;
    // From now on a datagram from `port` whose transaction id is not ids.idFor(its source)
    // may be dropped unread (nothing given: none is): a flood of forged answers then costs
    // the scan nothing. Only a hint, which an implementation may pass over; the scan
    // matches every datagram it reads all the same.
    virtual void dropUnlessIdOfSource(std::optional<std::uint16_t> port, AddressIds ids) {
        (void)port;
        (void)ids;
    }
};

}  // namespace cli
