#include "scripted_network.h"

#include <netinet/ip_icmp.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host_scripts.h"

namespace cli_test {

namespace {

// What a wait costs at least, as a real call would: an engine that waits for nothing again
// and again still moves the clock, and its waits show in waits().
constexpr std::chrono::microseconds kWaitCost{10};

// The errno Linux sets on the socket for an ICMP error (net/ipv4/icmp.c, icmp_err_convert).
int pendingErrno(const cli::IcmpReport& report) {
    if (report.type == ICMP_PARAMETERPROB) {
        return EPROTO;
    }
    if (report.type != ICMP_DEST_UNREACH) {
        return EHOSTUNREACH;  // time exceeded and the rest
    }
    switch (report.code) {
        case ICMP_NET_UNREACH:
            return ENETUNREACH;
        case ICMP_PROT_UNREACH:
            return ENOPROTOOPT;
        case ICMP_PORT_UNREACH:
            return ECONNREFUSED;
        case ICMP_FRAG_NEEDED:
            return EMSGSIZE;
        default:
            return EHOSTUNREACH;
    }
}

}  // namespace

void ScriptedNetwork::setLink(Link link, unsigned seed) {
    link_ = link;
    random_.seed(seed);
}

ScriptedNetwork::Duration ScriptedNetwork::cross(Duration at, Duration& last) {
    if (!link_) {
        return at;
    }
    std::uniform_int_distribution<Duration::rep> jitter(-link_->jitter.count(),
                                                        link_->jitter.count());
    Duration arrives = at + link_->oneWay + Duration(jitter(random_));
    if (link_->keepsOrder) {
        arrives = std::max(arrives, last);
        last = arrives;
    }
    return arrives;
}

void ScriptedNetwork::datagramAt(Duration at, std::uint32_t from, std::uint16_t port, Bytes bytes) {
    datagrams_.emplace(start_ + at, Arrival{from, port, std::move(bytes)});
}

void ScriptedNetwork::reportAt(Duration at, cli::IcmpReport report) {
    reports_.emplace(start_ + at, report);
    if (start_ + at <= now_) {
        pendingError_ = pendingErrno(report);
    }
}

void ScriptedNetwork::answer(std::uint32_t address, std::vector<int> which, Duration delay) {
    answers_[address] = std::move(which);
    answerDelay_[address] = delay;
}

std::vector<ScriptedNetwork::Duration> ScriptedNetwork::sendTimes(std::uint32_t address) const {
    std::vector<Duration> times;
    for (const Sent& s : sent_) {
        if (s.address == address) {
            times.push_back(s.at);
        }
    }
    return times;
}

cli::SendResult ScriptedNetwork::send(std::span<const cli::OutgoingDatagram> batch) {
    cli::SendResult result;
    for (const cli::OutgoingDatagram& datagram : batch) {
        const std::size_t call = sendCalls_++;
        if (const int pending = std::exchange(pendingError_, 0);
            queuedErrorFailsNextSend && pending != 0) {
            result.error = pending;
            return result;
        }
        if (sendFault) {
            if (const int error = sendFault(call, datagram); error != 0) {
                result.error = error;
                return result;
            }
        }
        sent_.push_back({datagram.address, datagram.port,
                         Bytes(datagram.bytes.begin(), datagram.bytes.end()), elapsed()});
        ++result.sent;
        const Duration there = cross(elapsed(), lastThere_);
        const int n = ++requestsTo_[datagram.address];
        if (const auto found = answers_.find(datagram.address);
            found != answers_.end() && std::ranges::count(found->second, n) > 0) {
            const auto id =
                static_cast<std::uint16_t>((datagram.bytes[0] << 8) | datagram.bytes[1]);
            const Duration answered = there + answerDelay_[datagram.address];
            datagramAt(cross(answered, lastBack_), datagram.address, datagram.port,
                       hostAnswer(static_cast<std::uint8_t>(datagram.address & 0xFF), id));
        }
        if (onSent) {
            onSent(*this, sent_.back());
        }
    }
    return result;
}

std::size_t ScriptedNetwork::receive(std::span<cli::IncomingDatagram> batch) {
    std::size_t filled = 0;
    while (filled < batch.size() && !datagrams_.empty() && datagrams_.begin()->first <= now_) {
        const Arrival& arrival = datagrams_.begin()->second;
        cli::IncomingDatagram& slot = batch[filled++];
        slot.size = std::min(arrival.bytes.size(), slot.buffer.size());
        std::copy_n(arrival.bytes.begin(), slot.size, slot.buffer.begin());
        slot.address = arrival.from;
        slot.port = arrival.port;
        slot.arrivedAt = datagrams_.begin()->first;
        datagrams_.erase(datagrams_.begin());
    }
    return filled;
}

std::size_t ScriptedNetwork::readErrors(std::span<cli::IcmpReport> batch) {
    std::size_t filled = 0;
    while (filled < batch.size() && !reports_.empty() && reports_.begin()->first <= now_) {
        batch[filled] = reports_.begin()->second;
        batch[filled++].arrivedAt = reports_.begin()->first;
        reports_.erase(reports_.begin());
    }
    if (reports_.empty() || reports_.begin()->first > now_) {
        pendingError_ = 0;
    }
    return filled;
}

cli::Readiness ScriptedNetwork::wait(TimePoint until, cli::WakeFor wakeFor) {
    ++waits_;
    TimePoint next = until;
    if (wakeFor == cli::WakeFor::Datagrams && !datagrams_.empty()) {
        next = std::min(next, datagrams_.begin()->first);
    }
    if (wakeFor == cli::WakeFor::Datagrams && !reports_.empty()) {
        next = std::min(next, reports_.begin()->first);
    }
    now_ = std::max(now_ + kWaitCost, next);
    return {!datagrams_.empty() && datagrams_.begin()->first <= now_,
            !reports_.empty() && reports_.begin()->first <= now_};
}

}  // namespace cli_test
