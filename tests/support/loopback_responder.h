#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

// A UDP peer on 127.0.0.1 that stands in for a target's name service: on its own thread
// it receives each request and answers it with the scripted datagrams (none: silent).
class LoopbackResponder {
public:
    // Every request gets all `replies`, in order; or, in turns, the first request the first
    // reply, the second the second, and so on round.
    enum class Replies { All, InTurn };
    explicit LoopbackResponder(std::vector<QByteArray> replies, Replies mode = Replies::All);
    ~LoopbackResponder();
    LoopbackResponder(const LoopbackResponder&) = delete;
    LoopbackResponder& operator=(const LoopbackResponder&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<QByteArray> requests() const;
    // Drops the requests kept so far, for a long run that reads none of them.
    void forgetRequests();
    // Blocks until `count` requests have been answered, or about two seconds have passed.
    bool waitUntilAnswered(int count) const;

private:
    void serve();

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<QByteArray> replies_;
    Replies mode_ = Replies::All;
    mutable std::mutex mutex_;
    std::vector<QByteArray> requests_;
    std::atomic<int> answered_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback port with nobody behind it: datagrams sent there are refused.
std::uint16_t closedLoopbackPort();

}  // namespace test_support
