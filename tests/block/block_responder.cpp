// Answers node status requests for every address of a block, as one Windows-like host per
// address, so that scans of tens of thousands of live hosts can be tested and measured on one
// machine. The block is routed as a local route inside a network namespace of its own
// (scripts/block.sh), so one socket bound to the wildcard address receives what is sent to
// any of its addresses; IP_PKTINFO tells which address was asked and answers from it.
//
// Each address is answering, silent (the request is read and dropped) or refused (an ICMP
// port unreachable is sent back from the address, through a raw socket: the kernel sends
// none itself because a socket does receive the datagram). Which one is a fixed function of
// the address and the shares given, so `--list` prints what a scan must find.
//
//   block_responder --block CIDR [--silent PCT] [--refused PCT] [--threads N] [--owner PID]
//   block_responder --block CIDR [--silent PCT] [--refused PCT] --list

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint16_t kNameServicePort = 137;
constexpr unsigned kBatch = 256;
constexpr std::size_t kRequestBytes = 50;  // header, the 34-byte question name, type, class
constexpr std::size_t kDatagramMax = 576;
constexpr int kReceiveBuffer = 64 << 20;
constexpr int kOwnerCheckMs = 1000;

enum class State { Answering, Silent, Refused };

struct Block {
    std::uint32_t first = 0;  // host order
    std::uint64_t size = 0;
    unsigned silentPct = 0;
    unsigned refusedPct = 0;

    bool contains(std::uint32_t address) const { return address - first < size; }

    // A multiplicative hash spreads each share over the whole block instead of runs of
    // neighbours, as on a real network.
    State stateOf(std::uint32_t address) const {
        const std::uint32_t bucket = ((address - first) * 2654435761u >> 16) % 100;
        if (bucket < silentPct) {
            return State::Silent;
        }
        return bucket < silentPct + refusedPct ? State::Refused : State::Answering;
    }
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "block_responder: %s\n"
                 "usage: block_responder --block CIDR [--silent PCT] [--refused PCT] "
                 "[--threads N] [--owner PID] [--list]\n",
                 why);
    std::exit(2);
}

unsigned number(std::string_view text, unsigned max, const char* what) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        usage(what);
    }
    return value;
}

Block parseBlock(std::string_view cidr) {
    const std::size_t slash = cidr.find('/');
    if (slash == std::string_view::npos) {
        usage("--block wants ADDRESS/BITS");
    }
    const std::string address(cidr.substr(0, slash));
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        usage("--block: not an IPv4 address");
    }
    const unsigned bits = number(cidr.substr(slash + 1), 32, "--block: prefix 0..32");
    if (bits < 8) {
        usage("--block: at most a /8");
    }
    Block block;
    block.size = std::uint64_t{1} << (32 - bits);
    block.first = ntohl(parsed.s_addr) & ~static_cast<std::uint32_t>(block.size - 1);
    return block;
}

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t checksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    }
    if (length % 2 != 0) {
        sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    }
    while (sum >> 16 != 0) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

// The answer of a typical Windows host: its computer name <00> and <20> (unique), its
// workgroup <00> and <1E> (group), all active B-node names, then the unit's MAC and zeroed
// statistics. Only the transaction id, the computer name and the MAC differ per address.
class Answer {
public:
    static constexpr std::size_t kNameOffset = 12 + 34 + 10 + 1;  // first NODE_NAME entry
    static constexpr std::size_t kEntry = 18;

    Answer() {
        std::uint8_t* p = bytes_.data();
        put16(p + 2, 0x8400);  // response, OPCODE 0 (query), AA, RCODE 0
        put16(p + 6, 1);       // ANCOUNT
        p += 12 + 34;          // header; RR_NAME is copied from the question
        put16(p, 0x0021);      // NBSTAT
        put16(p + 2, 0x0001);  // IN
        put16(p + 8, static_cast<std::uint16_t>(kRdata));
        p += 10;
        *p++ = 4;  // NUM_NAMES
        const struct {
            const char* name;
            std::uint8_t suffix;
            std::uint16_t flags;
        } names[] = {{"", 0x00, 0x0400},
                     {"WORKGROUP", 0x00, 0x8400},
                     {"", 0x20, 0x0400},
                     {"WORKGROUP", 0x1e, 0x8400}};
        for (const auto& entry : names) {
            std::memset(p, ' ', 15);
            std::memcpy(p, entry.name, std::strlen(entry.name));
            p[15] = entry.suffix;
            put16(p + 16, entry.flags);
            p += kEntry;
        }
        p[0] = 0x02;  // locally administered unicast MAC: 02-4E-56-xx-xx-xx
        p[1] = 0x4e;
        p[2] = 0x56;
    }

    static constexpr std::size_t size() { return kSize; }

    // The answer to `request` (a node status question, checked) asked of `address`.
    void build(std::uint8_t* out, const std::uint8_t* request, std::uint32_t address) const {
        std::memcpy(out, bytes_.data(), kSize);
        out[0] = request[0];
        out[1] = request[1];
        std::memcpy(out + 12, request + 12, 34);
        char name[16];
        std::snprintf(name, sizeof name, "PC-%03u-%03u", address >> 8 & 0xff, address & 0xff);
        const std::size_t length = std::strlen(name);
        std::memcpy(out + kNameOffset, name, length);
        std::memcpy(out + kNameOffset + 2 * kEntry, name, length);
        std::uint8_t* mac = out + kNameOffset + 4 * kEntry;
        mac[3] = static_cast<std::uint8_t>(address >> 16);
        mac[4] = static_cast<std::uint8_t>(address >> 8);
        mac[5] = static_cast<std::uint8_t>(address);
    }

private:
    static constexpr std::size_t kStatistics = 46;  // unit id (MAC) and counters
    static constexpr std::size_t kRdata = 1 + 4 * kEntry + kStatistics;
    static constexpr std::size_t kSize = 12 + 34 + 10 + kRdata;
    std::array<std::uint8_t, kSize> bytes_{};
};

// A node status question: opcode query, one question, the name "*" and type NBSTAT.
bool isNodeStatusRequest(const std::uint8_t* data, std::size_t length) {
    static constexpr std::uint8_t kWildcard[] = {0x20, 'C', 'K'};
    if (length < kRequestBytes || (data[2] & 0xf8) != 0 || data[4] != 0 || data[5] != 1 ||
        std::memcmp(data + 12, kWildcard, sizeof kWildcard) != 0 || data[45] != 0) {
        return false;
    }
    for (std::size_t i = 15; i < 45; ++i) {
        if (data[i] != 'A') {
            return false;
        }
    }
    return data[46] == 0x00 && data[47] == 0x21 && data[48] == 0x00 && data[49] == 0x01;
}

// ICMP port unreachable from `asked` to the requester, quoting the request's IP and UDP
// headers as the kernel would, so the requester's socket reports the port refused.
std::size_t buildRefusal(std::uint8_t* out, const sockaddr_in& from, std::uint32_t asked,
                         std::size_t udpPayload) {
    constexpr std::size_t kIp = 20;
    constexpr std::size_t kIcmp = 8;
    constexpr std::size_t kUdp = 8;
    constexpr std::size_t kTotal = kIp + kIcmp + kIp + kUdp;
    std::memset(out, 0, kTotal);
    const std::uint32_t askedNet = htonl(asked);
    std::uint8_t* ip = out;
    ip[0] = 0x45;
    ip[1] = 0xc0;
    put16(ip + 2, kTotal);
    ip[8] = 64;
    ip[9] = IPPROTO_ICMP;
    std::memcpy(ip + 12, &askedNet, 4);
    std::memcpy(ip + 16, &from.sin_addr, 4);
    std::uint8_t* icmp = ip + kIp;
    icmp[0] = 3;  // destination unreachable
    icmp[1] = 3;  // port unreachable
    std::uint8_t* quoted = icmp + kIcmp;
    quoted[0] = 0x45;
    put16(quoted + 2, static_cast<std::uint16_t>(kIp + kUdp + udpPayload));
    quoted[8] = 64;
    quoted[9] = IPPROTO_UDP;
    std::memcpy(quoted + 12, &from.sin_addr, 4);
    std::memcpy(quoted + 16, &askedNet, 4);
    put16(quoted + 10, checksum(quoted, kIp));
    std::uint8_t* udp = quoted + kIp;
    std::memcpy(udp, &from.sin_port, 2);
    put16(udp + 2, kNameServicePort);
    put16(udp + 4, static_cast<std::uint16_t>(kUdp + udpPayload));
    put16(icmp + 2, checksum(icmp, kIcmp + kIp + kUdp));
    return kTotal;
}

int openSocket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        std::perror("block_responder: socket");
        std::exit(1);
    }
    // Root may pass the system's buffer cap; a burst of a whole block then waits here.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    }
    // Wakes the serving thread now and then to see whether its owner is still there.
    const timeval wake{kOwnerCheckMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kNameServicePort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        std::perror("block_responder: bind to port 137");
        std::exit(1);
    }
    return fd;
}

int openRawSocket() {
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    if (fd < 0) {
        std::perror("block_responder: raw socket (refused addresses need root)");
        std::exit(1);
    }
    return fd;
}

std::atomic<bool> ownerGone{false};

// One socket of the group, one thread: read a batch, answer it in one batch, refuse in one.
void serve(const Block& block, int fd, int raw) {
    struct Received {
        std::uint8_t data[kDatagramMax];
        sockaddr_in from;
        alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
        iovec iov;
    };
    struct Reply {
        std::uint8_t data[Answer::size()];
        sockaddr_in to;
        alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
        iovec iov;
    };
    struct Refusal {
        std::uint8_t data[64];
        sockaddr_in to;
        iovec iov;
    };
    const Answer answer;
    std::vector<Received> in(kBatch);
    std::vector<Reply> out(kBatch);
    std::vector<Refusal> refusals(kBatch);
    std::vector<mmsghdr> inHeaders(kBatch);
    std::vector<mmsghdr> outHeaders(kBatch);
    std::vector<mmsghdr> refusalHeaders(kBatch);
    for (unsigned i = 0; i < kBatch; ++i) {
        in[i].iov = {in[i].data, sizeof in[i].data};
        out[i].iov = {out[i].data, sizeof out[i].data};
        refusals[i].iov = {refusals[i].data, 0};
    }
    while (!ownerGone.load(std::memory_order_relaxed)) {
        for (unsigned i = 0; i < kBatch; ++i) {
            msghdr& h = inHeaders[i].msg_hdr;
            h = {};
            h.msg_name = &in[i].from;
            h.msg_namelen = sizeof in[i].from;
            h.msg_iov = &in[i].iov;
            h.msg_iovlen = 1;
            h.msg_control = in[i].control;
            h.msg_controllen = sizeof in[i].control;
        }
        // Waits for one datagram (at most the receive timeout), then takes what else is there.
        const int count = ::recvmmsg(fd, inHeaders.data(), kBatch, MSG_WAITFORONE, nullptr);
        if (count <= 0) {
            continue;
        }
        unsigned replies = 0;
        unsigned refused = 0;
        for (int i = 0; i < count; ++i) {
            const Received& r = in[static_cast<unsigned>(i)];
            const msghdr& h = inHeaders[static_cast<unsigned>(i)].msg_hdr;
            const cmsghdr* c = CMSG_FIRSTHDR(&h);
            if (c == nullptr || c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) {
                continue;
            }
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            const std::uint32_t asked = ntohl(info.ipi_addr.s_addr);
            const std::size_t length = inHeaders[static_cast<unsigned>(i)].msg_len;
            if (!block.contains(asked) || !isNodeStatusRequest(r.data, length)) {
                continue;
            }
            switch (block.stateOf(asked)) {
                case State::Silent:
                    break;
                case State::Refused: {
                    Refusal& f = refusals[refused];
                    f.iov.iov_len = buildRefusal(f.data, r.from, asked, length);
                    f.to = {};
                    f.to.sin_family = AF_INET;
                    f.to.sin_addr = r.from.sin_addr;
                    msghdr& m = refusalHeaders[refused].msg_hdr;
                    m = {};
                    m.msg_name = &f.to;
                    m.msg_namelen = sizeof f.to;
                    m.msg_iov = &f.iov;
                    m.msg_iovlen = 1;
                    ++refused;
                    break;
                }
                case State::Answering: {
                    Reply& o = out[replies];
                    answer.build(o.data, r.data, asked);
                    o.to = r.from;
                    msghdr& m = outHeaders[replies].msg_hdr;
                    m = {};
                    m.msg_name = &o.to;
                    m.msg_namelen = sizeof o.to;
                    m.msg_iov = &o.iov;
                    m.msg_iovlen = 1;
                    m.msg_control = o.control;
                    m.msg_controllen = sizeof o.control;
                    cmsghdr* sc = CMSG_FIRSTHDR(&m);
                    sc->cmsg_level = IPPROTO_IP;
                    sc->cmsg_type = IP_PKTINFO;
                    sc->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                    in_pktinfo from{};
                    from.ipi_spec_dst = info.ipi_addr;
                    std::memcpy(CMSG_DATA(sc), &from, sizeof from);
                    ++replies;
                    break;
                }
            }
        }
        // A full send buffer is not a reason to drop answers: these block until sent.
        for (unsigned sent = 0; sent < replies;) {
            const int n = ::sendmmsg(fd, outHeaders.data() + sent, replies - sent, 0);
            if (n < 0 && errno != EINTR) {
                break;
            }
            sent += n > 0 ? static_cast<unsigned>(n) : 0;
        }
        for (unsigned sent = 0; sent < refused;) {
            const int n = ::sendmmsg(raw, refusalHeaders.data() + sent, refused - sent, 0);
            if (n < 0 && errno != EINTR) {
                break;
            }
            sent += n > 0 ? static_cast<unsigned>(n) : 0;
        }
    }
}

const char* stateName(State state) {
    switch (state) {
        case State::Answering:
            return "answering";
        case State::Silent:
            return "silent";
        case State::Refused:
            return "refused";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Block block;
    bool haveBlock = false;
    bool list = false;
    unsigned threads = 1;
    long owner = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--list") {
            list = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage("an option without its value");
        }
        const std::string_view value = argv[++i];
        if (arg == "--block") {
            const Block parsed = parseBlock(value);
            block.first = parsed.first;
            block.size = parsed.size;
            haveBlock = true;
        } else if (arg == "--silent") {
            block.silentPct = number(value, 100, "--silent: 0..100 percent");
        } else if (arg == "--refused") {
            block.refusedPct = number(value, 100, "--refused: 0..100 percent");
        } else if (arg == "--threads") {
            threads = number(value, 64, "--threads: 1..64");
        } else if (arg == "--owner") {
            owner = number(value, 1u << 30, "--owner: a process id");
        } else {
            usage("unknown option");
        }
    }
    if (!haveBlock) {
        usage("--block is required");
    }
    if (block.silentPct + block.refusedPct > 100 || threads == 0) {
        usage("--silent plus --refused at most 100, --threads at least 1");
    }

    if (list) {
        for (std::uint64_t i = 0; i < block.size; ++i) {
            const auto address = static_cast<std::uint32_t>(block.first + i);
            std::printf("%u.%u.%u.%u\t%s\n", address >> 24, address >> 16 & 0xff,
                        address >> 8 & 0xff, address & 0xff, stateName(block.stateOf(address)));
        }
        return 0;
    }

    const int raw = openRawSocket();
    std::vector<int> sockets;
    for (unsigned i = 0; i < threads; ++i) {
        sockets.push_back(openSocket());
    }
    std::vector<std::thread> workers;
    for (const int fd : sockets) {
        workers.emplace_back(serve, std::cref(block), fd, raw);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Ends with its owner, so that no responder outlives the run that started it.
    while (owner == 0 || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) {
        ::sleep(1);
    }
    ownerGone = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    return 0;
}
