#include "inventory/scan_diff.h"

#include <QJsonArray>
#include <algorithm>
#include <set>

#include "scan/target_list.h"

namespace cli {

namespace {

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString suffixText(int suffix) {
    return QStringLiteral("<%1>").arg(suffix, 2, 16, QLatin1Char('0')).toUpper();
}

// Names by identity: by their bytes when every name on both sides has them.
std::map<QString, const ScanName*> namesByKey(const ScanHost& host, bool byRawName) {
    std::map<QString, const ScanName*> names;
    for (const ScanName& name : host.names) {
        names.emplace(name.key(byRawName), &name);
    }
    return names;
}

bool allHaveRawNames(const ScanHost& host) {
    return std::all_of(host.names.begin(), host.names.end(),
                       [](const ScanName& name) { return !name.rawName.isEmpty(); });
}

// The differences of a host that answered both times; fields stays empty when none.
void compareHost(const ScanHost& before, const ScanHost& after, HostChange& change) {
    if (before.computerName != after.computerName) {
        change.fields.append(QStringLiteral("computer_name"));
    }
    if (before.workgroup != after.workgroup) {
        change.fields.append(QStringLiteral("workgroup"));
    }
    if (before.mac.compare(after.mac, Qt::CaseInsensitive) != 0) {
        change.fields.append(QStringLiteral("mac"));
    }
    const bool byRawName = allHaveRawNames(before) && allHaveRawNames(after);
    const auto old = namesByKey(before, byRawName);
    const auto now = namesByKey(after, byRawName);
    for (const auto& [key, name] : now) {
        const auto found = old.find(key);
        if (found == old.end()) {
            change.namesAdded.push_back(*name);
        } else if (found->second->state != name->state) {
            change.namesChanged.push_back({*found->second, *name});
        }
    }
    for (const auto& [key, name] : old) {
        if (!now.contains(key)) {
            change.namesRemoved.push_back(*name);
        }
    }
    if (!change.namesAdded.empty() || !change.namesRemoved.empty() ||
        !change.namesChanged.empty()) {
        change.fields.append(QStringLiteral("names"));
    }
}

QJsonObject nameJson(const ScanName& name) {
    return {{"name", name.name},
            {"suffix", name.suffix},
            {"suffix_text", suffixText(name.suffix)},
            {"type", name.group ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE")},
            {"state", textOrNull(name.state)},
            {"raw_name", textOrNull(name.rawName)}};
}

QJsonArray namesJson(const std::vector<ScanName>& names) {
    QJsonArray list;
    for (const ScanName& name : names) {
        list.append(nameJson(name));
    }
    return list;
}

QJsonValue sideJson(const std::optional<ScanHost>& host) {
    if (!host) {
        return QJsonValue(QJsonValue::Null);
    }
    return QJsonObject{{"outcome", textOrNull(host->outcome)},
                       {"detail", textOrNull(host->detail)},
                       {"computer_name", textOrNull(host->computerName)},
                       {"workgroup", textOrNull(host->workgroup)},
                       {"mac", textOrNull(host->mac)},
                       {"names", namesJson(host->names)}};
}

}  // namespace

std::vector<HostChange> DiffScans(const ScanHosts& previous, const ScanHosts& current,
                                  const ScanCoverage& asked) {
    std::set<std::uint32_t> addresses;
    for (const auto& [address, host] : previous) {
        addresses.insert(address);
    }
    for (const auto& [address, host] : current) {
        addresses.insert(address);
    }
    std::vector<HostChange> changes;
    for (const std::uint32_t address : addresses) {
        const auto before = previous.find(address);
        const auto after = current.find(address);
        const bool hasAfter = after != current.end();
        if (!hasAfter && asked && !asked(address)) {
            continue;
        }
        const bool was = before != previous.end() && before->second.answered();
        const bool is = hasAfter && after->second.answered();
        HostChange change;
        change.address = address;
        if (before != previous.end()) {
            change.before = before->second;
        }
        if (hasAfter) {
            change.after = after->second;
        }
        if (!was && is) {
            change.kind = ChangeKind::New;
        } else if (was && !is) {
            change.kind = ChangeKind::Gone;
        } else if (was && is) {
            compareHost(before->second, after->second, change);
            if (change.fields.isEmpty()) {
                continue;
            }
        } else {
            continue;
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

QJsonObject DiffJson(const HostChange& change) {
    static constexpr const char* kKinds[] = {"new", "gone", "changed"};
    return {{"address", addressText(change.address)},
            {"change", QLatin1StringView(kKinds[static_cast<int>(change.kind)])},
            {"before", sideJson(change.before)},
            {"after", sideJson(change.after)},
            {"fields", QJsonArray::fromStringList(change.fields)},
            {"names_added", namesJson(change.namesAdded)},
            {"names_removed", namesJson(change.namesRemoved)},
            {"names_changed", [&change] {
                 QJsonArray list;
                 for (const NameStateChange& name : change.namesChanged) {
                     QJsonObject object = nameJson(name.after);
                     object.remove(QStringLiteral("state"));
                     object.insert(QStringLiteral("state_before"), textOrNull(name.before.state));
                     object.insert(QStringLiteral("state_after"), textOrNull(name.after.state));
                     list.append(object);
                 }
                 return list;
             }()}};
}

QString DiffSummary(const std::vector<HostChange>& changes) {
    if (changes.empty()) {
        return {};
    }
    const auto count = [&changes](ChangeKind kind) {
        return std::count_if(changes.begin(), changes.end(),
                             [kind](const HostChange& c) { return c.kind == kind; });
    };
    return QStringLiteral("%1 %2: %3 new, %4 gone, %5 changed")
        .arg(changes.size())
        .arg(changes.size() == 1 ? QStringLiteral("host") : QStringLiteral("hosts"))
        .arg(count(ChangeKind::New))
        .arg(count(ChangeKind::Gone))
        .arg(count(ChangeKind::Changed));
}

int DiffExitStatus(const std::vector<HostChange>& changes) {
    return changes.empty() ? kExitUnchanged : kExitChanged;
}

}  // namespace cli
