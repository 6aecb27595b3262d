#include "winsock_double.h"

#include <QCoreApplication>
#include <cstring>

#include "platform/socket_notification_event.h"

namespace test_support {

using platform::SOCKET;

WinsockDouble::WinsockDouble() : installed_(*this) {}

WinsockDouble::~WinsockDouble() = default;

platform::Winsock& WinsockDouble::real() {
    lastError_.reset();
    return platform::defaultService<platform::Winsock>();
}

int WinsockDouble::fail(int code) {
    lastError_ = code;
    return platform::SOCKET_ERROR;
}

void WinsockDouble::post(QObject* window, SOCKET s, unsigned message, long events, int errorCode) {
    const platform::SocketNotification notification{
        s, (static_cast<std::uint32_t>(events) & 0xFFFFu) |
               (static_cast<std::uint32_t>(errorCode & 0xFFFF) << 16)};
    QCoreApplication::postEvent(window,
                                new platform::SocketNotificationEvent(message, notification));
}

void WinsockDouble::injectNotification(QObject* window, SOCKET s, int errorCode) {
    post(window, s, platform::WM_LBUTTONUP, platform::FD_READ, errorCode);
}

int WinsockDouble::WSAStartup(std::uint16_t versionRequested, platform::WSADATA* data) {
    ++calls.startup;
    requestedVersion = versionRequested;
    if (!startup) {
        return real().WSAStartup(versionRequested, data);
    }
    if (startup->result == 0) {
        platform::WSADATA ignored;
        real().WSAStartup(versionRequested, &ignored);
    }
    *data = startup->data;
    return startup->result;
}

int WinsockDouble::WSACleanup() {
    ++calls.cleanup;
    return cleanupFails ? fail(*cleanupFails) : real().WSACleanup();
}

int WinsockDouble::WSAGetLastError() {
    return lastError_ ? *lastError_
                      : platform::defaultService<platform::Winsock>().WSAGetLastError();
}

SOCKET WinsockDouble::socket(int af, int type, int protocol) {
    ++calls.socket;
    if (socketFails) {
        fail(*socketFails);
        return platform::INVALID_SOCKET;
    }
    return real().socket(af, type, protocol);
}

int WinsockDouble::closesocket(SOCKET s) {
    ++calls.closesocket;
    return closesocketFails ? fail(*closesocketFails) : real().closesocket(s);
}

int WinsockDouble::connect(SOCKET s, const platform::SOCKADDR_IN* name, int namelen) {
    ++calls.connect;
    return connectFails ? fail(*connectFails) : real().connect(s, name, namelen);
}

int WinsockDouble::send(SOCKET s, const char* buf, int len, int flags) {
    ++calls.send;
    return sendFails ? fail(*sendFails) : real().send(s, buf, len, flags);
}

int WinsockDouble::recv(SOCKET s, char* buf, int len, int flags) {
    ++calls.recv;
    if (recvResult) {
        lastError_ = recvResult->lastError;
        return recvResult->result;
    }
    return real().recv(s, buf, len, flags);
}

int WinsockDouble::WSAAsyncSelect(SOCKET s, QObject* window, unsigned message, long events) {
    ++calls.asyncSelect;
    lastSelect = {s, window, message, events};
    if (selectPostsError) {
        post(window, s, message, events, *selectPostsError);
        return 0;
    }
    if (selectFails) {
        return fail(*selectFails);
    }
    return real().WSAAsyncSelect(s, window, message, events);
}

int WinsockDouble::WSAUnhookBlockingHook() {
    ++calls.unhookBlockingHook;
    return real().WSAUnhookBlockingHook();
}

int WinsockDouble::gethostname(char* name, int namelen) {
    ++calls.gethostname;
    if (gethostnameFails) {
        return fail(*gethostnameFails);
    }
    if (!localHostName) {
        return real().gethostname(name, namelen);
    }
    if (namelen < 0 || localHostName->size() >= static_cast<std::size_t>(namelen)) {
        return fail(platform::WSAEFAULT);
    }
    std::memcpy(name, localHostName->c_str(), localHostName->size() + 1);
    lastError_.reset();
    return 0;
}

const platform::HOSTENT* WinsockDouble::gethostbyname(const char* name) {
    ++calls.gethostbyname;
    const auto found = hosts.find(name);
    if (found == hosts.end()) {
        if (gethostbynameFails) {
            fail(*gethostbynameFails);
            return nullptr;
        }
        return real().gethostbyname(name);
    }
    lastError_.reset();
    hostName_ = found->first;
    hostAddress_.assign(found->second.begin(), found->second.end());
    hostAddressList_[0] = hostAddress_.data();
    hostEntry_.h_name = hostName_.data();
    hostEntry_.h_aliases = hostAliases_;
    hostEntry_.h_addrtype = static_cast<std::int16_t>(platform::AF_INET);
    hostEntry_.h_length = static_cast<std::int16_t>(hostAddress_.size());
    hostEntry_.h_addr_list = hostAddressList_;
    return &hostEntry_;
}

std::uint32_t WinsockDouble::inet_addr(const char* cp) {
    return real().inet_addr(cp);
}

const char* WinsockDouble::inet_ntoa(std::uint32_t in) {
    return real().inet_ntoa(in);
}

}  // namespace test_support
