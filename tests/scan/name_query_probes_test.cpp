// The NAME QUERY conversations on the prober against a scripted network on a clock of its
// own: the address queries of --addresses paced by the rate as the scan is, and which
// datagrams count as a host's answer.

#include "scan/name_query_probes.h"

#include <gtest/gtest.h>

#include <csignal>

#include "scan/stop_signals.h"
#include "scripted_network.h"

namespace {

using namespace std::chrono_literals;
using cli_test::Bytes;
using cli_test::ScriptedNetwork;

// Test-net addresses: nothing is sent anywhere, the network is scripted.
constexpr std::uint32_t kFirst = 0xC6120000u;  // 198.18.0.0

cli::NameQueryTarget targetFor(std::uint32_t address) {
    const std::string name = "PC" + std::to_string(address - kFirst);
    return {address, nbns_test::padded(Bytes(name.begin(), name.end())), 0x00};
}

TEST(RegisteredAddressesProbe, RequestsFollowTheRate) {
    constexpr std::uint32_t kHosts = 1000;
    ScriptedNetwork net;
    // Every host answers with its own address, 2 ms after each query.
    net.onSent = [](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
        n.datagramAt(sent.at + 2ms, sent.address, sent.port,
                     nbns_test::nameQueryAnswer(sent.bytes, {sent.address}));
    };
    std::vector<cli::NameQueryTarget> targets;
    for (std::uint32_t i = 0; i < kHosts; ++i) {
        targets.push_back(targetFor(kFirst + 256 + i));
    }
    const std::vector<cli::RegisteredAddresses> found =
        cli::AskRegisteredAddresses(net, net, targets, {.rate = 100});

    ASSERT_EQ(found.size(), kHosts);
    for (std::uint32_t i = 0; i < kHosts; ++i) {
        ASSERT_EQ(found[i].addresses, std::vector<std::uint32_t>{targets[i].address}) << i;
        ASSERT_TRUE(found[i].problem.isEmpty()) << i;
    }
    // One query per host, in target order, 10 ms apart: the last goes about 10 s after the
    // first, and no second holds more than 100 of them.
    const std::vector<ScriptedNetwork::Sent>& sent = net.sent();
    ASSERT_EQ(sent.size(), kHosts);
    for (std::size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sent[k].address, targets[k].address);
        EXPECT_EQ(nbns_test::questionType(sent[k].bytes), 0x0020);
        const auto since = sent[k].at - sent[0].at;
        EXPECT_GE(since, k * 10ms);
        EXPECT_LT(since, k * 10ms + 1ms);
    }
    for (std::size_t k = 100; k < sent.size(); ++k) {
        ASSERT_GE(sent[k].at - sent[k - 100].at, 1s) << k;
    }
}

struct AnswerCase {
    const char* name;
    std::uint32_t from;  // 0: the address asked
    bool sameName;
    std::uint8_t rcode;
    std::vector<std::uint32_t> addresses;
    const char* problem;
};

class RegisteredAddressesAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RegisteredAddressesAnswer, IsTakenByIdAndNameFromAnyAddress) {
    const AnswerCase& c = GetParam();
    constexpr std::uint32_t asked = kFirst + 10;
    ScriptedNetwork net;
    net.onSent = [&c](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
        Bytes reply = nbns_test::nameQueryAnswer(sent.bytes, {asked, kFirst + 20});
        if (!c.sameName) {
            reply[13] = 'E';  // "PC10" begins "FA": now another name
        }
        reply[3] = static_cast<std::uint8_t>(reply[3] | c.rcode);
        n.datagramAt(sent.at + 2ms, c.from != 0 ? c.from : sent.address, 137, reply);
    };
    const auto found =
        cli::AskRegisteredAddresses(net, net, {targetFor(asked)}, {.timeoutMs = 300, .retries = 2});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].addresses, c.addresses);
    EXPECT_EQ(found[0].problem.toStdString(), c.problem);
    // An answer ends the host's requests; without one all three go.
    EXPECT_EQ(net.sent().size(), c.addresses.empty() && c.rcode == 0 ? 3u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisteredAddressesAnswer,
    ::testing::Values(
        AnswerCase{"FromTheAddressAsked", 0, true, 0, {kFirst + 10, kFirst + 20}, ""},
        AnswerCase{
            "FromAnotherAddressOfTheHost", kFirst + 20, true, 0, {kFirst + 10, kFirst + 20}, ""},
        AnswerCase{"ForAnotherNameIsNoAnswer", 0, false, 0, {}, "no reply"},
        AnswerCase{"NegativeSaysWhy", 0, true, 3, {}, "name not found"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RegisteredAddressesProbe, StopSignalLeavesHostsNotYetAskedSayingSo) {
    // SIGINT comes as the third query goes: the three asked keep their deadline (the
    // silent second ends as "no reply"), the other three were never asked.
    const cli::StopOnSignals stopOnSignals;
    std::vector<cli::NameQueryTarget> targets;
    for (std::uint32_t i = 1; i <= 6; ++i) {
        targets.push_back(targetFor(kFirst + i));
    }
    ScriptedNetwork net;
    net.onSent = [](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
        if (sent.address == kFirst + 3) {
            std::raise(SIGINT);
        }
        if (sent.address != kFirst + 2) {
            n.datagramAt(sent.at + 2ms, sent.address, sent.port,
                         nbns_test::nameQueryAnswer(sent.bytes, {sent.address}));
        }
    };
    const auto found =
        cli::AskRegisteredAddresses(net, net, targets, {.timeoutMs = 100, .rate = 100});
    EXPECT_EQ(cli::stopSignal(), SIGINT);
    ASSERT_EQ(found.size(), targets.size());
    const std::vector<std::string> problems = {"",
                                               "no reply",
                                               "",
                                               "not asked: the scan was stopped",
                                               "not asked: the scan was stopped",
                                               "not asked: the scan was stopped"};
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].problem.toStdString(), problems[i]) << i;
        EXPECT_EQ(found[i].addresses.empty(), !problems[i].empty()) << i;
    }
    EXPECT_EQ(net.sent().size(), 3u);
}

}  // namespace
