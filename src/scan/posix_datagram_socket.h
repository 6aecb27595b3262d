#pragma once

// The scan's socket over POSIX: one unconnected, non-blocking UDP socket that queues ICMP
// errors for any destination (IP_RECVERR), and the monotonic clock.

#include <unordered_map>

#include "scan/datagram_socket.h"

namespace cli {

// "what: the system's text for errno code", as the socket's failures are told.
QString errnoText(const char* what, int code);

class SteadyClock : public ScanClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
};

class PosixDatagramSocket : public DatagramSocket {
public:
    PosixDatagramSocket() = default;
    // allowBroadcast: SO_BROADCAST, for the one discovery query that the user addressed to a
    // broadcast address; the scan's own socket never has it.
    explicit PosixDatagramSocket(bool allowBroadcast) : allowBroadcast_(allowBroadcast) {}
    ~PosixDatagramSocket() override;
    PosixDatagramSocket(const PosixDatagramSocket&) = delete;
    PosixDatagramSocket& operator=(const PosixDatagramSocket&) = delete;

    QString open(std::optional<std::uint16_t> sourcePort) override;
    SendResult send(std::span<const OutgoingDatagram> batch) override;
    std::size_t receive(std::span<IncomingDatagram> batch) override;
    std::size_t readErrors(std::span<IcmpReport> batch) override;
    Readiness wait(ScanClock::TimePoint until, WakeFor wakeFor) override;
    // A socket filter, run by the kernel as each datagram arrives.
    void dropUnlessIdOfSource(std::optional<std::uint16_t> port, AddressIds ids) override;

private:
    bool isOwnAddress(std::uint32_t address);

    bool allowBroadcast_ = false;
    int fd_ = -1;
    std::unordered_map<std::uint32_t, bool> ownAddress_;  // what isOwnAddress found
};

}  // namespace cli
