#pragma once

// The Windows Sockets 1.1 calls the program makes, with their Winsock contracts, over
// this system's sockets. Types and constants keep their Winsock names and widths.
//
// Some of those names (AF_INET, SOCK_DGRAM, INADDR_NONE, htons) are macros in the
// system's socket headers: a file that needs both includes this header first.

#include <array>
#include <cstdint>

#include "platform/service.h"

class QObject;

namespace platform {

using SOCKET = std::uint32_t;
inline constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr std::uint32_t INADDR_NONE = 0xFFFFFFFFu;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr long FD_READ = 1;
inline constexpr unsigned WM_LBUTTONUP = 514;

// Winsock error codes that the stand-in produces (each for the errno of the same meaning).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAEPROCLIM = 10067;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

struct WSADATA {
    std::uint16_t wVersion = 0;
    std::uint16_t wHighVersion = 0;
    std::array<char, 257> szDescription{};
    std::array<char, 129> szSystemStatus{};
    std::uint16_t iMaxSockets = 0;
    std::uint16_t iMaxUdpDg = 0;
    std::uint32_t lpVendorInfo = 0;
};

// The 16-byte IPv4 socket address: port and address in network byte order.
struct SOCKADDR_IN {
    std::int16_t sin_family = 0;
    std::uint16_t sin_port = 0;
    std::uint32_t sin_addr = 0;
    std::array<char, 8> sin_zero{};
};
static_assert(sizeof(SOCKADDR_IN) == 16);

struct HOSTENT {
    char* h_name = nullptr;
    char** h_aliases = nullptr;
    std::int16_t h_addrtype = 0;
    std::int16_t h_length = 0;
    char** h_addr_list = nullptr;
};

// A read notification as WSAAsyncSelect posts it: `wParam` the socket, `lParam` the
// event in its low 16 bits and the error code in its high 16 bits.
struct SocketNotification {
    SOCKET wParam = INVALID_SOCKET;
    std::uint32_t lParam = 0;
    std::uint16_t event() const { return static_cast<std::uint16_t>(lParam & 0xFFFFu); }
    std::uint16_t error() const { return static_cast<std::uint16_t>(lParam >> 16); }
};

class Winsock {
public:
    virtual ~Winsock() = default;

    virtual int WSAStartup(std::uint16_t versionRequested, WSADATA* data) = 0;
    virtual int WSACleanup() = 0;
    virtual int WSAGetLastError() = 0;
    virtual SOCKET socket(int af, int type, int protocol) = 0;
    virtual int closesocket(SOCKET s) = 0;
    virtual int connect(SOCKET s, const SOCKADDR_IN* name, int namelen) = 0;
    virtual int send(SOCKET s, const char* buf, int len, int flags) = 0;
    virtual int recv(SOCKET s, char* buf, int len, int flags) = 0;
    // Posts `message` to `window` as a SocketNotificationEvent (socket_notification_event.h)
    // whenever `events` is ready on `s`: one notification, then none until the next recv.
    virtual int WSAAsyncSelect(SOCKET s, QObject* window, unsigned message, long events) = 0;
    virtual int WSAUnhookBlockingHook() = 0;
    virtual int gethostname(char* name, int namelen) = 0;
    // The record and everything it points to stay valid until the next lookup.
    virtual const HOSTENT* gethostbyname(const char* name) = 0;
    virtual std::uint32_t inet_addr(const char* cp) = 0;
    // The text stays valid until the next call.
    virtual const char* inet_ntoa(std::uint32_t in) = 0;
};

std::uint16_t htons(std::uint16_t hostshort);

}  // namespace platform
