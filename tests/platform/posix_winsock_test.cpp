#include "platform/posix_winsock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket_notification_event.h"
#include "support/loopback_peer.h"

namespace {

using namespace platform;
using test_support::LoopbackPeer;

using Bytes = std::array<unsigned char, 4>;

Bytes bytesOf(std::uint32_t networkOrder) {
    Bytes bytes{};
    std::memcpy(bytes.data(), &networkOrder, bytes.size());
    return bytes;
}

SOCKADDR_IN loopbackAddress(std::uint16_t port) {
    SOCKADDR_IN address;
    address.sin_family = AF_INET;
    address.sin_port = platform::htons(port);
    const Bytes loopback{127, 0, 0, 1};
    std::memcpy(&address.sin_addr, loopback.data(), loopback.size());
    return address;
}

// The window that WSAAsyncSelect notifies: records each notification and can act on it,
// as the program's handler does.
class Window : public QObject {
public:
    std::vector<SocketNotification> received;
    std::vector<unsigned> messages;
    std::function<void(const SocketNotification&)> onNotification;

protected:
    bool event(QEvent* event) override {
        if (event->type() != SocketNotificationEvent::eventType()) {
            return QObject::event(event);
        }
        const auto* notification = static_cast<SocketNotificationEvent*>(event);
        received.push_back(notification->notification());
        messages.push_back(notification->message());
        if (onNotification) {
            onNotification(notification->notification());
        }
        return true;
    }
};

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(ws_->WSAStartup(257, &data), 0);
    }
    void TearDown() override { EXPECT_EQ(ws_->WSACleanup(), 0); }

    SOCKET connectedSocket(std::uint16_t port) {
        const SOCKET s = ws_->socket(AF_INET, SOCK_DGRAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        const SOCKADDR_IN address = loopbackAddress(port);
        EXPECT_EQ(ws_->connect(s, &address, sizeof(address)), 0);
        return s;
    }

    int sendText(SOCKET s, const std::string& text) {
        return ws_->send(s, text.data(), static_cast<int>(text.size()), 0);
    }

    // What recv gives: the datagram's text, or "error <code>".
    std::string receiveText(SOCKET s, int length = 100, int flags = 0) {
        std::string buffer(static_cast<std::size_t>(length), '\0');
        const int received = ws_->recv(s, buffer.data(), length, flags);
        if (received == SOCKET_ERROR) {
            return "error " + std::to_string(ws_->WSAGetLastError());
        }
        return buffer.substr(0, static_cast<std::size_t>(received));
    }

    // The stand-in's socket sends a query; the peer answers to where it came from.
    void answer(LoopbackPeer& peer, SOCKET s, const std::vector<std::string>& replies) {
        ASSERT_EQ(sendText(s, "query"), 5);
        const auto query = peer.receive();
        ASSERT_TRUE(query.has_value());
        EXPECT_EQ(std::string(query->bytes.begin(), query->bytes.end()), "query");
        for (const auto& reply : replies) {
            ASSERT_TRUE(peer.answer(*query, test_support::Bytes(reply.begin(), reply.end())));
        }
    }

    std::unique_ptr<Winsock> ws_ = createPosixWinsock();
};

TEST(WinsockStartUp, FillsTheRecordAndCountsEachStartUp) {
    Winsock& ws = defaultService<Winsock>();
    WSADATA data;
    ASSERT_EQ(ws.WSAStartup(257, &data), 0);
    EXPECT_EQ(data.wVersion, 257);
    EXPECT_EQ(data.wHighVersion, 257);
    EXPECT_NE(data.szDescription[0], '\0');
    EXPECT_NE(data.szSystemStatus[0], '\0');
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(data.iMaxSockets, std::min<rlim_t>(limit.rlim_cur, 32767));
    EXPECT_EQ(data.iMaxUdpDg, 65507);

    WSADATA newer;
    ASSERT_EQ(ws.WSAStartup(0x0202, &newer), 0) << "a request for 2.2 gets 1.1";
    EXPECT_EQ(newer.wVersion, 257);

    EXPECT_EQ(ws.WSACleanup(), 0);
    const SOCKET s = ws.socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(s, INVALID_SOCKET) << "still started once";
    EXPECT_EQ(ws.WSACleanup(), 0);
    EXPECT_EQ(ws.closesocket(s), SOCKET_ERROR) << "the last clean-up closed it";
    EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(ws.WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockStartUp, RefusesVersionsBelow11) {
    const auto ws = createPosixWinsock();
    for (const int version : {0x0000, 0x0001, 0x0100}) {
        WSADATA data;
        EXPECT_EQ(ws->WSAStartup(static_cast<std::uint16_t>(version), &data), WSAVERNOTSUPPORTED)
            << version;
        EXPECT_EQ(data.wVersion, 0) << "the record is left alone";
    }
    EXPECT_EQ(ws->WSACleanup(), SOCKET_ERROR) << "a refused start-up is not counted";
    EXPECT_EQ(ws->WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockStartUp, EveryCallFailsOutsideStartUp) {
    const auto ws = createPosixWinsock();
    const SOCKADDR_IN address = loopbackAddress(9);
    std::array<char, 256> buffer{};
    constexpr SOCKET anyHandle = 0x104;
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"WSACleanup", [&] { return ws->WSACleanup() == SOCKET_ERROR; }},
        {"socket", [&] { return ws->socket(AF_INET, SOCK_DGRAM, 0) == INVALID_SOCKET; }},
        {"closesocket", [&] { return ws->closesocket(anyHandle) == SOCKET_ERROR; }},
        {"connect",
         [&] { return ws->connect(anyHandle, &address, sizeof(address)) == SOCKET_ERROR; }},
        {"send", [&] { return ws->send(anyHandle, "x", 1, 0) == SOCKET_ERROR; }},
        {"recv", [&] { return ws->recv(anyHandle, buffer.data(), 10, 0) == SOCKET_ERROR; }},
        {"WSAAsyncSelect",
         [&] {
             QObject window;
             return ws->WSAAsyncSelect(anyHandle, &window, WM_LBUTTONUP, FD_READ) == SOCKET_ERROR;
         }},
        {"WSAUnhookBlockingHook", [&] { return ws->WSAUnhookBlockingHook() == SOCKET_ERROR; }},
        {"gethostname",
         [&] { return ws->gethostname(buffer.data(), buffer.size()) == SOCKET_ERROR; }},
        {"gethostbyname", [&] { return ws->gethostbyname("localhost") == nullptr; }},
        {"inet_addr", [&] { return ws->inet_addr("127.0.0.1") == INADDR_NONE; }},
        {"inet_ntoa", [&] { return ws->inet_ntoa(0x0100007F) == nullptr; }},
    };
    for (const char* when : {"before start-up", "after clean-up"}) {
        for (const auto& [name, failed] : calls) {
            EXPECT_TRUE(failed()) << name << " " << when;
            EXPECT_EQ(ws->WSAGetLastError(), WSANOTINITIALISED) << name << " " << when;
        }
        WSADATA data;
        ASSERT_EQ(ws->WSAStartup(257, &data), 0);
        ASSERT_EQ(ws->WSAUnhookBlockingHook(), 0);
        ASSERT_EQ(ws->WSACleanup(), 0);
    }
}

TEST_F(WinsockTest, UnknownHandlesFailAndCloseNothing) {
    const SOCKET closed = ws_->socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(ws_->closesocket(closed), 0);
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe(pipe.data()), 0);
    const SOCKADDR_IN address = loopbackAddress(9);
    std::array<char, 16> buffer{};
    QObject window;
    const std::vector<std::pair<const char*, SOCKET>> handles = {
        {"INVALID_SOCKET", INVALID_SOCKET},
        {"a closed socket", closed},
        {"a descriptor that is no socket of ours", static_cast<SOCKET>(pipe[0])},
    };
    for (const auto& [what, handle] : handles) {
        EXPECT_EQ(ws_->closesocket(handle), SOCKET_ERROR) << what;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK) << what;
        EXPECT_EQ(ws_->connect(handle, &address, sizeof(address)), SOCKET_ERROR) << what;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK) << what;
        EXPECT_EQ(ws_->send(handle, "x", 1, 0), SOCKET_ERROR) << what;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK) << what;
        EXPECT_EQ(ws_->recv(handle, buffer.data(), 16, 0), SOCKET_ERROR) << what;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK) << what;
        EXPECT_EQ(ws_->WSAAsyncSelect(handle, &window, WM_LBUTTONUP, FD_READ), SOCKET_ERROR)
            << what;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK) << what;
    }
    EXPECT_NE(::fcntl(pipe[0], F_GETFD), -1) << "the descriptor is still open";
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST_F(WinsockTest, SocketSupportsOnlyIpv4) {
    for (const int family : {1, 23}) {  // AF_UNIX, Winsock's AF_INET6
        EXPECT_EQ(ws_->socket(family, SOCK_DGRAM, 0), INVALID_SOCKET) << family;
        EXPECT_EQ(ws_->WSAGetLastError(), WSAEAFNOSUPPORT) << family;
    }
}

TEST_F(WinsockTest, ExchangesDatagramsWithAPeer) {
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    answer(peer, s, {"answer"});
    EXPECT_EQ(receiveText(s), "answer");
    EXPECT_EQ(ws_->closesocket(s), 0);
    EXPECT_EQ(ws_->closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, DatagramLongerThanTheBufferFailsAndIsConsumed) {
    struct Case {
        const char* name;
        std::size_t size;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"shorter than the buffer", 9, std::string(9, 'x')},
        {"as long as the buffer", 10, std::string(10, 'x')},
        {"one byte longer", 11, "error 10040"},
        {"the largest datagram", 65507, "error 10040"},
    };
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    for (const auto& c : cases) {
        answer(peer, s, {std::string(c.size, 'x'), "next"});
        EXPECT_EQ(receiveText(s, 10), c.result) << c.name;
        EXPECT_EQ(receiveText(s, 10), "next") << c.name;
    }
}

TEST_F(WinsockTest, NotifiesOnceUntilRecv) {
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    Window window;
    ASSERT_EQ(ws_->WSAAsyncSelect(s, &window, WM_LBUTTONUP, FD_READ), 0);
    answer(peer, s, {"first", "second"});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.messages.front(), WM_LBUTTONUP);
    EXPECT_EQ(window.received.front().wParam, s);
    EXPECT_EQ(window.received.front().event(), FD_READ);
    EXPECT_EQ(window.received.front().error(), 0);
    QTest::qWait(200);
    EXPECT_EQ(window.received.size(), 1u) << "quiet until recv";

    EXPECT_EQ(receiveText(s), "first");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.received.size() == 2; }))
        << "recv re-enables it while data is left";
    EXPECT_EQ(receiveText(s), "second");
    EXPECT_EQ(receiveText(s), "error 10035") << "the socket no longer blocks";
    QTest::qWait(200);
    EXPECT_EQ(window.received.size(), 2u) << "nothing left to read";
}

TEST_F(WinsockTest, ClosingASocketDropsItsPostedNotification) {
    LoopbackPeer peer;
    const std::array<SOCKET, 2> sockets = {connectedSocket(peer.port()),
                                           connectedSocket(peer.port())};
    Window window;
    // Whichever notification comes first closes the other socket, whose notification is
    // posted by then: both sockets have data before the event loop runs.
    window.onNotification = [&](const SocketNotification& notification) {
        const SOCKET other = notification.wParam == sockets[0] ? sockets[1] : sockets[0];
        EXPECT_EQ(ws_->closesocket(other), 0);
    };
    for (const SOCKET s : sockets) {
        ASSERT_EQ(ws_->WSAAsyncSelect(s, &window, WM_LBUTTONUP, FD_READ), 0);
        answer(peer, s, {"answer"});
    }
    for (const SOCKET s : sockets) {
        for (int tries = 0; tries < 200 && receiveText(s, 100, 2 /* MSG_PEEK */) != "answer";
             ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }));
    QTest::qWait(200);
    EXPECT_EQ(window.received.size(), 1u);
}

TEST_F(WinsockTest, HandlerMayReadAndCloseItsOwnSocket) {
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    Window window;
    std::string read;
    // As the program's response handler does, inside the notification's delivery.
    window.onNotification = [&](const SocketNotification& notification) {
        read = receiveText(notification.wParam);
        EXPECT_EQ(ws_->closesocket(notification.wParam), 0);
    };
    ASSERT_EQ(ws_->WSAAsyncSelect(s, &window, WM_LBUTTONUP, FD_READ), 0);
    answer(peer, s, {"answer", "late"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }));
    EXPECT_EQ(read, "answer");
    QTest::qWait(200);
    EXPECT_EQ(window.received.size(), 1u);
    EXPECT_EQ(ws_->closesocket(s), SOCKET_ERROR);
}

TEST_F(WinsockTest, WindowDestroyedWhileArmedGetsNothing) {
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    auto window = std::make_unique<Window>();
    ASSERT_EQ(ws_->WSAAsyncSelect(s, window.get(), WM_LBUTTONUP, FD_READ), 0);
    window.reset();
    answer(peer, s, {"answer"});
    QTest::qWait(200);
    EXPECT_EQ(receiveText(s), "answer");
    EXPECT_EQ(ws_->closesocket(s), 0);
}

TEST_F(WinsockTest, RefusedPortIsNotifiedAndRecvFailsWithConnectionRefused) {
    const SOCKET s = connectedSocket(test_support::closedLoopbackPort());
    Window window;
    ASSERT_EQ(ws_->WSAAsyncSelect(s, &window, WM_LBUTTONUP, FD_READ), 0);
    ASSERT_EQ(sendText(s, "query"), 5);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received.front().event(), FD_READ);
    EXPECT_EQ(window.received.front().error(), 0);
    EXPECT_EQ(receiveText(s), "error 10061");
    EXPECT_EQ(receiveText(s), "error 10035") << "the error is cleared once read";
}

TEST_F(WinsockTest, QueuedErrorComesBeforeAQueuedAnswer) {
    LoopbackPeer peer;
    const SOCKET s = connectedSocket(peer.port());
    answer(peer, s, {"answer"});
    peer.close();
    ASSERT_EQ(sendText(s, "again"), 5);
    // Let the refusal of the second datagram arrive behind the answer.
    QTest::qWait(200);
    Window window;
    ASSERT_EQ(ws_->WSAAsyncSelect(s, &window, WM_LBUTTONUP, FD_READ), 0);
    EXPECT_EQ(receiveText(s), "error 10061");
    EXPECT_EQ(receiveText(s), "answer");
    EXPECT_EQ(receiveText(s), "error 10035");
}

TEST_F(WinsockTest, LooksUpHostsByNameAndDottedText) {
    struct Case {
        const char* name;
        Bytes firstAddress;
    };
    for (const auto& c : {Case{"localhost", {127, 0, 0, 1}}, Case{"192.0.2.7", {192, 0, 2, 7}}}) {
        const HOSTENT* host = ws_->gethostbyname(c.name);
        ASSERT_NE(host, nullptr) << c.name;
        EXPECT_EQ(host->h_addrtype, 2) << c.name;
        EXPECT_EQ(host->h_length, 4) << c.name;
        ASSERT_NE(host->h_addr_list[0], nullptr) << c.name;
        Bytes first{};
        std::memcpy(first.data(), host->h_addr_list[0], first.size());
        EXPECT_EQ(first, c.firstAddress) << c.name;
        int count = 0;
        while (count < 64 && host->h_addr_list[count] != nullptr) {
            ++count;
        }
        EXPECT_LT(count, 64) << c.name << ": the list ends with a null pointer";
        EXPECT_NE(host->h_name, nullptr) << c.name;
    }
    EXPECT_STREQ(ws_->gethostbyname("192.0.2.7")->h_name, "192.0.2.7");
}

// As in Winsock, an empty name is the local host: the record of the system's host name.
TEST_F(WinsockTest, EmptyNameIsTheLocalHost) {
    std::array<char, 256> local{};
    ASSERT_EQ(::gethostname(local.data(), local.size() - 1), 0);
    const HOSTENT* named = ws_->gethostbyname(local.data());
    ASSERT_NE(named, nullptr) << local.data() << " does not resolve on this machine";
    const std::string name = named->h_name;
    Bytes first{};
    std::memcpy(first.data(), named->h_addr_list[0], first.size());

    const HOSTENT* empty = ws_->gethostbyname("");
    ASSERT_NE(empty, nullptr) << ws_->WSAGetLastError();
    EXPECT_EQ(std::string(empty->h_name), name);
    EXPECT_EQ(empty->h_length, 4);
    Bytes emptyFirst{};
    std::memcpy(emptyFirst.data(), empty->h_addr_list[0], emptyFirst.size());
    EXPECT_EQ(emptyFirst, first);
    EXPECT_NE(std::string(empty->h_name), std::string()) << "a name, not the empty one asked for";
}

TEST_F(WinsockTest, UnknownHostIsNotFound) {
    EXPECT_EQ(ws_->gethostbyname("no-such-host.norvex.invalid"), nullptr);
    // Where no name server answers at all the system reports a temporary failure.
    EXPECT_TRUE(ws_->WSAGetLastError() == WSAHOST_NOT_FOUND ||
                ws_->WSAGetLastError() == WSATRY_AGAIN)
        << ws_->WSAGetLastError();
}

TEST_F(WinsockTest, InetAddrReadsDottedTextByThePlatformsRules) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    const auto address = [](Bytes bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data(), bytes.size());
        return value;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", address({127, 0, 0, 1})},
        {"192.0.2.7", address({192, 0, 2, 7})},
        {"1.2.3", address({1, 2, 0, 3})},     // last part fills the low 16 bits
        {"0x7f.1", address({127, 0, 0, 1})},  // hexadecimal, last part the low 24 bits
        {"255.255.255.255", INADDR_NONE},     // the broadcast address reads as the failure
        {"256.0.0.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"host", INADDR_NONE},
        {"", INADDR_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytesOf(ws_->inet_addr(c.text)), bytesOf(c.expected)) << '"' << c.text << '"';
    }
}

TEST_F(WinsockTest, InetNtoaGivesDottedText) {
    const auto address = [](Bytes bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data(), bytes.size());
        return value;
    };
    EXPECT_STREQ(ws_->inet_ntoa(address({192, 0, 2, 7})), "192.0.2.7");
    EXPECT_STREQ(ws_->inet_ntoa(address({0, 0, 0, 0})), "0.0.0.0");
    EXPECT_STREQ(ws_->inet_ntoa(address({255, 255, 255, 255})), "255.255.255.255");
}

TEST_F(WinsockTest, GethostnameNeedsRoomForTheWholeName) {
    std::array<char, 256> system{};
    ASSERT_EQ(::gethostname(system.data(), system.size() - 1), 0);
    const int length = static_cast<int>(std::strlen(system.data()));
    ASSERT_GT(length, 0);
    for (const int size : {256, length + 1}) {
        std::array<char, 256> name{};
        EXPECT_EQ(ws_->gethostname(name.data(), size), 0) << size;
        EXPECT_STREQ(name.data(), system.data()) << size;
    }
    std::array<char, 256> name{};
    EXPECT_EQ(ws_->gethostname(name.data(), length), SOCKET_ERROR);
    EXPECT_EQ(ws_->WSAGetLastError(), WSAEFAULT);
}

TEST_F(WinsockTest, LastErrorBelongsToTheCallingThread) {
    EXPECT_EQ(ws_->closesocket(INVALID_SOCKET), SOCKET_ERROR);
    int before = -1;
    int after = -1;
    std::thread other([&] {
        before = ws_->WSAGetLastError();
        ws_->socket(23, SOCK_DGRAM, 0);
        after = ws_->WSAGetLastError();
    });
    other.join();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, WSAEAFNOSUPPORT);
    EXPECT_EQ(ws_->WSAGetLastError(), WSAENOTSOCK);
}

TEST(WinsockByteOrder, HtonsPutsTheHighByteFirst) {
    for (const auto& [value, bytes] :
         {std::pair<std::uint16_t, std::array<unsigned char, 2>>{137, {0x00, 0x89}},
          {0x1234, {0x12, 0x34}}}) {
        const std::uint16_t network = platform::htons(value);
        std::array<unsigned char, 2> stored{};
        std::memcpy(stored.data(), &network, stored.size());
        EXPECT_EQ(stored, bytes) << value;
    }
}

}  // namespace
