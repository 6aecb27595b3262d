#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/winsock.h"

class QObject;

namespace test_support {

// A Winsock that passes every call on to the system's implementation
// (platform::defaultService<platform::Winsock>()) unless the test has scripted that call.
// While it lives it is the program's Winsock, so code under test that goes through
// platform::current<platform::Winsock>() meets it.
//
// Scripting: every member below is empty by default, which means "pass the call on".
//
//   startup            WSAStartup returns startup->result and leaves startup->data in the
//                      caller's record. With result 0 the real layer is started underneath
//                      (real sockets work afterwards); with any other result it is not, so
//                      later real calls fail with WSANOTINITIALISED as they would.
//   socketFails        socket() returns INVALID_SOCKET; WSAGetLastError then gives the code.
//   connectFails, sendFails, closesocketFails, cleanupFails, gethostnameFails
//                      the call returns SOCKET_ERROR without reaching the real layer;
//                      WSAGetLastError then gives the code. (A socket whose close "failed"
//                      stays open.)
//   recvResult         every recv returns recvResult->result without reading anything;
//                      WSAGetLastError then gives recvResult->lastError. {SOCKET_ERROR,
//                      WSAECONNRESET} is a failed receive, {0, 0} an empty datagram.
//   localHostName      gethostname writes this name (WSAEFAULT when it does not fit).
//   hosts              gethostbyname answers these names (the bytes the program passes)
//                      with a record holding these address bytes; h_length is their count,
//                      and no bytes give a record that lists no address.
//   gethostbynameFails names that are not in `hosts` fail with this code instead of
//                      reaching the real lookup (WSAHOST_NOT_FOUND for "no such host").
//   selectPostsError   WSAAsyncSelect watches nothing; it posts one notification to the
//                      window (the message and events asked for, this error code) and
//                      returns 0.
//   selectFails        WSAAsyncSelect watches nothing, posts nothing and returns
//                      SOCKET_ERROR; WSAGetLastError then gives the code.
//
// A scripted failure sets the code that WSAGetLastError gives; any call that is passed on
// clears it, so the real layer's own codes show again.
//
// `calls` counts every call, scripted or passed on; `requestedVersion` is what the last
// WSAStartup asked for and `lastSelect` what the last WSAAsyncSelect asked for.
// injectNotification() posts a read notification to a window at any time, as the layer would
// (message WM_LBUTTONUP, error code in the high 16 bits).
class WinsockDouble final : public platform::Winsock {
public:
    struct Startup {
        int result = 0;
        platform::WSADATA data;
    };
    struct RecvResult {
        int result = 0;
        int lastError = 0;
    };
    struct Calls {
        int startup = 0;
        int cleanup = 0;
        int socket = 0;
        int closesocket = 0;
        int connect = 0;
        int send = 0;
        int recv = 0;
        int asyncSelect = 0;
        int unhookBlockingHook = 0;
        int gethostname = 0;
        int gethostbyname = 0;
    };
    struct Select {
        platform::SOCKET socket = platform::INVALID_SOCKET;
        QObject* window = nullptr;
        unsigned message = 0;
        long events = 0;
    };

    WinsockDouble();
    ~WinsockDouble() override;
    WinsockDouble(const WinsockDouble&) = delete;
    WinsockDouble& operator=(const WinsockDouble&) = delete;

    std::optional<Startup> startup;
    std::optional<int> socketFails;
    std::optional<int> connectFails;
    std::optional<int> sendFails;
    std::optional<int> closesocketFails;
    std::optional<int> cleanupFails;
    std::optional<int> gethostnameFails;
    std::optional<RecvResult> recvResult;
    std::optional<std::string> localHostName;
    std::map<std::string, std::vector<std::uint8_t>> hosts;
    std::optional<int> gethostbynameFails;
    std::optional<int> selectPostsError;
    std::optional<int> selectFails;

    Calls calls;
    std::uint16_t requestedVersion = 0;
    Select lastSelect;

    static void injectNotification(QObject* window, platform::SOCKET s, int errorCode);

    int WSAStartup(std::uint16_t versionRequested, platform::WSADATA* data) override;
    int WSACleanup() override;
    int WSAGetLastError() override;
    platform::SOCKET socket(int af, int type, int protocol) override;
    int closesocket(platform::SOCKET s) override;
    int connect(platform::SOCKET s, const platform::SOCKADDR_IN* name, int namelen) override;
    int send(platform::SOCKET s, const char* buf, int len, int flags) override;
    int recv(platform::SOCKET s, char* buf, int len, int flags) override;
    int WSAAsyncSelect(platform::SOCKET s, QObject* window, unsigned message, long events) override;
    int WSAUnhookBlockingHook() override;
    int gethostname(char* name, int namelen) override;
    const platform::HOSTENT* gethostbyname(const char* name) override;
    std::uint32_t inet_addr(const char* cp) override;
    const char* inet_ntoa(std::uint32_t in) override;

private:
    platform::Winsock& real();
    int fail(int code);
    static void post(QObject* window, platform::SOCKET s, unsigned message, long events,
                     int errorCode);

    std::optional<int> lastError_;
    // The record of the last answered lookup and what it points to.
    std::string hostName_;
    std::vector<char> hostAddress_;
    char* hostAddressList_[2] = {nullptr, nullptr};
    char* hostAliases_[1] = {nullptr};
    platform::HOSTENT hostEntry_;
    platform::Override<platform::Winsock> installed_;
};

}  // namespace test_support
