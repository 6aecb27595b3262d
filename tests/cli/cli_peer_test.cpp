// The scan engine and the executable against labs of real Samba nmbd hosts. The engine: 50
// answering, some whose nmbd is stopped (ICMP port unreachable), some addresses nobody has;
// each running host's names, suffixes and flags must be what Samba's own nmblookup -A
// reads from it. The executable: a host with aliases that is master browser.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "peer/lab.h"
#include "scan/scan_engine.h"
#include "support/reply_names.h"

namespace {

constexpr int kRunning = 50;
constexpr int kStopped = 5;
constexpr int kSilent = 5;

class CliPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = peer::Lab::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString error = lab_.up({.hosts = kRunning, .stopped = kStopped, .silent = kSilent});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    peer::Lab lab_;
};

TEST_F(CliPeerTest, ScanOfTheLabMatchesNmblookup) {
    cli::TargetList targets;
    for (const peer::LabHost& host : lab_.hosts()) {
        ASSERT_EQ(targets.add(host.address), QString());
    }
    cli::ScanEngine engine(targets, {.timeoutMs = 500, .retries = 1});
    ASSERT_EQ(engine.open(), QString());
    std::vector<cli::HostResult> results;
    const cli::ScanCounters counters =
        engine.run([&results](const cli::HostResult& host) { results.push_back(host); });

    ASSERT_EQ(results.size(), lab_.hosts().size());
    EXPECT_EQ(counters.answered, static_cast<std::uint64_t>(kRunning));
    for (std::size_t i = 0; i < results.size(); ++i) {
        const peer::LabHost& host = lab_.hosts()[i];
        const cli::HostResult& got = results[i];
        SCOPED_TRACE(host.address.toStdString() + " " + host.state.toStdString());
        EXPECT_EQ(cli::addressText(got.address), host.address);
        if (host.state == u"stopped") {
            EXPECT_EQ(cli::outcomeKey(got.outcome), QStringLiteral("refused"));
            continue;
        }
        if (host.state == u"silent") {
            EXPECT_EQ(cli::outcomeKey(got.outcome), QStringLiteral("no_reply"));
            EXPECT_EQ(got.requests, 2);
            continue;
        }
        ASSERT_EQ(cli::outcomeKey(got.outcome), QStringLiteral("answered"))
            << got.detail.toStdString();
        EXPECT_EQ(nbns_test::computerNameOf(got.reply), host.name);
        EXPECT_EQ(nbns_test::nameOf(got.reply, got.reply.workgroup), host.workgroup);
        const peer::NmbLookupResult reference = lab_.nmblookup(host.address);
        ASSERT_TRUE(reference.answered);
        ASSERT_EQ(got.reply.names.size(), reference.rows.size());
        for (std::size_t r = 0; r < reference.rows.size(); ++r) {
            const nbns::NameEntry& name = got.reply.names[r];
            SCOPED_TRACE("name " + std::to_string(r));
            EXPECT_EQ(nbns_test::rawOf(name), reference.rows[r].name);
            EXPECT_EQ(name.suffix, reference.rows[r].suffix);
            EXPECT_EQ(name.flags >> 8, reference.rows[r].flags);
        }
        // nmbd reports no adapter address: nmblookup prints zeros, we print none.
        EXPECT_EQ(QString(reference.macAddress).remove(u'-'), QStringLiteral("000000000000"));
        EXPECT_FALSE(got.reply.mac);
    }
}

}  // namespace

namespace {

// A Samba host with two aliases that has made itself the subnet's master browser, as the
// norvex-cli executable reports it in every form: its own name first, the aliases as
// aliases, and no user (its <03> names are its own and its aliases').
class CliAliasPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = peer::Lab::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString error = lab_.up({.hosts = 1, .aliases = 2, .masterBrowser = true});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        address_ = lab_.hosts().front().address;
        // Nothing is sent unless the lab's bridge is the way to the host.
        QProcess route;
        route.start(QStringLiteral("ip"),
                    {QStringLiteral("route"), QStringLiteral("get"), address_});
        ASSERT_TRUE(route.waitForFinished(10000));
        ASSERT_TRUE(QString::fromUtf8(route.readAllStandardOutput())
                        .contains(QStringLiteral(" dev nvx%1br ").arg(lab_.id())));
    }

    QString runCli(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(NORVEX_CLI_PATH), arguments + QStringList{address_});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    peer::Lab lab_;
    QString address_;
};

TEST_F(CliAliasPeerTest, ComputerNameAliasesAndNoUserInEveryForm) {
    const peer::LabHost& host = lab_.hosts().front();
    ASSERT_EQ(host.aliases, (QStringList{"HOST01A1", "HOST01A2"}));

    const QJsonObject json = QJsonDocument::fromJson(runCli({"--json"}).toUtf8()).object();
    EXPECT_EQ(json[u"computer_name"].toString(), QStringLiteral("HOST01"));
    EXPECT_EQ(json[u"aliases"].toArray(), QJsonArray::fromStringList(host.aliases));
    EXPECT_TRUE(json[u"user"].isNull()) << json[u"user"].toString().toStdString();
    EXPECT_EQ(json[u"workgroup"].toString(), QStringLiteral("LABGROUP"));
    // The same names as Samba's own client reads, the master browser's among them.
    const peer::NmbLookupResult reference = lab_.nmblookup(address_);
    const QJsonArray names = json[u"names"].toArray();
    ASSERT_EQ(static_cast<std::size_t>(names.size()), reference.rows.size());
    bool browser = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i][u"name_text"].toString(),
                  reference.rows[static_cast<std::size_t>(i)].name);
        browser = browser || names[i][u"name_text"].toString() == u"..__MSBROWSE__.";
    }
    EXPECT_TRUE(browser) << "HOST01 is the master browser";

    const QString summary = runCli({"--summary", "-q"});
    const QRegularExpression roundTrip(QStringLiteral("  \\(rtt [0-9.]+ ms\\)$"),
                                       QRegularExpression::MultilineOption);
    EXPECT_EQ(summary.count(roundTrip), 1) << summary.toStdString();
    EXPECT_EQ(QString(summary).remove(roundTrip).toStdString(),
              (address_.leftJustified(16) +
               QStringLiteral("HOST01           LABGROUP         -                -       "
                              "           HOST01A1,HOST01A2 <server>\n"))
                  .toStdString());
    const QString table = runCli({});
    EXPECT_TRUE(table.contains(QStringLiteral(
        "  Computer name: HOST01   Workgroup: LABGROUP   User: -   MAC: not reported\n"
        "  Aliases: HOST01A1, HOST01A2\n")))
        << table.toStdString();
    const QStringList rows = runCli({"--csv"}).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(
        QStringLiteral("%1,,answered,,,HOST01,\"HOST01A1,HOST01A2\",LABGROUP,,,").arg(address_)))
        << rows[1].toStdString();
}

}  // namespace

namespace {

// A /24 on the lab's bridge where five hosts exist and no neighbour owns the rest: every
// address keeps its outcome whether the scan ends before this machine gives up resolving
// the absent ones (about 3 s) or after, and sends to the live hosts are not held back.
class CliSparsePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = peer::Lab::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        const QString error = lab_.up({.hosts = 5});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    peer::Lab lab_;
};

QString routeTo(const QString& address) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), address});
    if (!ip.waitForFinished(5000)) {
        return {};
    }
    return QString::fromUtf8(ip.readAllStandardOutput());
}

TEST_F(CliSparsePeerTest, EveryAddressKeepsItsOutcome) {
    const QString first = lab_.hosts().front().address;
    const QString net = first.left(first.lastIndexOf(u'.'));
    const QString bridge = QStringLiteral(" dev nvx%1br ").arg(lab_.id());
    ASSERT_TRUE(routeTo(net + QStringLiteral(".200")).contains(bridge))
        << "the lab's addresses must lie behind its bridge";
    cli::TargetList targets;
    ASSERT_EQ(targets.add(net + QStringLiteral(".2-254")), QString());

    std::vector<std::vector<cli::HostResult>> runs;
    for (const int timeoutMs : {4000, 1000}) {
        cli::ScanEngine engine(targets, {.timeoutMs = timeoutMs});
        ASSERT_EQ(engine.open(), QString());
        auto& results = runs.emplace_back();
        const cli::ScanCounters counters =
            engine.run([&results](const cli::HostResult& host) { results.push_back(host); });
        RecordProperty("unresolved_reports_" + std::to_string(timeoutMs),
                       static_cast<int>(counters.unresolved));
        EXPECT_EQ(counters.answered, 5u);
    }
    ASSERT_EQ(runs[0].size(), 253u);
    ASSERT_EQ(runs[1].size(), 253u);
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        const cli::HostResult& host = runs[0][i];
        const QString address = cli::addressText(host.address);
        SCOPED_TRACE(address.toStdString());
        const bool live = std::ranges::any_of(
            lab_.hosts(), [&address](const peer::LabHost& h) { return h.address == address; });
        EXPECT_EQ(cli::outcomeKey(host.outcome),
                  live ? QStringLiteral("answered") : QStringLiteral("no_reply"));
        EXPECT_EQ(host.detail, QString());
        EXPECT_EQ(cli::outcomeKey(runs[1][i].outcome), cli::outcomeKey(host.outcome));
        if (live) {
            EXPECT_EQ(host.requests, 1) << "one request each, as nothing is lost here";
        }
    }
}

}  // namespace
