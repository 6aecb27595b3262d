#pragma once

// Scan results as lines for /etc/hosts (hosts(5): address, name, aliases) and for an
// lmhosts file (address, NetBIOS name, #PRE to preload it, #DOM:DOMAIN for a domain
// controller). A name either file cannot hold is left out, with a comment line saying
// which name and why, so that the output can be appended to the file as it is.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "nbns/name_entry.h"
#include "nbns/node_status_decoder.h"

namespace cli {

// A name is judged by its bytes, which are what a resolver would read; its text is only
// for the comment that says why it was left out.
struct HostName {
    QByteArray bytes;  // without what pads them (NameEntry::trimmed); empty for none
    QString text;      // as a terminal may show it: control characters escaped
};

struct HostEntry {
    std::uint32_t address = 0;
    HostName computerName;          // empty when the host gave none
    std::vector<HostName> aliases;  // further names the host answers to
    HostName domain;                // the domain whose controllers' group <1C> the host is in
};

// How a comment shows a name: its text with every control character escaped.
using ShownName = std::function<QString(const nbns::NameEntry&)>;

// Computer name, aliases and domain from an answer.
HostEntry HostEntryOf(std::uint32_t address, const nbns::NodeStatusReply& reply,
                      const ShownName& shown);

// The names that lines of one output have given so far, each with its address, without
// regard to case (as resolvers match them): a second address for a name is a comment, so
// that no host takes over a name another host of the scan gave first.
using NamesGiven = std::map<QByteArray, std::uint32_t>;

// "192.0.2.10\tWINPC\tALIAS": the names that are valid host names (one label of RFC 952
// and 1123: letters, digits and "-", not at either end, not all digits) follow the address
// on one line; a comment line for each name that is not.
QStringList HostsLines(const HostEntry& host, NamesGiven& given);

// "192.0.2.10\tWINPC\t#PRE\t#DOM:CORP" for the computer name, "#PRE" lines for the
// aliases, comment lines for names lmhosts cannot hold: control bytes, a space, "#", a
// quote or "\", a character outside ASCII or one no NetBIOS name has, "." (a resolver
// takes the name for a DNS name), "-" first, all digits.
QStringList LmhostsLines(const HostEntry& host, NamesGiven& given);

}  // namespace cli
