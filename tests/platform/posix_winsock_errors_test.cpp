#include "platform/posix_winsock_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

namespace {

using platform::winsockErrorFromErrno;
using platform::winsockErrorFromLookup;

struct Mapping {
    const char* name;
    int from;
    int code;
};

TEST(WinsockErrors, ErrnoReadsAsTheCodeOfTheSameMeaning) {
    const Mapping cases[] = {
        {"EINTR", EINTR, 10004},
        {"EACCES", EACCES, 10013},
        {"EPERM", EPERM, 10013},
        {"EFAULT", EFAULT, 10014},
        {"EINVAL", EINVAL, 10022},
        {"EMFILE", EMFILE, 10024},
        {"EWOULDBLOCK", EWOULDBLOCK, 10035},
        {"EAGAIN", EAGAIN, 10035},
        {"EINPROGRESS", EINPROGRESS, 10036},
        {"EALREADY", EALREADY, 10037},
        {"ENOTSOCK", ENOTSOCK, 10038},
        {"EBADF", EBADF, 10038},
        {"EDESTADDRREQ", EDESTADDRREQ, 10039},
        {"EMSGSIZE", EMSGSIZE, 10040},
        {"EPROTOTYPE", EPROTOTYPE, 10041},
        {"ENOPROTOOPT", ENOPROTOOPT, 10042},
        {"EPROTONOSUPPORT", EPROTONOSUPPORT, 10043},
        {"ESOCKTNOSUPPORT", ESOCKTNOSUPPORT, 10044},
        {"EOPNOTSUPP", EOPNOTSUPP, 10045},
        {"EPFNOSUPPORT", EPFNOSUPPORT, 10046},
        {"EAFNOSUPPORT", EAFNOSUPPORT, 10047},
        {"EADDRINUSE", EADDRINUSE, 10048},
        {"EADDRNOTAVAIL", EADDRNOTAVAIL, 10049},
        {"ENETDOWN", ENETDOWN, 10050},
        {"ENETUNREACH", ENETUNREACH, 10051},
        {"ENETRESET", ENETRESET, 10052},
        {"ECONNABORTED", ECONNABORTED, 10053},
        {"ECONNRESET", ECONNRESET, 10054},
        {"ENOBUFS", ENOBUFS, 10055},
        {"EISCONN", EISCONN, 10056},
        {"ENOTCONN", ENOTCONN, 10057},
        {"EPIPE after shutdown", EPIPE, 10058},
        {"ETIMEDOUT", ETIMEDOUT, 10060},
        {"ECONNREFUSED", ECONNREFUSED, 10061},
        {"EHOSTDOWN", EHOSTDOWN, 10064},
        {"EHOSTUNREACH", EHOSTUNREACH, 10065},
        {"no counterpart (ENOENT): network subsystem failed", ENOENT, 10050},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winsockErrorFromErrno(c.from), c.code) << c.name;
    }
}

TEST(WinsockErrors, LookupFailuresReadAsHostCodes) {
    const Mapping cases[] = {
        {"EAI_NONAME: host not found", EAI_NONAME, 11001},
        {"EAI_AGAIN: try again", EAI_AGAIN, 11002},
        {"EAI_FAIL: no recovery", EAI_FAIL, 11003},
        {"EAI_NODATA: no IPv4 address", EAI_NODATA, 11004},
        {"EAI_ADDRFAMILY: no IPv4 address", EAI_ADDRFAMILY, 11004},
        {"EAI_MEMORY", EAI_MEMORY, 10055},
        {"EAI_SYSTEM with ENOBUFS", EAI_SYSTEM, 10055},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winsockErrorFromLookup(c.from, ENOBUFS), c.code) << c.name;
    }
}

}  // namespace
