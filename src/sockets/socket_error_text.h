#pragma once

#include <QString>

namespace basWSock {

// The Japanese text for a socket error code; codes without a text of their own give the
// code in brackets, "(10059)". Never empty.
QString GetSocketErrorText(int code);

}  // namespace basWSock
