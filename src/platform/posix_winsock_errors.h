#pragma once

// How failures of this system's socket and name-lookup calls read as Windows Sockets
// codes.

// The codes are winsock.h's. Included here, it comes ahead of the system headers in the
// files that use these functions: those headers define some of its names (AF_INET,
// INADDR_NONE, htons) as macros.
#include "platform/winsock.h"

namespace platform {

// The Winsock code of the same meaning as `error` (an errno value). A value that Winsock
// has no counterpart for reads as WSAENETDOWN, its code for a failed network subsystem.
int winsockErrorFromErrno(int error);

// The Winsock code for a failed getaddrinfo: `lookupError` is its result, `systemError`
// the errno that goes with EAI_SYSTEM.
int winsockErrorFromLookup(int lookupError, int systemError);

}  // namespace platform
