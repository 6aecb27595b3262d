#include "sockets/host_addresses.h"

#include <QByteArray>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/message_boxes.h"
#include "platform/winsock.h"
#include "product/application.h"

namespace basWSock {
namespace {

constexpr int kHostNameBufferLength = 256;
constexpr std::size_t kAddressLength = 4;
// Parts above this are no octet however they are read; reading stops counting there, so a
// part of any length is read in one pass without overflow.
constexpr int kLargestPart = 32767;
constexpr int kOctetLimit = 256;
const QString kNoAddress = QStringLiteral("0.0.0.0");

platform::Winsock& winsock() {
    return platform::current<platform::Winsock>();
}

void showLookupError(const QString& text) {
    platform::showMessageBox(text, platform::BoxIcon::None, norvex::kApplicationTitle);
}

// The first address of a lookup's record, at most `maxLength` bytes of it; none when the
// record lists no address.
std::optional<QByteArray> firstAddress(const platform::HOSTENT& host, std::size_t maxLength) {
    if (host.h_addr_list == nullptr || host.h_addr_list[0] == nullptr) {
        return std::nullopt;
    }
    const std::size_t length =
        std::min(static_cast<std::size_t>(std::max<int>(host.h_length, 0)), maxLength);
    return QByteArray(host.h_addr_list[0], static_cast<qsizetype>(length));
}

std::uint32_t toAddressValue(const QByteArray& bytes) {
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.constData(),
                std::min(static_cast<std::size_t>(bytes.size()), sizeof address));
    return address;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A row of ASCII digits with blanks around it; its value, capped just above kLargestPart.
std::optional<int> readPart(QStringView part) {
    qsizetype i = 0;
    while (i < part.size() && isBlank(part[i])) {
        ++i;
    }
    const qsizetype digitsStart = i;
    int value = 0;
    while (i < part.size() && isAsciiDigit(part[i])) {
        value = std::min(value * 10 + (part[i].unicode() - u'0'), kLargestPart + 1);
        ++i;
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    while (i < part.size() && isBlank(part[i])) {
        ++i;
    }
    if (i != part.size()) {
        return std::nullopt;
    }
    return value;
}

bool isNameLike(QStringView text) {
    for (const QStringView part : text.tokenize(u'.')) {
        if (!part.isEmpty() && !isAsciiLetter(part.front())) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString GetLocalHostName() {
    std::array<char, kHostNameBufferLength> buffer{};
    if (winsock().gethostname(buffer.data(), kHostNameBufferLength) == platform::SOCKET_ERROR) {
        showLookupError(QStringLiteral("Erreur sur gethostname"));
        return QString();
    }
    return QString::fromLocal8Bit(buffer.data(),
                                  static_cast<qsizetype>(qstrnlen(buffer.data(), buffer.size())));
}

QString ResolveHostAddress(const QString& name) {
    const platform::HOSTENT* host = winsock().gethostbyname(name.toLocal8Bit().constData());
    const std::optional<QByteArray> address =
        host != nullptr ? firstAddress(*host, kAddressLength) : std::nullopt;
    if (!address) {
        showLookupError(QStringLiteral("Erreur sur gethostbyname"));
        return QString();
    }
    QStringList octets;
    for (const char byte : *address) {
        octets.append(QString::number(static_cast<unsigned char>(byte)));
    }
    return octets.join(u'.');
}

std::uint32_t ResolveAddress(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    const std::uint32_t address = winsock().inet_addr(bytes.constData());
    if (address != platform::INADDR_NONE) {
        return address;
    }
    const platform::HOSTENT* host = winsock().gethostbyname(bytes.constData());
    const std::optional<QByteArray> first =
        host != nullptr ? firstAddress(*host, kAddressLength) : std::nullopt;
    return first ? toAddressValue(*first) : platform::INADDR_NONE;
}

QString GetHostAddressText(const QString& host) {
    const platform::HOSTENT* record = winsock().gethostbyname(host.toLocal8Bit().constData());
    const std::optional<QByteArray> first =
        record != nullptr ? firstAddress(*record, kAddressLength) : std::nullopt;
    return first ? AddressToText(toAddressValue(*first)) : QString();
}

QString AddressToText(std::uint32_t address) {
    return CStringToString(winsock().inet_ntoa(address));
}

QString CStringToString(const char* text) {
    return text != nullptr ? QString::fromLocal8Bit(text) : QString();
}

double DottedToNumber(const QString& text) {
    if (isNameLike(text)) {
        return 0;
    }
    std::array<int, 4> parts{};
    std::size_t count = 0;
    for (const QStringView part : QStringView(text).tokenize(u'.')) {
        const std::optional<int> value = count < parts.size() ? readPart(part) : std::nullopt;
        if (!value) {
            return 0;
        }
        parts[count++] = *value;
    }
    if (count != parts.size()) {
        return 0;
    }
    double number = 0;
    for (const int part : parts) {
        if (part >= kOctetLimit) {
            return -1;
        }
        number = number * kOctetLimit + part;
    }
    return number;
}

QString NumberToDotted(std::optional<double> number) {
    if (!number || !std::isfinite(*number) || *number < 0) {
        return kNoAddress;
    }
    double rest = *number;
    QStringList octets;
    for (int k = 3; k >= 0; --k) {
        const double weight = std::pow(static_cast<double>(kOctetLimit), k);
        const double octet = std::floor(rest / weight);
        rest -= octet * weight;
        if (octet > kOctetLimit - 1) {
            return kNoAddress;
        }
        octets.append(QString::number(static_cast<int>(octet)));
    }
    return octets.join(u'.');
}

}  // namespace basWSock
