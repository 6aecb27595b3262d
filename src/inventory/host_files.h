#pragma once

// Scan results as lines for /etc/hosts (hosts(5): address, name, aliases) and for an
// lmhosts file (address, NetBIOS name, #PRE to preload it, #DOM:DOMAIN for a domain
// controller). A name either file cannot hold is left out, with a comment line saying
// which name and why, so that the output can be appended to the file as it is.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "nbns/node_status_decoder.h"

namespace cli {

struct HostEntry {
    std::uint32_t address = 0;
    QString computerName;  // without its padding; "" when the host gave none
    QStringList aliases;   // further names the host answers to
    QString domain;        // the domain whose controllers' group <1C> the host is in
};

// Computer name and domain from an answer; the aliases are left to the caller.
HostEntry HostEntryOf(std::uint32_t address, const basNetBios::NodeStatusReply& reply);

// "192.0.2.10\tWINPC\tALIAS": the names that are valid host names follow the address on
// one line; a comment line for each name that is not.
QStringList HostsLines(const HostEntry& host);

// "192.0.2.10\tWINPC\t#PRE\t#DOM:CORP" for the computer name, "#PRE" lines for the
// aliases, comment lines for names lmhosts cannot hold.
QStringList LmhostsLines(const HostEntry& host);

}  // namespace cli
