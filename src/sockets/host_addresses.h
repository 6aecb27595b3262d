#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace basWSock {

// The local host's name, or "" after the box "Erreur sur gethostname".
QString GetLocalHostName();

// The dotted address of the host's first address, or "" after the box
// "Erreur sur gethostbyname".
QString ResolveHostAddress(const QString& name);

// A dotted address, else the first address of the host of that name, as the socket calls
// take it (network byte order); INADDR_NONE (-1) when neither gives one.
std::uint32_t ResolveAddress(const QString& text);

// The dotted address of the host's first address, or "" (no message).
QString GetHostAddressText(const QString& host);

// The dotted text of a 32-bit address in network byte order.
QString AddressToText(std::uint32_t address);

// A NUL-terminated text in the locale's encoding as a program text; "" for none.
QString CStringToString(const char* text);

// Reads "a.b.c.d" (four rows of ASCII digits, blanks around each allowed) as
// a × 16777216 + b × 65536 + c × 256 + d; -1 when a part is 256 or more. Host names and the
// empty text give 0, and so does every other text.
double DottedToNumber(const QString& text);

// Writes an address number as a dotted address; "0.0.0.0" for no value, a negative,
// non-finite or too large number.
QString NumberToDotted(std::optional<double> number);

}  // namespace basWSock
