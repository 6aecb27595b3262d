#pragma once

#include <QString>
#include <cstdint>

#include "platform/winsock.h"

class QObject;

namespace basWSock {

// What the socket layer reported at its last start-up; zero until the first one.
extern platform::WSADATA gWsaData;

// Each call sets errorText to "" and, only when the layer reports a failure, to the
// failure's text; it returns the layer's result unchanged. Nothing else happens on failure:
// the caller decides what a failure means.

// Starts the socket layer (version 1.1 requested) and checks what it offers: at least
// version 1.1 and at least one socket. A layer that started but falls short gives result 0
// with a text, so callers must treat a non-empty text as failure too.
int StartWinsock(QString& errorText);
int StopWinsock(QString& errorText);
platform::SOCKET CreateSocket(int family, int type, QString& errorText);
int CloseSocket(platform::SOCKET socket, QString& errorText);

// Has the layer post its read notification (message 514, FD_READ) to `window`, then lets
// the pending events run once, so the notification's handler may already run in here.
void SelectReadNotify(platform::SOCKET socket, QObject* window);

int LoByte(std::uint16_t value);
int HiByte(std::uint16_t value);

}  // namespace basWSock
