#include "support/loopback_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace test_support {
namespace {

int boundLoopbackSocket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot bind a loopback UDP socket");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LoopbackResponder::LoopbackResponder(std::vector<QByteArray> replies, Replies mode)
    : replies_(std::move(replies)), mode_(mode) {
    fd_ = boundLoopbackSocket(port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackResponder::~LoopbackResponder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

void LoopbackResponder::serve() {
    std::vector<char> datagram(65536);
    while (!stop_) {
        pollfd readable{fd_, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const ssize_t size = ::recvfrom(fd_, datagram.data(), datagram.size(), 0,
                                        reinterpret_cast<sockaddr*>(&peer), &length);
        if (size < 0) {
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            requests_.emplace_back(datagram.data(), static_cast<qsizetype>(size));
        }
        const auto send = [&](const QByteArray& reply) {
            ::sendto(fd_, reply.constData(), static_cast<size_t>(reply.size()), 0,
                     reinterpret_cast<sockaddr*>(&peer), length);
        };
        if (mode_ == Replies::InTurn && !replies_.empty()) {
            send(replies_[static_cast<std::size_t>(answered_) % replies_.size()]);
        } else {
            for (const QByteArray& reply : replies_) {
                send(reply);
            }
        }
        ++answered_;
    }
}

std::vector<QByteArray> LoopbackResponder::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackResponder::forgetRequests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

bool LoopbackResponder::waitUntilAnswered(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (answered_ < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answered_ >= count;
}

std::uint16_t closedLoopbackPort() {
    std::uint16_t port = 0;
    ::close(boundLoopbackSocket(port));
    return port;
}

}  // namespace test_support
