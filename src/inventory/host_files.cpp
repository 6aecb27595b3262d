#include "inventory/host_files.h"

#include <algorithm>
#include <string_view>

#include "scan/target_list.h"

namespace cli {

namespace {

constexpr std::uint8_t kDomainControllersSuffix = 0x1C;

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool outsideAscii(char c) {
    return static_cast<unsigned char>(c) > 0x7F;
}

// Host names are matched without regard to case, which only ASCII letters have here.
QByteArray folded(const QByteArray& name) {
    return name.toLower();
}

// What both files refuse alike; "" when none of it.
QString commonProblem(const QByteArray& name) {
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
    }
    if (std::all_of(name.begin(), name.end(), isDigit)) {
        return QStringLiteral("all digits, would read as an address");
    }
    return {};
}

// Why hosts(5) cannot hold the name, "" when it can: one label of letters, digits and
// "-", not starting or ending with "-", not all digits. A dot is refused: the name would
// claim a domain name (a host calling itself "MAIL.CORP" is no host of that domain).
QString hostsProblem(const QByteArray& name) {
    if (const QString problem = commonProblem(name); !problem.isEmpty()) {
        return problem;
    }
    for (const char c : name) {
        if (!isAsciiAlnum(c) && c != '-') {
            return QStringLiteral("holds \"%1\", not allowed in a host name").arg(QLatin1Char(c));
        }
    }
    if (name.startsWith('-') || name.endsWith('-')) {
        return QStringLiteral("starts or ends with \"-\", not a valid host name");
    }
    return {};
}

// Why lmhosts cannot hold the name, "" when it can: the characters of a NetBIOS name
// (letters, digits and ! $ % & ' ( ) - @ ^ _ { } ~), unquoted; not "-" first; not all
// digits. "#" starts a comment or keyword, a quote or "\" a quoted or escaped name, and a
// name with "." is taken for a DNS name (or an address) by the resolvers that read the
// file.
QString lmhostsProblem(const QByteArray& name) {
    if (const QString problem = commonProblem(name); !problem.isEmpty()) {
        return problem;
    }
    static constexpr std::string_view kAllowed = "!$%&'()-@^_{}~";
    for (const char c : name) {
        if (c == '"' || c == '#' || c == '\\') {
            return QStringLiteral("holds \"%1\", not allowed unquoted").arg(QLatin1Char(c));
        }
        if (c == '.') {
            return QStringLiteral("holds \".\", read as a DNS name or an address");
        }
        if (!isAsciiAlnum(c) && kAllowed.find(c) == std::string_view::npos) {
            return QStringLiteral("holds \"%1\", not allowed in a NetBIOS name")
                .arg(QLatin1Char(c));
        }
    }
    if (name.startsWith('-')) {
        return QStringLiteral("starts with \"-\"");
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

// The names of one host's lines, and whether a name is new to them.
class OwnNames {
public:
    // False for a name the host gave before: it is passed over.
    bool isNew(const QByteArray& name) {
        return std::find(names_.begin(), names_.end(), folded(name)) == names_.end();
    }
    void add(const QByteArray& name) { names_.push_back(folded(name)); }

private:
    std::vector<QByteArray> names_;
};

// Why the name is no line of this host's, "" when it is one: the file cannot hold it, or
// another address of the scan gave it first.
QString problemOf(const HostEntry& host, const HostName& name, const QString& fileProblem,
                  NamesGiven& given) {
    if (!fileProblem.isEmpty()) {
        return fileProblem;
    }
    const auto [where, added] = given.try_emplace(folded(name.bytes), host.address);
    if (!added && where->second != host.address) {
        return QStringLiteral("already given for %1").arg(addressText(where->second));
    }
    return {};
}

HostName hostName(const nbns::NameEntry& name, const ShownName& shown) {
    const std::span<const std::uint8_t> bytes = name.trimmed();
    return {QByteArray(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)),
            shown(name)};
}

}  // namespace

HostEntry HostEntryOf(std::uint32_t address, const nbns::NodeStatusReply& reply,
                      const ShownName& shown) {
    HostEntry host{address, {}, {}, {}};
    if (const nbns::NameEntry* computer = reply.computer()) {
        host.computerName = hostName(*computer, shown);
    }
    for (const std::size_t alias : reply.aliases) {
        host.aliases.push_back(hostName(reply.names[alias], shown));
    }
    for (const nbns::NameEntry& name : reply.names) {
        if (name.suffix == kDomainControllersSuffix && name.group()) {
            host.domain = hostName(name, shown);
            break;
        }
    }
    return host;
}

QStringList HostsLines(const HostEntry& host, NamesGiven& given) {
    if (host.computerName.bytes.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    QString line;
    OwnNames own;
    std::vector<HostName> all{host.computerName};
    all.insert(all.end(), host.aliases.begin(), host.aliases.end());
    for (const HostName& name : all) {
        if (!own.isNew(name.bytes)) {
            continue;
        }
        own.add(name.bytes);
        if (const QString problem = problemOf(host, name, hostsProblem(name.bytes), given);
            !problem.isEmpty()) {
            lines.append(skipped(host, name, problem));
        } else {
            line += QLatin1Char('\t') + validName(name);
        }
    }
    if (!line.isEmpty()) {
        lines.append(addressText(host.address) + line);
    }
    return lines;
}

QStringList LmhostsLines(const HostEntry& host, NamesGiven& given) {
    if (host.computerName.bytes.isEmpty()) {
        return {noComputerName(host)};
    }
    QStringList lines;
    const QString address = addressText(host.address);
    OwnNames own;
    own.add(host.computerName.bytes);
    if (const QString problem =
            problemOf(host, host.computerName, lmhostsProblem(host.computerName.bytes), given);
        !problem.isEmpty()) {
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
        if (!own.isNew(alias.bytes)) {
            continue;
        }
        own.add(alias.bytes);
        if (const QString problem = problemOf(host, alias, lmhostsProblem(alias.bytes), given);
            !problem.isEmpty()) {
            lines.append(skipped(host, alias, problem));
        } else {
            lines.append(address + QLatin1Char('\t') + validName(alias) + QStringLiteral("\t#PRE"));
        }
    }
    return lines;
}

}  // namespace cli
