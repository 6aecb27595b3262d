#pragma once

// The hosts a scan asks, from the command line's words and list files: dotted addresses,
// CIDR blocks, ranges and host names, in the order first given and each address once.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "scan/address_set.h"

namespace cli {

// A host name to its first IPv4 address; nullopt when it has none.
using HostResolver = std::function<std::optional<std::uint32_t>(const QString& name)>;
// The system's resolver (getaddrinfo, IPv4 only).
std::optional<std::uint32_t> resolveWithSystem(const QString& name);

// Limits of a list file: no target word is longer than a host name, no sensible line
// longer than this; anything longer is a wrong file (a binary, /dev/zero) and stops the
// reading at once instead of filling memory.
inline constexpr qsizetype kMaxLineBytes = 4096;
inline constexpr qsizetype kMaxWordBytes = 255;

class TargetList {
public:
    explicit TargetList(HostResolver resolver = resolveWithSystem);

    // A CIDR block of /30 or wider stands for its hosts: its network and broadcast
    // addresses are left out (a send to the broadcast address is refused, one to the
    // network address reaches whoever treats it as broadcast). true keeps them.
    void setKeepBlockEnds(bool keep) { keepBlockEnds_ = keep; }
    // A list of addresses never to ask (--exclude): any address may be named, multicast
    // and 0.0.0.0/8 too, a block is whole with its ends, and blocks may be wider than /8
    // (240.0.0.0/4), as a list of reserved blocks has them.
    void setExclusions(bool exclusions) { exclusions_ = exclusions; }

    // One target word; returns "" or a message that names the word and what is wrong.
    // Multicast (224.0.0.0/4), the limited broadcast 255.255.255.255 and 0.0.0.0 are
    // refused, alone or inside a block or range: node status asks one host at a time.
    QString add(QStringView word);
    // Every word of a list file ("-" reads standard input): one or more per line,
    // separated by blanks or commas, "#" starting a comment. Messages name file and line.
    QString addFile(const QString& path);

    // Disjoint ranges in the order their addresses were first given.
    const RangeSequence& ranges() const { return ranges_; }
    std::uint64_t size() const { return size_; }
    bool contains(std::uint32_t address) const { return covered_.contains(address); }
    std::vector<std::uint32_t> addresses() const;
    // The host name an address was first given by; "" for one given as an address.
    QString hostName(std::uint32_t address) const;
    // Takes out every address of `excluded`; how many of ours it held.
    std::uint64_t exclude(const TargetList& excluded);

private:
    // Why no request may go to the range, or "" (always for a list of exclusions).
    QString notForOneHost(AddressRange range) const;
    void addRange(AddressRange range);

    HostResolver resolver_;
    bool keepBlockEnds_ = false;
    bool exclusions_ = false;
    std::unordered_map<std::uint32_t, QString> hostNames_;
    RangeSequence ranges_;
    AddressSet covered_;  // all of ranges_
    std::uint64_t size_ = 0;
};

// How a dotted address reads an octet with a leading zero: refused, as "010" means 8 to
// some tools and 10 to others, or as a decimal number (010 is ten).
enum class LeadingZeros { Refused, Decimal };

// "a.b.c.d": four decimal octets 0..255 of one to three ASCII digits, nothing else (no
// blanks, no signs). On refusal, fault (when given) names what is wrong with an octet of
// digits ("octet with a leading zero", "octet above 255"); it is left as it was when the
// text is not four such parts.
std::optional<std::uint32_t> parseDotted(QStringView text, QString* fault = nullptr,
                                         LeadingZeros leadingZeros = LeadingZeros::Refused);

// "192.0.2.1" for 0xC0000201.
QString addressText(std::uint32_t address);

// Text from an untrusted source made safe to print on a terminal: control characters,
// invisible ones (zero-width, bidirectional controls, U+FEFF) and bytes that are not UTF-8
// as \xNN, a backslash as \\, everything else as it is.
QString escapedText(QByteArrayView bytes);
// escapedText(bytes) appended to text, within the room text has when that suffices.
void appendEscapedText(QString& text, QByteArrayView bytes);

}  // namespace cli
