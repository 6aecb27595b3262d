#pragma once

// What changed between an earlier scan and this one: hosts that appeared, hosts that
// left, and hosts whose computer name, workgroup, MAC or names changed. A host counts as
// present when it answered. Nothing else is reported, so a cron job that mails its output
// stays silent while the network stays the same.

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "inventory/scan_record.h"

namespace cli {

// Exit status of a comparison, as diff(1) has it; usage errors and a scan or a previous
// file that cannot be read keep the tool's 2 and 3.
inline constexpr int kExitUnchanged = 0;
inline constexpr int kExitChanged = 1;

enum class ChangeKind { New, Gone, Changed };

struct NameStateChange {
    ScanName before;
    ScanName after;
};

struct HostChange {
    ChangeKind kind = ChangeKind::Changed;
    std::uint32_t address = 0;
    std::optional<ScanHost> before;  // absent for New
    std::optional<ScanHost> after;   // absent for Gone when this scan has no line for it
    QStringList fields;              // Changed: "computer_name", "workgroup", "mac", "names"
    std::vector<ScanName> namesAdded;
    std::vector<ScanName> namesRemoved;
    std::vector<NameStateChange> namesChanged;  // same name, another state
};

// Changes in address order; an empty coverage means every address was asked. An address
// of the earlier scan that this one did not ask is not compared; one that it asked
// without a result line (discovery asks only who answers) counts as not answering.
std::vector<HostChange> DiffScans(const ScanHosts& previous, const ScanHosts& current,
                                  const ScanCoverage& asked = {});

// One object per host (the text of a change is the report's): address, change ("new", "gone",
// "changed"), before and after (outcome, computer_name, workgroup, mac, names; null where there is
// no side), fields, names_added, names_removed, names_changed.
QJsonObject DiffJson(const HostChange& change);

// "3 hosts: 1 new, 1 gone, 1 changed"; "" for none.
QString DiffSummary(const std::vector<HostChange>& changes);

int DiffExitStatus(const std::vector<HostChange>& changes);

}  // namespace cli
