#pragma once

#include <memory>

#include "platform/winsock.h"

namespace platform {

// A Windows Sockets layer of its own over this system's sockets, with its own start-up
// count and socket table (the program's one is `defaultService<Winsock>()`).
//
// Start-up is counted: every successful WSAStartup needs its WSACleanup, and every call
// but WSAStartup and WSAGetLastError fails with WSANOTINITIALISED outside it (inet_addr
// gives INADDR_NONE, inet_ntoa and gethostbyname nullptr). The last WSACleanup closes the
// sockets still open. Lookup results and WSAGetLastError belong to the calling thread.
//
// The read notifications of a socket run on the thread that armed them with
// WSAAsyncSelect, which must be the window's; recv and closesocket of an armed socket run
// there too.
std::unique_ptr<Winsock> createPosixWinsock();

}  // namespace platform
