#include "scripted_responders.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>

namespace cli_test {

namespace {

int boundSocket(std::uint32_t address, std::uint16_t port, std::uint16_t* boundPort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    *boundPort = ntohs(local.sin_port);
    return fd;
}

}  // namespace

Bytes hostAnswer(std::uint8_t lastOctet, std::uint16_t transactionId) {
    return nbns_test::answer({.transactionId = transactionId},
                             {nbns_test::entry("H" + std::to_string(lastOctet), 0x00, 0x0400),
                              nbns_test::entry("LAB", 0x00, 0x8400)},
                             nbns_test::statistics());
}

ScriptedResponders::ScriptedResponders(std::map<std::uint32_t, Script> scripts,
                                       std::chrono::milliseconds lateBy)
    : lateBy_(lateBy) {
    // One port for every host: the first free one on the first address that the others
    // can bind as well.
    for (int attempt = 0; attempt < 20 && hosts_.empty(); ++attempt) {
        std::uint16_t port = 0;
        bool failed = false;
        for (const auto& [address, script] : scripts) {
            if (script == Script::Refuse) {
                continue;
            }
            std::uint16_t bound = 0;
            const int fd = boundSocket(address, port, &bound);
            if (fd < 0) {
                failed = true;
                break;
            }
            port = bound;
            hosts_.push_back({address, script, fd});
        }
        if (failed) {
            for (const Host& host : hosts_) {
                ::close(host.fd);
            }
            hosts_.clear();
            continue;
        }
        port_ = port;
        break;
    }
    if (port_ == 0) {
        // Every host refuses: any port nobody listens on will do.
        std::uint16_t bound = 0;
        const int probe = boundSocket(loopback(1), 0, &bound);
        if (probe < 0 || hosts_.size() != 0) {
            throw std::runtime_error("cannot bind the responders");
        }
        ::close(probe);
        port_ = bound;
    }
    for (Host& host : hosts_) {
        if (host.script == Script::WrongPort) {
            std::uint16_t ignored = 0;
            host.otherFd = boundSocket(host.address, 0, &ignored);
        }
    }
    thread_ = std::thread([this] { serve(); });
}

ScriptedResponders::~ScriptedResponders() {
    stop_ = true;
    thread_.join();
    for (const Host& host : hosts_) {
        ::close(host.fd);
        if (host.otherFd >= 0) {
            ::close(host.otherFd);
        }
    }
}

std::vector<ScriptedResponders::Request> ScriptedResponders::requestsTo(
    std::uint32_t address) const {
    const std::lock_guard lock(mutex_);
    const auto found = requests_.find(address);
    return found == requests_.end() ? std::vector<Request>{} : found->second;
}

void ScriptedResponders::serve() {
    std::vector<pollfd> watch;
    for (const Host& host : hosts_) {
        watch.push_back({host.fd, POLLIN, 0});
    }
    std::array<std::uint8_t, 2048> buffer{};
    while (!stop_) {
        ::poll(watch.data(), watch.size(), 5);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < watch.size(); ++i) {
            if ((watch[i].revents & POLLIN) == 0) {
                continue;
            }
            Host& host = hosts_[i];
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const ssize_t n = ::recvfrom(host.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&peer), &length);
            if (n < 2) {
                continue;
            }
            {
                const std::lock_guard lock(mutex_);
                requests_[host.address].push_back(
                    {Bytes(buffer.begin(), buffer.begin() + n), ntohs(peer.sin_port), now});
            }
            ++host.requests;
            const auto id = static_cast<std::uint16_t>((buffer[0] << 8) | buffer[1]);
            const auto octet = static_cast<std::uint8_t>(host.address & 0xFF);
            const auto send = [&](int fd, const Bytes& bytes, Clock::time_point at) {
                pending_.push_back({at, fd, bytes, peer});
            };
            switch (host.script) {
                case Script::Answer:
                    send(host.fd, hostAnswer(octet, id), now);
                    break;
                case Script::Silent:
                case Script::Refuse:
                    break;
                case Script::ForeignId:
                    send(host.fd, hostAnswer(octet, static_cast<std::uint16_t>(id + 1)), now);
                    break;
                case Script::WrongPort:
                    send(host.otherFd, hostAnswer(octet, id), now);
                    break;
                case Script::Duplicate:
                    send(host.fd, hostAnswer(octet, id), now);
                    send(host.fd, hostAnswer(octet, id), now);
                    break;
                case Script::Late:
                    if (host.requests == 1) {
                        send(host.fd, hostAnswer(octet, id), now + lateBy_);
                    }
                    break;
                case Script::SecondOnly:
                    if (host.requests == 2) {
                        send(host.fd, hostAnswer(octet, id), now);
                    }
                    break;
                case Script::Malformed:
                    send(host.fd, nbns_test::answer({.transactionId = id, .word = 0x8403}, {}, {}),
                         now);
                    break;
            }
        }
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->at > Clock::now()) {
                ++it;
                continue;
            }
            ::sendto(it->fd, it->bytes.data(), it->bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
            it = pending_.erase(it);
        }
    }
}

}  // namespace cli_test
