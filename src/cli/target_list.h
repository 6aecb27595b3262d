#pragma once

// The hosts a scan asks, from the command line's words and list files: dotted addresses,
// CIDR blocks, ranges and host names, in the order first given and each address once.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace cli {

// IPv4 addresses in host byte order, first and last included.
struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t size() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const AddressRange&) const = default;
};

// A host name to its first IPv4 address; nullopt when it has none.
using HostResolver = std::function<std::optional<std::uint32_t>(const QString& name)>;
// The system's resolver (getaddrinfo, IPv4 only).
std::optional<std::uint32_t> resolveWithSystem(const QString& name);

class TargetList {
public:
    explicit TargetList(HostResolver resolver = resolveWithSystem);

    // One target word; returns "" or a message that names the word and what is wrong.
    QString add(const QString& word);
    // Every word of a list file ("-" reads standard input): one or more per line,
    // separated by blanks or commas, "#" starting a comment. Messages name file and line.
    QString addFile(const QString& path);

    // Disjoint ranges in the order their addresses were first given.
    const std::vector<AddressRange>& ranges() const { return ranges_; }
    std::uint64_t size() const { return size_; }
    std::vector<std::uint32_t> addresses() const;

private:
    void addRange(AddressRange range);

    HostResolver resolver_;
    std::vector<AddressRange> ranges_;
    std::map<std::uint32_t, std::uint32_t> covered_;  // first to last, merged: all of ranges_
    std::uint64_t size_ = 0;
};

// "192.0.2.1" for 0xC0000201.
QString addressText(std::uint32_t address);

}  // namespace cli
