// The main header brings winsock.h in ahead of the system headers, which define some of
// its names (AF_INET, INADDR_NONE, htons) as macros: from there on they are the system's.
#include "platform/posix_winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix_winsock_errors.h"
#include "platform/socket_notification_event.h"

namespace platform {
namespace {

constexpr std::uint16_t kVersion11 = 0x0101;
constexpr std::uint16_t kMaxSockets = 32767;
constexpr std::uint16_t kMaxUdpDatagram = 65507;  // 65535 less the IPv4 and UDP headers
constexpr int kWinsockStream = 1;
constexpr int kWinsockDatagram = 2;
constexpr int kWinsockMessageFlags = MSG_OOB | MSG_PEEK | MSG_DONTROUTE;  // same bits

thread_local int tLastError = 0;

int fail(int code) {
    tLastError = code;
    return SOCKET_ERROR;
}

int failFromErrno() {
    return fail(winsockErrorFromErrno(errno));
}

// The record gethostbyname hands out, one per thread as in Winsock.
struct HostRecord {
    std::string name;
    std::vector<std::array<char, 4>> addresses;
    std::vector<char*> addressList;
    std::array<char*, 1> aliases{};
    HOSTENT entry;
};
thread_local HostRecord tHost;
thread_local std::array<char, INET_ADDRSTRLEN> tDottedText{};

// Notifications are posted here and forwarded to the window. Deleting the relay drops
// those not yet delivered, which is how closing a socket silences it; a window that is
// gone gets nothing.
class NotificationRelay final : public QObject {
public:
    explicit NotificationRelay(QObject* window) : window_(window) {}

    void detach() { window_.clear(); }
    bool delivering() const { return delivering_; }

protected:
    bool event(QEvent* event) override {
        if (event->type() != SocketNotificationEvent::eventType()) {
            return QObject::event(event);
        }
        if (window_ != nullptr) {
            delivering_ = true;
            QCoreApplication::sendEvent(window_, event);
            delivering_ = false;
        }
        return true;
    }

private:
    QPointer<QObject> window_;
    bool delivering_ = false;
};

// One descriptor of ours; it is closed when the last call using it has finished.
struct Descriptor {
    Descriptor(int descriptor, bool datagram) : fd(descriptor), isDatagram(datagram) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    const int fd;
    const bool isDatagram;
};

struct SocketEntry {
    std::shared_ptr<Descriptor> descriptor;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<NotificationRelay> relay;
    unsigned message = 0;
};

void stopNotifications(SocketEntry& entry) {
    entry.notifier.reset();
    if (entry.relay == nullptr) {
        return;
    }
    entry.relay->detach();
    if (entry.relay->delivering()) {
        // Closed from the window's own handler: the relay is still on the stack.
        QCoreApplication::removePostedEvents(entry.relay.get());
        entry.relay.release()->deleteLater();
    } else {
        entry.relay.reset();
    }
}

class PosixWinsock final : public Winsock {
public:
    int WSAStartup(std::uint16_t versionRequested, WSADATA* data) override {
        const int major = versionRequested & 0xFF;
        const int minor = versionRequested >> 8;
        if (major < 1 || (major == 1 && minor < 1)) {
            return WSAVERNOTSUPPORTED;
        }
        if (data == nullptr) {
            return WSAEFAULT;
        }
        *data = WSADATA{};
        data->wVersion = kVersion11;
        data->wHighVersion = kVersion11;
        copyText(data->szDescription, "Windows Sockets 1.1 over Linux sockets");
        copyText(data->szSystemStatus, "Running");
        data->iMaxSockets = maxSockets();
        data->iMaxUdpDg = kMaxUdpDatagram;
        const std::lock_guard lock(mutex_);
        ++startups_;
        return 0;
    }

    int WSACleanup() override {
        const std::lock_guard lock(mutex_);
        if (startups_ == 0) {
            return fail(WSANOTINITIALISED);
        }
        if (--startups_ == 0) {
            for (auto& [handle, entry] : sockets_) {
                stopNotifications(entry);
            }
            sockets_.clear();
        }
        return 0;
    }

    int WSAGetLastError() override { return tLastError; }

    SOCKET socket(int af, int type, int protocol) override {
        const std::lock_guard lock(mutex_);
        if (startups_ == 0) {
            fail(WSANOTINITIALISED);
            return INVALID_SOCKET;
        }
        if (af != AF_INET) {
            fail(WSAEAFNOSUPPORT);
            return INVALID_SOCKET;
        }
        if (type != kWinsockStream && type != kWinsockDatagram) {
            fail(WSAESOCKTNOSUPPORT);
            return INVALID_SOCKET;
        }
        const int posixType = type == kWinsockDatagram ? SOCK_DGRAM : SOCK_STREAM;
        const int fd = ::socket(AF_INET, posixType | SOCK_CLOEXEC, protocol);
        if (fd < 0) {
            failFromErrno();
            return INVALID_SOCKET;
        }
        const SOCKET handle = freeHandle();
        sockets_[handle].descriptor = std::make_shared<Descriptor>(fd, type == kWinsockDatagram);
        return handle;
    }

    int closesocket(SOCKET s) override {
        const std::lock_guard lock(mutex_);
        const auto found = findLocked(s);
        if (found == sockets_.end()) {
            return SOCKET_ERROR;
        }
        stopNotifications(found->second);
        sockets_.erase(found);
        return 0;
    }

    int connect(SOCKET s, const SOCKADDR_IN* name, int namelen) override {
        const auto descriptor = find(s);
        if (descriptor == nullptr) {
            return SOCKET_ERROR;
        }
        if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_IN))) {
            return fail(WSAEFAULT);
        }
        if (name->sin_family != AF_INET) {
            return fail(WSAEAFNOSUPPORT);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = name->sin_port;
        address.sin_addr.s_addr = name->sin_addr;
        if (::connect(descriptor->fd, reinterpret_cast<const sockaddr*>(&address),
                      sizeof(address)) != 0) {
            // A non-blocking stream connect under way reads as Winsock's would-block.
            return errno == EINPROGRESS ? fail(WSAEWOULDBLOCK) : failFromErrno();
        }
        return 0;
    }

    int send(SOCKET s, const char* buf, int len, int flags) override {
        const auto descriptor = find(s);
        if (descriptor == nullptr) {
            return SOCKET_ERROR;
        }
        if (const int error = checkTransfer(buf, len, flags); error != 0) {
            return fail(error);
        }
        ssize_t sent = 0;
        do {
            // No SIGPIPE on a stream the peer has closed: Winsock reports it as an error.
            sent = ::send(descriptor->fd, buf, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent < 0 ? failFromErrno() : static_cast<int>(sent);
    }

    int recv(SOCKET s, char* buf, int len, int flags) override {
        const auto descriptor = find(s);
        if (descriptor == nullptr) {
            return SOCKET_ERROR;
        }
        const int result = receive(*descriptor, buf, len, flags);
        rearm(s);
        return result;
    }

    int WSAAsyncSelect(SOCKET s, QObject* window, unsigned message, long events) override {
        const std::lock_guard lock(mutex_);
        const auto found = findLocked(s);
        if (found == sockets_.end()) {
            return SOCKET_ERROR;
        }
        if ((events & ~FD_READ) != 0 || (events != 0 && window == nullptr)) {
            return fail(WSAEINVAL);
        }
        SocketEntry& entry = found->second;
        const int fd = entry.descriptor->fd;
        const int fileFlags = ::fcntl(fd, F_GETFL);
        if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags | O_NONBLOCK) < 0) {
            return failFromErrno();
        }
        stopNotifications(entry);
        if (events == 0) {
            return 0;
        }
        entry.message = message;
        entry.relay = std::make_unique<NotificationRelay>(window);
        // A Read notifier also fires on POLLERR, which is how a pending ICMP error of a
        // connected datagram socket shows: it is delivered as a read notification and the
        // next recv reports it.
        entry.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(entry.notifier.get(), &QSocketNotifier::activated, entry.relay.get(),
                         [this, s] { notify(s); });
        return 0;
    }

    int WSAUnhookBlockingHook() override {
        const std::lock_guard lock(mutex_);
        return startups_ == 0 ? fail(WSANOTINITIALISED) : 0;
    }

    int gethostname(char* name, int namelen) override {
        if (!started()) {
            return fail(WSANOTINITIALISED);
        }
        std::array<char, HOST_NAME_MAX + 1> own{};
        if (::gethostname(own.data(), own.size() - 1) != 0) {
            return failFromErrno();
        }
        const std::size_t needed = std::strlen(own.data()) + 1;
        if (name == nullptr || namelen < 0 || static_cast<std::size_t>(namelen) < needed) {
            return fail(WSAEFAULT);
        }
        std::memcpy(name, own.data(), needed);
        return 0;
    }

    const HOSTENT* gethostbyname(const char* name) override {
        if (!started()) {
            fail(WSANOTINITIALISED);
            return nullptr;
        }
        if (name == nullptr) {
            fail(WSAEFAULT);
            return nullptr;
        }
        // An empty name is the local host, as in Winsock: the system's own host name,
        // whatever this layer's gethostname would answer.
        std::array<char, 256> localName{};
        if (*name == '\0') {
            if (::gethostname(localName.data(), localName.size() - 1) != 0) {
                failFromErrno();
                return nullptr;
            }
            name = localName.data();
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;  // one entry per address instead of one per type
        hints.ai_flags = AI_CANONNAME;
        addrinfo* results = nullptr;
        if (const int error = ::getaddrinfo(name, nullptr, &hints, &results); error != 0) {
            fail(winsockErrorFromLookup(error, errno));
            return nullptr;
        }
        std::vector<std::array<char, 4>> addresses;
        for (const addrinfo* result = results; result != nullptr; result = result->ai_next) {
            std::array<char, 4> address{};
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
            std::memcpy(address.data(), &ipv4->sin_addr.s_addr, address.size());
            if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
                addresses.push_back(address);
            }
        }
        const std::string canonical =
            results->ai_canonname != nullptr ? results->ai_canonname : name;
        ::freeaddrinfo(results);
        if (addresses.empty()) {
            fail(WSANO_DATA);
            return nullptr;
        }
        return fillHostRecord(canonical, std::move(addresses));
    }

    std::uint32_t inet_addr(const char* cp) override {
        if (!started()) {
            fail(WSANOTINITIALISED);
            return INADDR_NONE;
        }
        return cp == nullptr ? INADDR_NONE : ::inet_addr(cp);
    }

    const char* inet_ntoa(std::uint32_t in) override {
        if (!started()) {
            fail(WSANOTINITIALISED);
            return nullptr;
        }
        in_addr address{};
        address.s_addr = in;
        return ::inet_ntop(AF_INET, &address, tDottedText.data(), tDottedText.size());
    }

private:
    template <std::size_t N>
    static void copyText(std::array<char, N>& field, const char* text) {
        std::strncpy(field.data(), text, N - 1);
    }

    static std::uint16_t maxSockets() {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
            limit.rlim_cur > kMaxSockets) {
            return kMaxSockets;
        }
        return static_cast<std::uint16_t>(limit.rlim_cur);
    }

    static int checkTransfer(const char* buf, int len, int flags) {
        if (len < 0 || (buf == nullptr && len > 0)) {
            return WSAEFAULT;
        }
        return (flags & ~kWinsockMessageFlags) != 0 ? WSAEOPNOTSUPP : 0;
    }

    static int receive(const Descriptor& descriptor, char* buf, int len, int flags) {
        if (const int error = checkTransfer(buf, len, flags); error != 0) {
            return fail(error);
        }
        // MSG_TRUNC makes a datagram socket report the datagram's full length, so that
        // one longer than the buffer fails as in Winsock (it is consumed all the same).
        const int posixFlags = descriptor.isDatagram ? flags | MSG_TRUNC : flags;
        ssize_t received = 0;
        do {
            received = ::recv(descriptor.fd, buf, static_cast<std::size_t>(len), posixFlags);
        } while (received < 0 && errno == EINTR);
        if (received < 0) {
            return failFromErrno();
        }
        return received > len ? fail(WSAEMSGSIZE) : static_cast<int>(received);
    }

    static const HOSTENT* fillHostRecord(const std::string& name,
                                         std::vector<std::array<char, 4>> addresses) {
        tHost.name = name;
        tHost.addresses = std::move(addresses);
        tHost.addressList.clear();
        for (auto& address : tHost.addresses) {
            tHost.addressList.push_back(address.data());
        }
        tHost.addressList.push_back(nullptr);
        tHost.aliases = {nullptr};
        tHost.entry.h_name = tHost.name.data();
        tHost.entry.h_aliases = tHost.aliases.data();
        tHost.entry.h_addrtype = AF_INET;
        tHost.entry.h_length = 4;
        tHost.entry.h_addr_list = tHost.addressList.data();
        return &tHost.entry;
    }

    bool started() {
        const std::lock_guard lock(mutex_);
        return startups_ != 0;
    }

    // The entry of `s`, or the end with the last error set (the caller holds the lock).
    std::map<SOCKET, SocketEntry>::iterator findLocked(SOCKET s) {
        if (startups_ == 0) {
            fail(WSANOTINITIALISED);
            return sockets_.end();
        }
        const auto found = sockets_.find(s);
        if (found == sockets_.end()) {
            fail(WSAENOTSOCK);
        }
        return found;
    }

    std::shared_ptr<Descriptor> find(SOCKET s) {
        const std::lock_guard lock(mutex_);
        const auto found = findLocked(s);
        return found == sockets_.end() ? nullptr : found->second.descriptor;
    }

    // Handles are small multiples of 4 like Winsock's; a closed one is not handed out
    // again until the 32-bit range has been used up.
    SOCKET freeHandle() {
        do {
            nextHandle_ += 4;
        } while (nextHandle_ == 0 || nextHandle_ == INVALID_SOCKET ||
                 sockets_.contains(nextHandle_));
        return nextHandle_;
    }

    // One notification, then quiet until recv: the notifier stays off meanwhile.
    void notify(SOCKET s) {
        const std::lock_guard lock(mutex_);
        const auto found = sockets_.find(s);
        if (found == sockets_.end() || found->second.notifier == nullptr) {
            return;
        }
        SocketEntry& entry = found->second;
        entry.notifier->setEnabled(false);
        const SocketNotification notification{s, static_cast<std::uint32_t>(FD_READ)};
        QCoreApplication::postEvent(entry.relay.get(),
                                    new SocketNotificationEvent(entry.message, notification));
    }

    void rearm(SOCKET s) {
        const std::lock_guard lock(mutex_);
        const auto found = sockets_.find(s);
        if (found != sockets_.end() && found->second.notifier != nullptr) {
            found->second.notifier->setEnabled(true);
        }
    }

    std::mutex mutex_;
    int startups_ = 0;
    std::map<SOCKET, SocketEntry> sockets_;
    SOCKET nextHandle_ = 0x100;
};

}  // namespace

std::unique_ptr<Winsock> createPosixWinsock() {
    return std::make_unique<PosixWinsock>();
}

template <>
Winsock& defaultService<Winsock>() {
    static const std::unique_ptr<Winsock> winsock = createPosixWinsock();
    return *winsock;
}

}  // namespace platform
