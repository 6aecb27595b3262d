/* The floor for scans of whole blocks: the least a node status scanner must do, in plain C.
 * One UDP socket (the same receive buffer and ICMP error queue as norvex-cli), requests sent
 * in batches with sendmmsg, answers and errors read in batches with recvmmsg, each answer
 * matched to its target by address and transaction id and reduced to one JSON line
 * (address, computer name, workgroup, MAC). Scan benchmarks set norvex-cli beside it.
 *
 *   nbstat_floor FIRST-ADDRESS COUNT [RATE] [TIMEOUT-MS]
 *
 * RATE is requests a second (0: no limit). It ends when every target is decided (answered
 * or refused) or TIMEOUT-MS (default 1000) after the last request, and prints
 * "answered N refused N silent N" on standard error. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

enum { BATCH = 256, DATAGRAM = 1500, REQUEST = 50, WILDCARD_LEN = 34, HARD_LIMIT_S = 600 };

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static uint16_t tid_of(uint32_t index) {
    return (uint16_t)(index * 40503u + 12345u);
}

/* Copies a 15-byte NetBIOS name without its trailing spaces. */
static void name_text(char* out, const uint8_t* name) {
    int n = 15;
    while (n > 0 && name[n - 1] == ' ') {
        --n;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = (name[i] >= 0x20 && name[i] < 0x7f && name[i] != '"' && name[i] != '\\')
                     ? (char)name[i]
                     : '?';
    }
    out[n] = 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: nbstat_floor FIRST-ADDRESS COUNT [RATE] [TIMEOUT-MS]\n");
        return 2;
    }
    struct in_addr first_addr;
    if (inet_pton(AF_INET, argv[1], &first_addr) != 1) {
        fprintf(stderr, "nbstat_floor: not an address: %s\n", argv[1]);
        return 2;
    }
    const uint32_t first = ntohl(first_addr.s_addr);
    const uint32_t count = (uint32_t)strtoul(argv[2], NULL, 10);
    const double rate = argc > 3 ? strtod(argv[3], NULL) : 0;
    const double timeout = (argc > 4 ? strtod(argv[4], NULL) : 1000) / 1000;
    if (count == 0 || count > (1u << 24) || (uint64_t)first + count > (1ull << 32)) {
        fprintf(stderr, "nbstat_floor: COUNT 1..16777216 within the address space\n");
        return 2;
    }

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int buffer = 4 << 20;
    if (fd < 0 || setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        perror("nbstat_floor: socket");
        return 3;
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);

    uint8_t* decided = calloc(count, 1);
    static uint8_t requests[BATCH][REQUEST];
    static struct sockaddr_in to[BATCH];
    static struct iovec out_iov[BATCH];
    static struct mmsghdr out[BATCH];
    static uint8_t in_data[BATCH][DATAGRAM];
    static struct sockaddr_in from[BATCH];
    static struct iovec in_iov[BATCH];
    static struct mmsghdr in[BATCH];
    static uint8_t control[BATCH][256];
    static char line[BATCH * 128];
    if (decided == NULL) {
        return 3;
    }
    for (int i = 0; i < BATCH; ++i) {
        uint8_t* r = requests[i];
        memset(r, 0, REQUEST);
        r[5] = 1; /* QDCOUNT */
        r[12] = 0x20;
        r[13] = 'C';
        r[14] = 'K';
        memset(r + 15, 'A', 30);
        r[47] = 0x21; /* NBSTAT */
        r[49] = 0x01; /* IN */
        to[i].sin_family = AF_INET;
        to[i].sin_port = htons(137);
        out_iov[i].iov_base = r;
        out_iov[i].iov_len = REQUEST;
        out[i].msg_hdr.msg_name = &to[i];
        out[i].msg_hdr.msg_namelen = sizeof to[i];
        out[i].msg_hdr.msg_iov = &out_iov[i];
        out[i].msg_hdr.msg_iovlen = 1;
        in_iov[i].iov_base = in_data[i];
        in_iov[i].iov_len = DATAGRAM;
    }

    uint32_t next = 0;
    uint64_t answered = 0, refused = 0;
    const double start = now_s();
    double last_sent = start;
    for (;;) {
        const double t = now_s();
        if (next < count) {
            uint32_t allowed = count - next;
            if (rate > 0) {
                const double due = (t - start) * rate - (double)next;
                allowed = due < 1 ? 0 : (due < allowed ? (uint32_t)due : allowed);
            }
            if (allowed > BATCH) {
                allowed = BATCH;
            }
            for (uint32_t i = 0; i < allowed; ++i) {
                const uint16_t tid = tid_of(next + i);
                requests[i][0] = (uint8_t)(tid >> 8);
                requests[i][1] = (uint8_t)tid;
                to[i].sin_addr.s_addr = htonl(first + next + i);
            }
            if (allowed > 0) {
                const int n = sendmmsg(fd, out, allowed, 0);
                if (n > 0) {
                    next += (uint32_t)n;
                    last_sent = t;
                } else if (n < 0 && errno != EAGAIN && errno != ENOBUFS && errno != EINTR &&
                           errno != ECONNREFUSED && errno != EHOSTUNREACH) {
                    /* ECONNREFUSED and EHOSTUNREACH here are an earlier target's ICMP error,
                     * reported once by the send after it: the send is tried again. Any other
                     * error concerns this target, which then stays silent. */
                    ++next;
                }
            }
        } else if (answered + refused == count || t - last_sent > timeout) {
            break;
        }
        if (t - start > HARD_LIMIT_S) {
            fprintf(stderr, "nbstat_floor: stopped after %d s\n", HARD_LIMIT_S);
            break;
        }

        for (int i = 0; i < BATCH; ++i) {
            in[i].msg_hdr.msg_name = &from[i];
            in[i].msg_hdr.msg_namelen = sizeof from[i];
            in[i].msg_hdr.msg_iov = &in_iov[i];
            in[i].msg_hdr.msg_iovlen = 1;
            in[i].msg_hdr.msg_control = NULL;
            in[i].msg_hdr.msg_controllen = 0;
        }
        const int got = recvmmsg(fd, in, BATCH, MSG_DONTWAIT, NULL);
        size_t used = 0;
        for (int i = 0; i < got; ++i) {
            const uint8_t* d = in_data[i];
            const uint32_t index = ntohl(from[i].sin_addr.s_addr) - first;
            const size_t len = in[i].msg_len;
            if (index >= count || decided[index] || len < 57 + 1 ||
                (uint16_t)(d[0] << 8 | d[1]) != tid_of(index) || (d[2] & 0x80) == 0 ||
                d[12] != 0x20 || d[12 + WILDCARD_LEN] != 0 || d[47] != 0x21) {
                continue;
            }
            const size_t names = d[56];
            if (len < 57 + names * 18 + 6) {
                continue;
            }
            char computer[16] = "", workgroup[16] = "";
            for (size_t k = 0; k < names; ++k) {
                const uint8_t* e = d + 57 + k * 18;
                if (e[15] != 0x00) {
                    continue;
                }
                if ((e[16] & 0x80) == 0 && computer[0] == 0) {
                    name_text(computer, e);
                } else if ((e[16] & 0x80) != 0 && workgroup[0] == 0) {
                    name_text(workgroup, e);
                }
            }
            const uint8_t* mac = d + 57 + names * 18;
            char address[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &from[i].sin_addr, address, sizeof address);
            used += (size_t)snprintf(line + used, sizeof line - used,
                                     "{\"address\":\"%s\",\"computer_name\":\"%s\",\"workgroup\":"
                                     "\"%s\",\"mac\":\"%02X-%02X-%02X-%02X-%02X-%02X\"}\n",
                                     address, computer, workgroup, mac[0], mac[1], mac[2], mac[3],
                                     mac[4], mac[5]);
            decided[index] = 1;
            ++answered;
        }
        if (used > 0) {
            fwrite(line, 1, used, stdout);
        }

        /* ICMP errors: each names the target it concerns in its offender address. */
        for (int i = 0; i < BATCH; ++i) {
            in[i].msg_hdr.msg_name = &from[i];
            in[i].msg_hdr.msg_namelen = sizeof from[i];
            in[i].msg_hdr.msg_control = control[i];
            in[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int errors = recvmmsg(fd, in, BATCH, MSG_ERRQUEUE | MSG_DONTWAIT, NULL);
        for (int i = 0; i < errors; ++i) {
            const uint32_t index = ntohl(from[i].sin_addr.s_addr) - first;
            if (index < count && !decided[index]) {
                decided[index] = 1;
                ++refused;
            }
        }

        if (got <= 0 && errors <= 0) {
            struct pollfd watch = {fd, POLLIN, 0};
            int wait_ms = 1;
            if (next >= count) {
                wait_ms = (int)((timeout - (now_s() - last_sent)) * 1000) + 1;
            } else if (rate <= 0) {
                wait_ms = 0;
            }
            poll(&watch, 1, wait_ms < 0 ? 0 : wait_ms);
        }
    }
    fflush(stdout);
    fprintf(stderr, "answered %llu refused %llu silent %llu\n", (unsigned long long)answered,
            (unsigned long long)refused, (unsigned long long)(count - answered - refused));
    free(decided);
    return 0;
}
