// The norvex-cli executable against labs of real Samba nmbd hosts: every address of a
// multihomed host and its answers from another address, lines for hosts files, discovery
// by a broadcast sent from inside a lab host's namespace, what --diff reports when a
// host stops and another is renamed between two scans, scans over a slow link (vde2),
// lookups by name and of the master browser beside nmblookup's, and a host that answers
// for every name beside nmbd hosts.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "peer/lab.h"
#include "support/qstring_printer.h"

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The executable, or any command that runs it, bounded in time.
CliRun runCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliRun runCli(const QStringList& arguments) {
    return runCommand(QStringLiteral(NORVEX_CLI_PATH), arguments);
}

QString output(const QString& program, const QStringList& arguments) {
    return runCommand(program, arguments).out;
}

// Nothing is sent to an address unless the route to it leaves by the lab's bridge.
bool routedToLab(const peer::Lab& lab, const QString& address) {
    return output(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), address})
        .contains(QStringLiteral(" dev %1 ").arg(lab.bridge()));
}

std::map<QString, QJsonObject> byAddress(const QString& jsonLines) {
    std::map<QString, QJsonObject> hosts;
    for (const QString& line : jsonLines.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject host = QJsonDocument::fromJson(line.toUtf8()).object();
        hosts[host[u"address"].toString()] = host;
    }
    return hosts;
}

QStringList sorted(const QJsonArray& array) {
    QStringList list;
    for (const QJsonValue& value : array) {
        list << value.toString();
    }
    list.sort();
    return list;
}

class LabTest : public ::testing::Test {
protected:
    void bringUp(const peer::Lab::Options& options) {
        if (const QString reason = peer::Lab::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString error = lab_.up(options);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QString first = lab_.hosts().front().address;
        net_ = first.left(first.lastIndexOf(u'.') + 1);
    }
    QString at(int lastOctet) const { return net_ + QString::number(lastOctet); }

    peer::Lab lab_;
    QString net_;  // "198.18.N."
};

// HOST01 has .11 and .111 as nmbd's interfaces and .112 beside them, which its wildcard
// socket answers from .11.
class MultihomedPeerTest : public LabTest {
protected:
    void SetUp() override {
        bringUp({.hosts = 2, .aliases = 1, .multihomed = true});
        if (IsSkipped()) {
            return;
        }
        for (const int octet : {11, 12, 13, 111, 112}) {
            ASSERT_TRUE(routedToLab(lab_, at(octet))) << at(octet).toStdString();
        }
    }
};

TEST_F(MultihomedPeerTest, EveryRegisteredAddressAndAnswersFromAnotherAddress) {
    const CliRun run = runCli({"-q", "--json", "--addresses", at(11), at(111), at(112), at(12)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto hosts = byAddress(run.out);
    ASSERT_EQ(hosts.size(), 4u) << run.out.toStdString();
    const QStringList both{at(11), at(111)};
    for (const int octet : {11, 111, 112}) {
        const QJsonObject& host = hosts.at(at(octet));
        SCOPED_TRACE(at(octet).toStdString());
        EXPECT_EQ(host[u"outcome"].toString(), QStringLiteral("answered"));
        EXPECT_EQ(host[u"computer_name"].toString(), QStringLiteral("HOST01"));
        EXPECT_EQ(host[u"aliases"].toArray(), QJsonArray{QStringLiteral("HOST01A1")});
        EXPECT_EQ(sorted(host[u"addresses"].toArray()), both);
    }
    EXPECT_TRUE(hosts.at(at(11))[u"answered_from"].isNull());
    EXPECT_TRUE(hosts.at(at(111))[u"answered_from"].isNull());
    EXPECT_EQ(hosts.at(at(112))[u"answered_from"].toString(), at(11));
    EXPECT_EQ(hosts.at(at(12))[u"addresses"].toArray(), QJsonArray{at(12)});

    const QString table = runCli({"-q", "--addresses", at(112)}).out;
    EXPECT_TRUE(table.startsWith(at(112) + QStringLiteral("  answered\n  Answered from ") + at(11) +
                                 QStringLiteral(", another address of this host\n")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("  Addresses: ")));
}

TEST_F(MultihomedPeerTest, HostsAndLmhostsLinesWithAliases) {
    EXPECT_EQ(runCli({"-q", "--hosts", at(11), at(12), at(13)}).out,
              at(11) + QStringLiteral("\tHOST01\tHOST01A1\n") + at(12) +
                  QStringLiteral("\tHOST02\tHOST02A1\n"));
    EXPECT_EQ(runCli({"-q", "--lmhosts", at(11)}).out, at(11) + QStringLiteral("\tHOST01\t#PRE\n") +
                                                           at(11) +
                                                           QStringLiteral("\tHOST01A1\t#PRE\n"));
}

class DiscoveryPeerTest : public LabTest {
protected:
    void SetUp() override { bringUp({.hosts = 3}); }
};

// From inside HOST02's namespace, whose only way out is the lab's bridge: every host
// answers the broadcast (nmbd twice), each is scanned once.
TEST_F(DiscoveryPeerTest, BroadcastFromALabNamespaceFindsEveryHostOnce) {
    const QString ns = QStringLiteral("nvx%1h2").arg(lab_.id());
    const QString broadcast = at(255);
    const QString route = output(
        QStringLiteral("ip"),
        {QStringLiteral("-n"), ns, QStringLiteral("route"), QStringLiteral("get"), broadcast});
    ASSERT_TRUE(route.startsWith(QStringLiteral("broadcast %1 dev eth0 ").arg(broadcast)))
        << route.toStdString();
    const CliRun run = runCommand(QStringLiteral("ip"),
                                  {"netns", "exec", ns, QStringLiteral(NORVEX_CLI_PATH), "-q", "-t",
                                   "1500", "--json", "--dump", "--discover", broadcast});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    const auto hosts = byAddress(run.out);
    EXPECT_EQ(lines.size(), 3) << run.out.toStdString();
    ASSERT_EQ(hosts.size(), 3u);
    for (const peer::LabHost& host : lab_.hosts()) {
        ASSERT_TRUE(hosts.contains(host.address)) << host.address.toStdString();
        EXPECT_EQ(hosts.at(host.address)[u"computer_name"].toString(), host.name);
    }
    // Each host's answers to the broadcast, as --dump shows them: nmbd sends more than one.
    EXPECT_GE(run.err.count(QStringLiteral("# %1:137, ").arg(at(11))), 3) << run.err.toStdString();
}

TEST_F(DiscoveryPeerTest, DiffReportsAStoppedHostAndARenamedOne) {
    for (const peer::LabHost& host : lab_.hosts()) {
        ASSERT_TRUE(routedToLab(lab_, host.address));
    }
    const QStringList targets{at(11), at(12), at(13)};
    const CliRun first = runCli(QStringList{"-q", "--json"} + targets);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    QTemporaryDir work;
    const QString previous = work.filePath(QStringLiteral("last.jsonl"));
    QFile file(previous);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(first.out.toUtf8());
    file.close();

    const CliRun same = runCli(QStringList{"-q", "--diff", previous} + targets);
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString() << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty());

    // HOST03 stops; HOST02 comes back as RENAMED02. Both nmbd were started for this lab.
    const QString labDir = QStringLiteral("/tmp/norvex-lab-%1").arg(lab_.id());
    for (const int index : {2, 3}) {
        QFile pidFile(QStringLiteral("%1/h%2/nmbd.pid").arg(labDir).arg(index));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pidFile.readAll().trimmed().toInt();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }
    QFile conf(QStringLiteral("%1/h2/smb.conf").arg(labDir));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    QString renamed = QString::fromUtf8(conf.readAll());
    renamed.replace(QStringLiteral("netbios name = HOST02"),
                    QStringLiteral("netbios name = RENAMED02"));
    const QString renamedConf = QStringLiteral("%1/h2/renamed.conf").arg(labDir);
    QFile out(renamedConf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(renamed.toUtf8());
    out.close();
    QThread::msleep(300);  // the killed nmbd's sockets are gone
    ASSERT_TRUE(QProcess::startDetached(
        QStringLiteral("ip"), {"netns", "exec", QStringLiteral("nvx%1h2").arg(lab_.id()), "nmbd",
                               "--foreground", "-s", renamedConf}));
    // Until the renamed host answers (the lab's teardown ends this nmbd with the others).
    // Before its nmbd has bound port 137 the host refuses at once, and 40 refused scans take
    // a quarter of a second, less than nmbd's start on a loaded machine: the wait is bounded
    // in time, not in attempts.
    const QDeadlineTimer deadline(20'000);
    bool answering = false;
    while (!answering && !deadline.hasExpired()) {
        answering = runCli({"-q", "--summary", "-t", "250", at(12)}).out.contains(u"RENAMED02");
        if (!answering) {
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(answering) << "RENAMED02 did not answer within 20 s";

    const CliRun text = runCli(QStringList{"-q", "--diff", previous} + targets);
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QStringLiteral("2 hosts: 0 new, 1 gone, 1 changed"));
    EXPECT_TRUE(text.out.contains(QStringLiteral("computer name HOST02 -> RENAMED02")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("gone     %1").arg(at(13).leftJustified(16))))
        << text.out.toStdString();
    EXPECT_FALSE(text.out.contains(at(11))) << "HOST01 did not change";

    const CliRun json = runCli(QStringList{"-q", "--json", "--diff", previous} + targets);
    EXPECT_EQ(json.exitCode, 1);
    const auto changes = byAddress(json.out);
    ASSERT_EQ(changes.size(), 2u) << json.out.toStdString();
    EXPECT_EQ(changes.at(at(12))[u"change"].toString(), QStringLiteral("changed"));
    EXPECT_EQ(changes.at(at(12))[u"after"][u"computer_name"].toString(),
              QStringLiteral("RENAMED02"));
    EXPECT_EQ(changes.at(at(13))[u"change"].toString(), QStringLiteral("gone"));
    EXPECT_EQ(changes.at(at(13))[u"after"][u"outcome"].toString(), QStringLiteral("refused"));
}

// 600 ms +- 120 ms each way between this namespace and the lab, in the order sent: round
// trips of 1 to 1.5 s, more than the default deadline.
class SlowLinkPeerTest : public LabTest {
protected:
    void SetUp() override {
        if (::access("/usr/bin/wirefilter", X_OK) != 0) {
            GTEST_SKIP() << "a slow link needs vde_switch and wirefilter (Debian package vde2)";
        }
        bringUp({.hosts = 4, .stopped = 1, .silent = 2, .delay = QStringLiteral("600+120")});
    }
    QStringList targets() const { return {at(11) + QStringLiteral("-") + QString::number(17)}; }
};

TEST_F(SlowLinkPeerTest, DefaultsSayWhichTimeoutWouldHaveWaitedAutoFindsEveryHost) {
    const CliRun defaults = runCli(QStringList{"-q", "--json"} + targets());
    EXPECT_EQ(defaults.exitCode, 1);
    static const QRegularExpression said(QStringLiteral(
        "^norvex-cli: 4 hosts answered after the deadline \\(-t 900\\), the latest \\d+ ms "
        "after its first request; -t (\\d+) or -t auto would have waited for them\n$"));
    const QRegularExpressionMatch match = said.match(defaults.err);
    ASSERT_TRUE(match.hasMatch()) << defaults.err.toStdString();
    const auto late = byAddress(defaults.out);
    ASSERT_EQ(late.size(), 7u) << defaults.out.toStdString();
    for (const peer::LabHost& host : lab_.hosts()) {
        SCOPED_TRACE(host.address.toStdString());
        const QJsonObject& got = late.at(host.address);
        // The stopped host's port unreachable is late too, and no answer.
        EXPECT_EQ(got[u"outcome"].toString(), QStringLiteral("no_reply"));
        EXPECT_EQ(got[u"late_reply_ms"].isDouble(), host.state == u"running");
        EXPECT_GT(got[u"late_reply_ms"].toDouble(host.state == u"running" ? 0 : 1000), 900);
    }

    for (const QString& timeout : {match.captured(1), QStringLiteral("auto")}) {
        SCOPED_TRACE(timeout.toStdString());
        const CliRun run = runCli(QStringList{"-q", "--json", "-t", timeout} + targets());
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        const auto hosts = byAddress(run.out);
        ASSERT_EQ(hosts.size(), 7u) << run.out.toStdString();
        const std::map<QString, QString> outcomes{
            {QStringLiteral("running"), QStringLiteral("answered")},
            {QStringLiteral("stopped"), QStringLiteral("refused")},
            {QStringLiteral("silent"), QStringLiteral("no_reply")}};
        for (const peer::LabHost& host : lab_.hosts()) {
            SCOPED_TRACE(host.address.toStdString());
            const QJsonObject& got = hosts.at(host.address);
            EXPECT_EQ(got[u"outcome"].toString(), outcomes.at(host.state));
            EXPECT_TRUE(got[u"late_reply_ms"].isNull());
            if (host.state != u"silent") {
                // From the first request: the link's round trip, twice 480 ms at the least.
                EXPECT_GE(got[u"rtt_ms"].toDouble(), 960);
            }
        }
    }
}

// HOST01 is the subnet's master browser; .13 has the address and no nmbd.
class NameLookupPeerTest : public LabTest {
protected:
    void SetUp() override {
        bringUp({.hosts = 2, .stopped = 1, .masterBrowser = true});
        if (IsSkipped()) {
            return;
        }
        for (const int octet : {11, 12, 13}) {
            ASSERT_TRUE(routedToLab(lab_, at(octet))) << at(octet).toStdString();
        }
    }
    // A command inside HOST02's namespace, whose only way out is the lab's bridge.
    CliRun inHost02(const QString& program, const QStringList& arguments) const {
        return runCommand(
            QStringLiteral("ip"),
            QStringList{"netns", "exec", QStringLiteral("nvx%1h2").arg(lab_.id()), program} +
                arguments);
    }
};

// "198.18.N.11 HOST01<00>" lines of nmblookup, as "address NAME<00>" in upper case.
QStringList nmblookupFound(const QString& output) {
    static const QRegularExpression line(QStringLiteral("^([0-9.]+) (\\S+)<([0-9a-fA-F]{2})>$"),
                                         QRegularExpression::MultilineOption);
    QStringList found;
    for (auto match = line.globalMatch(output); match.hasNext();) {
        const auto m = match.next();
        // nmblookup prints the name as typed, and __MSBROWSE__ with its control bytes.
        QString name = m.captured(2).toUpper();
        name.removeIf([](QChar c) { return c < u' '; });
        found << m.captured(1) + u' ' + name + u'<' + m.captured(3).toUpper() + u'>';
    }
    found.sort();
    return found;
}

// The same from norvex-cli's --json lines.
QStringList norvexFound(const QString& jsonLines) {
    QStringList found;
    for (const QString& line : jsonLines.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
        found << entry[u"address"].toString() + u' ' + entry[u"name"].toString() +
                     entry[u"suffix_text"].toString();
    }
    found.sort();
    return found;
}

TEST_F(NameLookupPeerTest, LookupAgreesWithNmblookup) {
    const struct {
        QString name;
        int server;
    } cases[] = {{"HOST02", 12}, {"HOST01#20", 11}, {"host01", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const CliRun ours = runCli({"-q", "--json", "--lookup", c.name, "--server", at(c.server)});
        EXPECT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        const QStringList expected =
            nmblookupFound(output(QStringLiteral("nmblookup"), {"-U", at(c.server), c.name}));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(norvexFound(ours.out), expected);
    }
    const CliRun nobody = runCli({"-t", "300", "--lookup", "NOBODY", "--server", at(12)});
    EXPECT_EQ(nobody.exitCode, 1);
    EXPECT_TRUE(nobody.out.isEmpty());
    EXPECT_TRUE(nobody.err.startsWith(
        QStringLiteral("norvex-cli: nobody holds NOBODY<00> (asked ") + at(12)))
        << nobody.err.toStdString();

    // By broadcast, from inside the lab: each holder once.
    const CliRun broadcast = inHost02(QStringLiteral(NORVEX_CLI_PATH),
                                      {"--json", "--lookup", "HOST01", "--broadcast", at(255)});
    EXPECT_EQ(broadcast.exitCode, 0) << broadcast.err.toStdString();
    EXPECT_EQ(norvexFound(broadcast.out),
              nmblookupFound(inHost02(QStringLiteral("nmblookup"), {"-B", at(255), "HOST01"}).out));
}

TEST_F(NameLookupPeerTest, MasterBrowserAsNmblookupFindsItAndItsNameTable) {
    const CliRun any = inHost02(QStringLiteral(NORVEX_CLI_PATH),
                                {"--json", "--master", "-", "--broadcast", at(255)});
    EXPECT_EQ(any.exitCode, 0) << any.err.toStdString();
    const QStringList expected =
        nmblookupFound(inHost02(QStringLiteral("nmblookup"), {"-M", "--", "-"}).out);
    EXPECT_EQ(expected, QStringList{at(11) + QStringLiteral(" __MSBROWSE__<01>")});
    EXPECT_EQ(norvexFound(any.out), expected);

    // nmbd answers a query for LABGROUP<1D> some seconds after it lists the name.
    CliRun workgroup;
    for (int attempt = 0; attempt < 20 && workgroup.exitCode != 0; ++attempt) {
        workgroup = runCli({"--summary", "--master", "LABGROUP", "--server", at(11)});
    }
    EXPECT_EQ(workgroup.exitCode, 0) << workgroup.err.toStdString();
    EXPECT_TRUE(workgroup.out.startsWith(at(11).leftJustified(16) + QStringLiteral("LABGROUP<1D>")))
        << workgroup.out.toStdString();

    const CliRun scanned =
        runCli({"-q", "--json", "--master", "LABGROUP", "--server", at(11), "--scan"});
    EXPECT_EQ(scanned.exitCode, 0) << scanned.err.toStdString();
    EXPECT_EQ(scanned.err,
              QStringLiteral("norvex-cli: master browser of LABGROUP: %1\n").arg(at(11)));
    const auto hosts = byAddress(scanned.out);
    ASSERT_EQ(hosts.size(), 1u) << scanned.out.toStdString();
    const QJsonObject& master = hosts.at(at(11));
    EXPECT_EQ(master[u"computer_name"].toString(), QStringLiteral("HOST01"));
    QStringList names;
    for (const QJsonValue& name : master[u"names"].toArray()) {
        names << name[u"name"].toString() + name[u"suffix_text"].toString();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("LABGROUP<1D>"))) << names.join(u' ').toStdString();
}

// nmbd hosts answer only for their own names; a host that answers for any name is reported,
// with the names it claimed, and only it.
TEST_F(NameLookupPeerTest, OnlyTheHostAnsweringForEveryNameIsASpoofer) {
    const QStringList find{"-t", "500", "--json", "--find-spoofers", at(255)};
    const CliRun clean = inHost02(QStringLiteral(NORVEX_CLI_PATH), find);
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.isEmpty()) << clean.out.toStdString();

    QProcess spoofer;
    spoofer.start(QStringLiteral("ip"),
                  {"netns", "exec", QStringLiteral("nvx%1h3").arg(lab_.id()), "python3",
                   QStringLiteral(NORVEX_NAME_SPOOFER), at(13), "20"});
    ASSERT_TRUE(spoofer.waitForStarted());
    QThread::msleep(500);  // its socket is bound
    const CliRun found = inHost02(QStringLiteral(NORVEX_CLI_PATH), find);
    spoofer.kill();
    spoofer.waitForFinished();
    EXPECT_EQ(found.exitCode, 1) << found.err.toStdString();
    const auto spoofers = byAddress(found.out);
    ASSERT_EQ(spoofers.size(), 1u) << found.out.toStdString();
    const QJsonObject& host = spoofers.at(at(13));
    const QJsonArray claimed = host[u"claimed"].toArray();
    EXPECT_EQ(claimed.size(), 3);
    for (const QJsonValue& name : claimed) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{15}<00>$"))
                        .match(name.toString())
                        .hasMatch())
            << name.toString().toStdString();
    }
    EXPECT_TRUE(host[u"mac"].isNull());  // it answers no node status
}

}  // namespace
