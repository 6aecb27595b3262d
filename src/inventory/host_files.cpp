#include "inventory/host_files.h"

#include "scan/target_list.h"

namespace cli {

namespace {

constexpr std::uint8_t kDomainControllersSuffix = 0x1C;
constexpr qsizetype kMaxLabelLength = 63;

bool isAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Why hosts(5) cannot hold the name, "" when it can: dot-separated labels of letters,
// digits and "-", none starting or ending with "-"; and not a number, which resolvers
// read as an address.
QString hostsProblem(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("empty name");
    }
    bool onlyDigits = true;
    for (const QString& label : name.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > kMaxLabelLength || label.startsWith(u'-') ||
            label.endsWith(u'-')) {
            return QStringLiteral("not a valid host name");
        }
        for (const QChar c : label) {
            if (c == u' ') {
                return QStringLiteral("holds a space");
            }
            if (c.unicode() > 0x7E) {
                return QStringLiteral("holds a character outside ASCII");
            }
            if (!isAsciiAlnum(c) && c != u'-') {
                return QStringLiteral("holds \"%1\", not allowed in a host name").arg(c);
            }
            onlyDigits = onlyDigits && c.isDigit();
        }
    }
    return onlyDigits ? QStringLiteral("all digits, would read as an address") : QString();
}

// Why lmhosts cannot hold the name unquoted, "" when it can: printable ASCII other than
// the space, the quote, "#" (a comment or keyword) and "\" (an escape).
QString lmhostsProblem(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("empty name");
    }
    for (const QChar c : name) {
        if (c == u' ') {
            return QStringLiteral("holds a space");
        }
        if (c.unicode() > 0x7E || c.unicode() < 0x20) {
            return QStringLiteral("holds a character outside ASCII");
        }
        if (c == u'"' || c == u'#' || c == u'\\') {
            return QStringLiteral("holds \"%1\", not allowed unquoted").arg(c);
        }
    }
    return {};
}

QString skipped(const HostEntry& host, const QString& name, const QString& problem) {
    return QStringLiteral("# %1 \"%2\" left out: %3").arg(addressText(host.address), name, problem);
}

QString noComputerName(const HostEntry& host) {
    return QStringLiteral("# %1 left out: no computer name in the answer")
        .arg(addressText(host.address));
}

}  // namespace

HostEntry HostEntryOf(std::uint32_t address, const basNetBios::NodeStatusReply& reply) {
    HostEntry host{address, reply.computerName, {}, {}};
    for (const basNetBios::DecodedName& name : reply.names) {
        if (name.suffix == kDomainControllersSuffix && name.group) {
            host.domain = basNetBios::ComputerNameOf(name.row);
            break;
        }
    }
    return host;
}

QStringList HostsLines(const HostEntry& host) {
    if (host.computerName.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    QStringList names;
    for (const QString& name : QStringList(host.computerName) + host.aliases) {
        if (names.contains(name, Qt::CaseInsensitive)) {
            continue;  // host names are matched without regard to case
        }
        if (const QString problem = hostsProblem(name); problem.isEmpty()) {
            names.append(name);
        } else {
            lines.append(skipped(host, name, problem));
        }
    }
    if (!names.isEmpty()) {
        lines.append(addressText(host.address) + QLatin1Char('\t') + names.join(QLatin1Char('\t')));
    }
    return lines;
}

QStringList LmhostsLines(const HostEntry& host) {
    if (host.computerName.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    const QString address = addressText(host.address);
    if (const QString problem = lmhostsProblem(host.computerName); !problem.isEmpty()) {
        lines.append(skipped(host, host.computerName, problem));
    } else {
        QString line = address + QLatin1Char('\t') + host.computerName + QStringLiteral("\t#PRE");
        if (!host.domain.isEmpty()) {
            if (const QString domainProblem = lmhostsProblem(host.domain);
                domainProblem.isEmpty()) {
                line += QStringLiteral("\t#DOM:") + host.domain;
            } else {
                lines.append(QStringLiteral("# %1 domain \"%2\" left out: %3")
                                 .arg(address, host.domain, domainProblem));
            }
        }
        lines.append(line);
    }
    for (const QString& alias : host.aliases) {
        if (alias.compare(host.computerName, Qt::CaseInsensitive) == 0) {
            continue;
        }
        if (const QString problem = lmhostsProblem(alias); problem.isEmpty()) {
            lines.append(address + QLatin1Char('\t') + alias + QStringLiteral("\t#PRE"));
        } else {
            lines.append(skipped(host, alias, problem));
        }
    }
    return lines;
}

}  // namespace cli
