#include "inventory/host_files.h"

#include <algorithm>

#include "scan/target_list.h"

namespace cli {

namespace {

constexpr std::uint8_t kDomainControllersSuffix = 0x1C;
constexpr qsizetype kMaxLabelLength = 63;

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

bool outsideAscii(char c) {
    return static_cast<unsigned char>(c) > 0x7E;
}

// Host names are matched without regard to case, which only ASCII letters have here.
bool sameName(const QByteArray& a, const QByteArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Why hosts(5) cannot hold the name, "" when it can: dot-separated labels of letters,
// digits and "-", none starting or ending with "-"; and not a number, which resolvers
// read as an address.
QString hostsProblem(const QByteArray& name) {
    if (name.isEmpty()) {
        return QStringLiteral("empty name");
    }
    bool onlyDigits = true;
    for (const QByteArray& label : name.split('.')) {
        if (label.isEmpty() || label.size() > kMaxLabelLength || label.startsWith('-') ||
            label.endsWith('-')) {
            return QStringLiteral("not a valid host name");
        }
        for (const char c : label) {
            if (c == ' ') {
                return QStringLiteral("holds a space");
            }
            if (isControl(c)) {
                return QStringLiteral("holds a control byte");
            }
            if (outsideAscii(c)) {
                return QStringLiteral("holds a character outside ASCII");
            }
            if (!isAsciiAlnum(c) && c != '-') {
                return QStringLiteral("holds \"%1\", not allowed in a host name")
                    .arg(QLatin1Char(c));
            }
            onlyDigits = onlyDigits && c >= '0' && c <= '9';
        }
    }
    return onlyDigits ? QStringLiteral("all digits, would read as an address") : QString();
}

// Why lmhosts cannot hold the name unquoted, "" when it can: printable ASCII other than
// the space, the quote, "#" (a comment or keyword) and "\" (an escape).
QString lmhostsProblem(const QByteArray& name) {
    if (name.isEmpty()) {
        return QStringLiteral("empty name");
    }
    for (const char c : name) {
        if (c == ' ') {
            return QStringLiteral("holds a space");
        }
        if (isControl(c)) {
            return QStringLiteral("holds a control byte");
        }
        if (outsideAscii(c)) {
            return QStringLiteral("holds a character outside ASCII");
        }
        if (c == '"' || c == '#' || c == '\\') {
            return QStringLiteral("holds \"%1\", not allowed unquoted").arg(QLatin1Char(c));
        }
    }
    return {};
}

// The bytes hold printable ASCII only once judged valid: they are the name's text.
QString validName(const HostName& name) {
    return QString::fromLatin1(name.bytes);
}

QString skipped(const HostEntry& host, const HostName& name, const QString& problem) {
    return QStringLiteral("# %1 \"%2\" left out: %3")
        .arg(addressText(host.address), name.text, problem);
}

QString noComputerName(const HostEntry& host) {
    return QStringLiteral("# %1 left out: no computer name in the answer")
        .arg(addressText(host.address));
}

HostName hostName(const nbns::NameEntry& name, const NameTextDecoder& nameText) {
    const std::span<const std::uint8_t> bytes = name.trimmed();
    return {QByteArray(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)),
            nbns::TrimSpaces(nameText(name.rawName))};
}

}  // namespace

HostEntry HostEntryOf(std::uint32_t address, const nbns::NodeStatusReply& reply,
                      const NameTextDecoder& nameText) {
    HostEntry host{address, {}, {}, {}};
    if (const nbns::NameEntry* computer = reply.computer()) {
        host.computerName = hostName(*computer, nameText);
    }
    for (const std::size_t alias : reply.aliases) {
        host.aliases.push_back(hostName(reply.names[alias], nameText));
    }
    for (const nbns::NameEntry& name : reply.names) {
        if (name.suffix == kDomainControllersSuffix && name.group()) {
            host.domain = hostName(name, nameText);
            break;
        }
    }
    return host;
}

QStringList HostsLines(const HostEntry& host) {
    if (host.computerName.bytes.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    std::vector<QByteArray> names;
    std::vector<HostName> all{host.computerName};
    all.insert(all.end(), host.aliases.begin(), host.aliases.end());
    for (const HostName& name : all) {
        if (std::any_of(names.begin(), names.end(),
                        [&name](const QByteArray& taken) { return sameName(taken, name.bytes); })) {
            continue;
        }
        if (const QString problem = hostsProblem(name.bytes); problem.isEmpty()) {
            names.push_back(name.bytes);
        } else {
            lines.append(skipped(host, name, problem));
        }
    }
    if (!names.empty()) {
        QString line = addressText(host.address);
        for (const QByteArray& name : names) {
            line += QLatin1Char('\t') + QString::fromLatin1(name);
        }
        lines.append(line);
    }
    return lines;
}

QStringList LmhostsLines(const HostEntry& host) {
    if (host.computerName.bytes.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    const QString address = addressText(host.address);
    if (const QString problem = lmhostsProblem(host.computerName.bytes); !problem.isEmpty()) {
        lines.append(skipped(host, host.computerName, problem));
    } else {
        QString line =
            address + QLatin1Char('\t') + validName(host.computerName) + QStringLiteral("\t#PRE");
        if (!host.domain.bytes.isEmpty()) {
            if (const QString domainProblem = lmhostsProblem(host.domain.bytes);
                domainProblem.isEmpty()) {
                line += QStringLiteral("\t#DOM:") + validName(host.domain);
            } else {
                lines.append(QStringLiteral("# %1 domain \"%2\" left out: %3")
                                 .arg(address, host.domain.text, domainProblem));
            }
        }
        lines.append(line);
    }
    for (const HostName& alias : host.aliases) {
        if (sameName(alias.bytes, host.computerName.bytes)) {
            continue;
        }
        if (const QString problem = lmhostsProblem(alias.bytes); problem.isEmpty()) {
            lines.append(address + QLatin1Char('\t') + validName(alias) + QStringLiteral("\t#PRE"));
        } else {
            lines.append(skipped(host, alias, problem));
        }
    }
    return lines;
}

}  // namespace cli
