#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {
namespace {

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

// A UDP socket bound to address:port (0: any free port), or -1.
int boundSocket(std::uint32_t address, std::uint16_t port, std::uint16_t* boundPort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = socketAddress(address, port);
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

bool sendFrom(int fd, const Bytes& bytes, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in to = socketAddress(address, port);
    return ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

Behaviour answerWith(std::vector<QByteArray> replies, InTurn inTurn) {
    std::vector<Bytes> datagrams;
    for (const QByteArray& reply : replies) {
        datagrams.emplace_back(reply.begin(), reply.end());
    }
    return [datagrams, inTurn](const Request&, int number) {
        std::vector<Reply> result;
        if (inTurn == InTurn::Yes && !datagrams.empty()) {
            result.push_back({datagrams[static_cast<std::size_t>(number - 1) % datagrams.size()]});
        } else {
            for (const Bytes& datagram : datagrams) {
                result.push_back({datagram});
            }
        }
        return result;
    };
}

LoopbackPeer::LoopbackPeer(Behaviour behaviour)
    : LoopbackPeer(std::map<std::uint32_t, Behaviour>{{loopback(1), std::move(behaviour)}}) {}

LoopbackPeer::LoopbackPeer(std::vector<QByteArray> replies, InTurn inTurn)
    : LoopbackPeer(answerWith(std::move(replies), inTurn)) {}

LoopbackPeer::LoopbackPeer(const std::map<std::uint32_t, Behaviour>& hosts) {
    bind(hosts);
    thread_ = std::thread([this] { serve(); });
}

LoopbackPeer::~LoopbackPeer() {
    close();
}

// One port for every host: the first free one on the first address that the others can
// bind as well.
void LoopbackPeer::bind(const std::map<std::uint32_t, Behaviour>& hosts) {
    for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
        std::uint16_t port = 0;
        bool failed = false;
        for (const auto& [address, behaviour] : hosts) {
            if (!behaviour) {
                continue;
            }
            std::uint16_t bound = 0;
            const int fd = boundSocket(address, port, &bound);
            if (fd < 0) {
                failed = true;
                break;
            }
            port = bound;
            hosts_.push_back({address, behaviour, fd});
        }
        if (failed) {
            for (const Host& host : hosts_) {
                ::close(host.fd);
            }
            hosts_.clear();
            continue;
        }
        port_ = port == 0 ? closedLoopbackPort() : port;
    }
    if (port_ == 0) {
        throw std::runtime_error("cannot bind the loopback hosts");
    }
}

void LoopbackPeer::close() {
    if (stop_.exchange(true)) {
        return;
    }
    thread_.join();
    for (const Host& host : hosts_) {
        ::close(host.fd);
        if (host.otherFd >= 0) {
            ::close(host.otherFd);
        }
    }
    for (const auto& [address, fd] : otherSockets_) {
        ::close(fd);
    }
}

std::vector<Request> LoopbackPeer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackPeer::forgetRequests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
    requests_.shrink_to_fit();
}

std::vector<Request> LoopbackPeer::requestsTo(std::uint32_t address) const {
    std::vector<Request> result;
    for (Request& request : requests()) {
        if (request.to == address) {
            result.push_back(std::move(request));
        }
    }
    return result;
}

bool LoopbackPeer::waitUntilAnswered(int count) const {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (answered_ < count && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answered_ >= count;
}

std::optional<Request> LoopbackPeer::receive() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        {
            const std::lock_guard lock(mutex_);
            if (received_ < requests_.size()) {
                return requests_[received_++];
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

bool LoopbackPeer::answer(const Request& request, const Bytes& bytes) {
    for (const Host& host : hosts_) {
        if (host.address == request.to) {
            return sendFrom(host.fd, bytes, request.fromAddress, request.fromPort);
        }
    }
    return false;
}

void LoopbackPeer::serve() {
    std::vector<pollfd> watch;
    for (const Host& host : hosts_) {
        watch.push_back({host.fd, POLLIN, 0});
    }
    Bytes buffer(65536);
    while (!stop_) {
        ::poll(watch.data(), watch.size(), 5);
        for (std::size_t i = 0; i < watch.size(); ++i) {
            if ((watch[i].revents & POLLIN) != 0) {
                serveRequest(hosts_[i], buffer);
            }
        }
        sendDue();
    }
}

void LoopbackPeer::serveRequest(Host& host, Bytes& buffer) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t size = ::recvfrom(host.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&peer), &length);
    if (size < 0) {
        return;
    }
    const Request request{Bytes(buffer.begin(), buffer.begin() + size), host.address,
                          ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port), Clock::now()};
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    for (const Reply& reply : host.behaviour(request, ++host.requests)) {
        const int fd = socketFor(host, reply);
        if (reply.after.count() == 0) {
            sendFrom(fd, reply.bytes, request.fromAddress, request.fromPort);
        } else {
            pending_.push_back(
                {request.at + reply.after, fd, reply.bytes, request.fromAddress, request.fromPort});
        }
    }
    ++answered_;
}

void LoopbackPeer::sendDue() {
    const auto now = Clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->at > now) {
            ++it;
            continue;
        }
        sendFrom(it->fd, it->bytes, it->toAddress, it->toPort);
        it = pending_.erase(it);
    }
}

int LoopbackPeer::socketFor(Host& host, const Reply& reply) {
    std::uint16_t ignored = 0;
    if (reply.fromOtherPort) {
        if (host.otherFd < 0) {
            host.otherFd = boundSocket(host.address, 0, &ignored);
        }
        return host.otherFd;
    }
    if (!reply.fromAddress || *reply.fromAddress == host.address) {
        return host.fd;
    }
    for (const Host& other : hosts_) {
        if (other.address == *reply.fromAddress) {
            return other.fd;
        }
    }
    auto [found, added] = otherSockets_.try_emplace(*reply.fromAddress, -1);
    if (added) {
        found->second = boundSocket(*reply.fromAddress, port_, &ignored);
    }
    return found->second;
}

std::uint16_t closedLoopbackPort() {
    std::uint16_t port = 0;
    ::close(boundSocket(loopback(1), 0, &port));
    return port;
}

}  // namespace test_support
