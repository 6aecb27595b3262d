#include "sockets/socket_calls.h"

#include <QCoreApplication>

#include "sockets/socket_error_text.h"

namespace basWSock {
namespace {

constexpr std::uint16_t kRequestedVersion = 0x0101;
constexpr int kLowestMajor = 1;
constexpr int kLowestMinor = 1;
constexpr int kLowestSocketCount = 1;

platform::Winsock& winsock() {
    return platform::current<platform::Winsock>();
}

QString lastErrorText() {
    return GetSocketErrorText(winsock().WSAGetLastError());
}

}  // namespace

platform::WSADATA gWsaData;

int StartWinsock(QString& errorText) {
    errorText = QString();
    const int result = winsock().WSAStartup(kRequestedVersion, &gWsaData);
    if (result != 0) {
        errorText = GetSocketErrorText(result);
    }
    // Both checks look at the record whatever the start-up returned; the last one that
    // applies gives the text.
    const int major = LoByte(gWsaData.wVersion);
    const int minor = HiByte(gWsaData.wVersion);
    if (major < kLowestMajor || (major == kLowestMajor && minor < kLowestMinor)) {
        errorText = QStringLiteral("Windows Sockets version %1.%2 is not supported by winsock.dll")
                        .arg(major)
                        .arg(minor);
    }
    if (gWsaData.iMaxSockets < kLowestSocketCount) {
        errorText = QStringLiteral("This application requires a minimum of %1 supported sockets.")
                        .arg(kLowestSocketCount);
    }
    return result;
}

int StopWinsock(QString& errorText) {
    errorText = QString();
    const int result = winsock().WSACleanup();
    if (result == platform::SOCKET_ERROR) {
        errorText = lastErrorText();
    }
    return result;
}

platform::SOCKET CreateSocket(int family, int type, QString& errorText) {
    errorText = QString();
    const platform::SOCKET socket = winsock().socket(family, type, 0);
    if (socket == platform::INVALID_SOCKET) {
        errorText = lastErrorText();
    }
    return socket;
}

int CloseSocket(platform::SOCKET socket, QString& errorText) {
    errorText = QString();
    const int result = winsock().closesocket(socket);
    if (result == platform::SOCKET_ERROR) {
        errorText = lastErrorText();
    }
    return result;
}

void SelectReadNotify(platform::SOCKET socket, QObject* window) {
    // Arming that fails sends no notification; the query's timeout then ends its wait.
    winsock().WSAAsyncSelect(socket, window, platform::WM_LBUTTONUP, platform::FD_READ);
    QCoreApplication::processEvents();
}

int LoByte(std::uint16_t value) {
    return value & 0xFF;
}

int HiByte(std::uint16_t value) {
    return value >> 8;
}

}  // namespace basWSock
