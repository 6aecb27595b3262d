// The scan engine against a lab of real Samba nmbd hosts: 50 answering, some whose nmbd is
// stopped (ICMP port unreachable), some addresses nobody has. Each running host's names,
// suffixes and flags must be what Samba's own nmblookup -A reads from it.

#include <gtest/gtest.h>

#include "cli/scan_engine.h"
#include "peer/lab.h"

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
        EXPECT_EQ(got.reply.computerName, host.name);
        EXPECT_EQ(got.reply.workgroup, host.workgroup);
        const peer::NmbLookupResult reference = lab_.nmblookup(host.address);
        ASSERT_TRUE(reference.answered);
        ASSERT_EQ(got.reply.names.size(), reference.rows.size());
        for (std::size_t r = 0; r < reference.rows.size(); ++r) {
            const basNetBios::DecodedName& name = got.reply.names[r];
            SCOPED_TRACE("name " + std::to_string(r));
            EXPECT_EQ(name.row.name, reference.rows[r].name);
            EXPECT_EQ(name.suffix, reference.rows[r].suffix);
            EXPECT_EQ(name.flags >> 8, reference.rows[r].flags);
        }
        // nmbd reports no adapter address: nmblookup prints zeros, we print none.
        EXPECT_EQ(QString(reference.macAddress).remove(u'-'), QStringLiteral("000000000000"));
        EXPECT_TRUE(got.reply.macAddress.isEmpty());
    }
}

}  // namespace
