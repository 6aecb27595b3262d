#include "peer/lab.h"

#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace peer {
namespace {

// Lab N has 198.18.N.0/24; 198.19.0.0/16 belongs to the blocks of scripts/block.sh.
constexpr int kLabIds = 256;
// Ids tried before giving up: other labs of this machine may hold some.
constexpr int kIdAttempts = 64;
constexpr int kInUseExit = 3;
constexpr int kScriptTimeoutMs = 90'000;
constexpr int kLookupTimeoutMs = 10'000;

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("timed out after %1 ms").arg(timeoutMs);
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString findTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    return found;
}

void takeDown(int id) {
    run(QStringLiteral(NORVEX_LAB_SCRIPT),
        {QStringLiteral("down"), QStringLiteral("--id"), QString::number(id)}, kScriptTimeoutMs);
}

QString labFolder(int id) {
    return QStringLiteral("/tmp/norvex-lab-%1").arg(id);
}

std::vector<LabHost> parseHosts(const QString& table) {
    std::vector<LabHost> hosts;
    for (const QString& line : table.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 4) {
            QStringList aliases;
            if (fields.size() >= 6 && fields[5] != u"-") {
                aliases = fields[5].split(u',');
            }
            hosts.push_back({fields[0], fields[1], fields[2], fields[3], aliases});
        }
    }
    return hosts;
}

// nmblookup writes NAME_FLAGS' first byte as words: "<GROUP> " or eight spaces, the owner
// node type letter, then one word for each of DRG, CNF, ACT and PRM that is set.
std::uint8_t flagsFromWords(bool group, QChar nodeType, const QString& words) {
    int flags = group ? 0x80 : 0;
    flags |= static_cast<int>(QStringLiteral("BPMH").indexOf(nodeType)) << 5;
    const std::pair<const char*, int> bits[] = {
        {"<DEREGISTERING>", 0x10}, {"<CONFLICT>", 0x08}, {"<ACTIVE>", 0x04}, {"<PERMANENT>", 0x02}};
    for (const auto& [word, bit] : bits) {
        if (words.contains(QLatin1String(word))) {
            flags |= bit;
        }
    }
    return static_cast<std::uint8_t>(flags);
}

}  // namespace

NmbLookupResult parseNmbLookup(const QString& output) {
    static const QRegularExpression row(
        QStringLiteral("^\\t(.*) <([0-9a-fA-F]{2})> - (<GROUP> | {8})([BPMH]) (.*)$"));
    static const QRegularExpression mac(
        QStringLiteral("^\\s*MAC Address = ([0-9A-Fa-f]{2}(?:-[0-9A-Fa-f]{2}){5})\\s*$"));
    NmbLookupResult result;
    for (const QString& line : output.split(u'\n')) {
        if (const auto match = row.match(line); match.hasMatch()) {
            result.rows.push_back({match.captured(1),
                                   static_cast<std::uint8_t>(match.captured(2).toUInt(nullptr, 16)),
                                   flagsFromWords(match.captured(3).startsWith(u'<'),
                                                  match.captured(4).at(0), match.captured(5))});
            result.answered = true;
        } else if (const auto found = mac.match(line); found.hasMatch()) {
            result.macAddress = found.captured(1).toUpper();
            result.answered = true;
        }
    }
    return result;
}

QString Lab::unavailableReason() {
    if (::geteuid() != 0) {
        return QStringLiteral("peer tests need root: they create network namespaces");
    }
    const std::pair<const char*, const char*> tools[] = {
        {"nmbd", "samba"}, {"nmblookup", "samba-common-bin"}, {"ip", "iproute2"}};
    for (const auto& [tool, package] : tools) {
        if (findTool(QLatin1String(tool)).isEmpty()) {
            return QStringLiteral("peer tests need %1 (Debian package %2)")
                .arg(QLatin1String(tool), QLatin1String(package));
        }
    }
    return {};
}

Lab::~Lab() {
    down();
}

QString Lab::up(const Options& options) {
    down();
    const int first = static_cast<int>(::getpid() % kLabIds);
    QString lastError;
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        const int id = (first + attempt) % kLabIds;
        QStringList arguments{QStringLiteral("up"),
                              QStringLiteral("--id"),
                              QString::number(id),
                              QStringLiteral("--hosts"),
                              QString::number(options.hosts),
                              QStringLiteral("--stopped"),
                              QString::number(options.stopped),
                              QStringLiteral("--silent"),
                              QString::number(options.silent),
                              QStringLiteral("--aliases"),
                              QString::number(options.aliases),
                              QStringLiteral("--owner"),
                              QString::number(::getpid())};
        if (options.multihomed) {
            arguments << QStringLiteral("--multihomed");
        }
        if (!options.delay.isEmpty()) {
            arguments << QStringLiteral("--delay") << options.delay;
        }
        if (options.masterBrowser) {
            // The election takes nmbd some seconds beyond its start.
            arguments << QStringLiteral("--master-browser") << QStringLiteral("--timeout")
                      << QStringLiteral("60");
        }
        const Run result = run(QStringLiteral(NORVEX_LAB_SCRIPT), arguments, kScriptTimeoutMs);
        if (result.finished && result.exitCode == kInUseExit) {
            lastError = result.err;
            continue;
        }
        if (!result.finished || result.exitCode != 0) {
            // Killed at its time limit, the script could not take down what it had made.
            if (!result.finished) {
                takeDown(id);
            }
            return QStringLiteral("lab.sh up --id %1 failed: %2").arg(id).arg(result.err);
        }
        id_ = id;
        QFile table(labFolder(id) + QStringLiteral("/hosts"));
        if (!table.open(QIODevice::ReadOnly)) {
            return QStringLiteral("lab %1 has no host table: %2").arg(id).arg(table.errorString());
        }
        hosts_ = parseHosts(QString::fromUtf8(table.readAll()));
        if (const QString error = routeError(); !error.isEmpty()) {
            down();
            return error;
        }
        return {};
    }
    return QStringLiteral("no free lab id near %1: %2").arg(first).arg(lastError);
}

void Lab::down() {
    if (id_ < 0) {
        return;
    }
    takeDown(id_);
    id_ = -1;
    hosts_.clear();
}

QString Lab::bridge() const {
    return QStringLiteral("nvx%1br").arg(id_);
}

QString Lab::routeError() const {
    if (hosts_.empty()) {
        return QStringLiteral("lab %1 has no hosts to check the routes of").arg(id_);
    }
    static const QRegularExpression device(QStringLiteral(" dev (\\S+)"));
    QStringList wrong;
    for (const LabHost& host : hosts_) {
        const Run route = run(findTool(QStringLiteral("ip")),
                              {QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("route"),
                               QStringLiteral("get"), host.address},
                              kLookupTimeoutMs);
        const QString found = device.match(route.out).captured(1);
        if (!route.finished || route.exitCode != 0 || found != bridge()) {
            wrong << QStringLiteral("%1 (%2)").arg(
                host.address, found.isEmpty() ? route.err.trimmed() + route.out.trimmed() : found);
        }
    }
    return wrong.isEmpty()
               ? QString()
               : QStringLiteral("lab %1: not routed through %2, nothing may be sent: %3")
                     .arg(id_)
                     .arg(bridge(), wrong.join(QStringLiteral(", ")));
}

std::vector<LabHost> Lab::hostsIn(const QString& state) const {
    std::vector<LabHost> selected;
    for (const LabHost& host : hosts_) {
        if (host.state == state) {
            selected.push_back(host);
        }
    }
    return selected;
}

NmbLookupResult Lab::nmblookup(const QString& address) const {
    const Run result =
        run(findTool(QStringLiteral("nmblookup")),
            {QStringLiteral("-s"), labFolder(id_) + QStringLiteral("/client/smb.conf"),
             QStringLiteral("-A"), address},
            kLookupTimeoutMs);
    return parseNmbLookup(result.out);
}

}  // namespace peer
