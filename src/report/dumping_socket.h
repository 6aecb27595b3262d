#pragma once

// A socket that shows every datagram it receives, in hexadecimal, before the scan reads it
// (--dump): what a bug report needs, whatever the scan then makes of the bytes.

#include <functional>

#include "scan/datagram_socket.h"

namespace cli {

class DumpingSocket : public DatagramSocket {
public:
    using Sink = std::function<void(const QString& dump)>;

    // inner outlives this socket.
    DumpingSocket(DatagramSocket& inner, Sink sink) : inner_(inner), sink_(std::move(sink)) {}

    QString open(std::optional<std::uint16_t> sourcePort) override {
        return inner_.open(sourcePort);
    }
    SendResult send(std::span<const OutgoingDatagram> batch) override { return inner_.send(batch); }
    std::size_t receive(std::span<IncomingDatagram> batch) override;
    std::size_t readErrors(std::span<IcmpReport> batch) override {
        return inner_.readErrors(batch);
    }
    Readiness wait(ScanClock::TimePoint until, WakeFor wakeFor) override {
        return inner_.wait(until, wakeFor);
    }

private:
    DatagramSocket& inner_;
    Sink sink_;
};

}  // namespace cli
