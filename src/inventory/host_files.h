#pragma once

// Scan results as lines for /etc/hosts (hosts(5): address, name, aliases) and for an
// lmhosts file (address, NetBIOS name, #PRE to preload it, #DOM:DOMAIN for a domain
// controller). A name either file cannot hold is left out, with a comment line saying
// which name and why, so that the output can be appended to the file as it is.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "inventory/code_page.h"
#include "nbns/name_entry.h"
#include "nbns/node_status_decoder.h"

namespace cli {

// A name is judged by its bytes, which are what a resolver would read; its text is only
// for the comment that says why it was left out.
struct HostName {
    QByteArray bytes;  // without the spaces that pad it; empty for none
    QString text;      // as the other outputs show it
};

struct HostEntry {
    std::uint32_t address = 0;
    HostName computerName;          // empty when the host gave none
    std::vector<HostName> aliases;  // further names the host answers to
    HostName domain;                // the domain whose controllers' group <1C> the host is in
};

// Computer name, aliases and domain from an answer; nameText gives the names' texts.
HostEntry HostEntryOf(std::uint32_t address, const nbns::NodeStatusReply& reply,
                      const NameTextDecoder& nameText);

// "192.0.2.10\tWINPC\tALIAS": the names that are valid host names follow the address on
// one line; a comment line for each name that is not.
QStringList HostsLines(const HostEntry& host);

// "192.0.2.10\tWINPC\t#PRE\t#DOM:CORP" for the computer name, "#PRE" lines for the
// aliases, comment lines for names lmhosts cannot hold.
QStringList LmhostsLines(const HostEntry& host);

}  // namespace cli
