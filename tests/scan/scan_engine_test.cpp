#include "scan/scan_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "host_scripts.h"
#include "nbns/requests.h"
#include "support/reply_names.h"

namespace {

using namespace std::chrono_literals;
using cli::Outcome;
using cli_test::loopback;
using cli_test::Script;
using test_support::LoopbackPeer;

struct Scan {
    std::vector<cli::HostResult> results;
    cli::ScanCounters counters;
};

Scan scan(const std::map<std::uint32_t, Script>& scripts, const LoopbackPeer& peers,
          cli::ScanOptions options) {
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    for (const auto& [address, script] : scripts) {
        EXPECT_EQ(targets.add(cli::addressText(address)), QString());
    }
    options.port = peers.port();
    cli::ScanEngine engine(targets, options);
    EXPECT_EQ(engine.open(), QString());
    Scan result;
    result.counters =
        engine.run([&result](const cli::HostResult& host) { result.results.push_back(host); });
    return result;
}

Outcome expected(Script script) {
    switch (script) {
        case Script::Answer:
        case Script::Duplicate:
        case Script::SecondOnly:
            return Outcome::Answered;
        case Script::Silent:
        case Script::ForeignId:
        case Script::WrongPort:
        case Script::Late:
            return Outcome::NoReply;
        case Script::Refuse:
            return Outcome::Refused;
        case Script::Malformed:
            return Outcome::Malformed;
    }
    return Outcome::NoReply;
}

// Every target once, in target order, with the outcome its script calls for; answered
// hosts carry their own name table.
void expectOutcomes(const Scan& s, const std::map<std::uint32_t, Script>& scripts) {
    ASSERT_EQ(s.results.size(), scripts.size());
    EXPECT_EQ(s.counters.done, scripts.size());
    auto script = scripts.begin();
    for (const cli::HostResult& host : s.results) {
        EXPECT_EQ(host.address, script->first);
        EXPECT_EQ(cli::outcomeKey(host.outcome), cli::outcomeKey(expected(script->second)))
            << cli::addressText(host.address).toStdString();
        if (host.outcome == Outcome::Answered) {
            EXPECT_EQ(nbns_test::computerNameOf(host.reply),
                      QStringLiteral("H%1").arg(host.address & 0xFF));
        }
        ++script;
    }
}

TEST(ScanEngine, EachScriptGivesItsOutcome) {
    const std::map<std::uint32_t, Script> scripts = {
        {loopback(11), Script::Answer},     {loopback(12), Script::Silent},
        {loopback(13), Script::Refuse},     {loopback(14), Script::ForeignId},
        {loopback(15), Script::WrongPort},  {loopback(16), Script::Duplicate},
        {loopback(17), Script::SecondOnly}, {loopback(18), Script::Malformed}};
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const Scan s = scan(scripts, peers, {.timeoutMs = 200, .retries = 1});
    expectOutcomes(s, scripts);
    EXPECT_EQ(s.counters.answered, 3u);
    EXPECT_EQ(s.results[2].detail, QStringLiteral("ICMP port unreachable"));
    EXPECT_EQ(s.results[7].detail, QStringLiteral("negative response"));
    EXPECT_EQ(s.results[7].reply.header->rcode, 3);
    // Two tries for the wrong port. The answers with a foreign id never reach the scan: the
    // socket's filter drops them in the kernel, as it drops a flood of forged answers.
    EXPECT_EQ(s.counters.foreign, 2u);
    EXPECT_EQ(s.counters.duplicates, 1u);
    EXPECT_EQ(s.results[0].requests, 1);
    EXPECT_EQ(s.results[1].requests, 2) << "one retry";
    EXPECT_EQ(s.results[2].requests, 1) << "a refusal ends the host";
    EXPECT_EQ(s.results[6].requests, 2);
}

TEST(ScanEngine, RetriesKeepTheTransactionIdAndTheRequestBytes) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(21), Script::SecondOnly},
                                                     {loopback(22), Script::SecondOnly},
                                                     {loopback(23), Script::SecondOnly}};
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const Scan s = scan(scripts, peers, {.timeoutMs = 150, .retries = 1});
    expectOutcomes(s, scripts);
    std::set<std::uint16_t> ids;
    for (const cli::HostResult& host : s.results) {
        const auto requests = peers.requestsTo(host.address);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].bytes, requests[1].bytes);
        const auto standard = nbns::NodeStatusRequest(0);
        EXPECT_TRUE(std::equal(standard.begin() + 2, standard.end(), requests[0].bytes.begin() + 2,
                               requests[0].bytes.end()));
        EXPECT_EQ((requests[0].bytes[0] << 8) | requests[0].bytes[1], host.transactionId);
        ids.insert(host.transactionId);
    }
    // Three random 16-bit ids: all alike only by a fault, or once in 4 billion runs.
    EXPECT_GT(ids.size(), 1u);
}

TEST(ScanEngine, AnswerToAnEarlierRequestCountsAfterTheResend) {
    // The resend goes at 200 ms, the first request's answer comes at 250 ms, inside the
    // host's 400 ms.
    const std::map<std::uint32_t, Script> scripts = {{loopback(31), Script::Late}};
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts, 250ms));
    const Scan s = scan(scripts, peers, {.timeoutMs = 400, .retries = 1});
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0].outcome, Outcome::Answered);
    EXPECT_EQ(s.results[0].requests, 2);
}

TEST(ScanEngine, AnswerAfterTheLastTimeoutIsLate) {
    // Paced sends keep the scan going past the late host's end, so its answer is seen.
    const std::map<std::uint32_t, Script> scripts = {{loopback(41), Script::Late},
                                                     {loopback(42), Script::Silent},
                                                     {loopback(43), Script::Silent},
                                                     {loopback(44), Script::Silent},
                                                     {loopback(45), Script::Silent}};
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts, 150ms));
    const Scan s = scan(scripts, peers, {.timeoutMs = 100, .retries = 0, .rate = 20});
    expectOutcomes(s, scripts);
    EXPECT_EQ(s.counters.late, 1u);
}

TEST(ScanEngine, RateSpacesTheRequests) {
    std::map<std::uint32_t, Script> scripts;
    for (std::uint32_t i = 51; i <= 60; ++i) {
        scripts[loopback(i)] = Script::Answer;
    }
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const Scan s = scan(scripts, peers, {.timeoutMs = 500, .retries = 0, .rate = 100});
    expectOutcomes(s, scripts);
    const auto first = peers.requestsTo(loopback(51)).at(0).at;
    const auto last = peers.requestsTo(loopback(60)).at(0).at;
    // Nine intervals of 10 ms; a little less for the clock's and the poll's rounding.
    EXPECT_GE(last - first, 80ms);
}

TEST(ScanEngine, SourcePortIsUsedAndABusyOneIsReported) {
    const std::map<std::uint32_t, Script> scripts = {{loopback(61), Script::Answer}};
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&local), &length), 0);
    const std::uint16_t busy = ntohs(local.sin_port);

    cli::TargetList targets;
    ASSERT_EQ(targets.add(QStringLiteral("127.0.0.61")), QString());
    cli::ScanEngine blocked(targets, {.port = peers.port(), .sourcePort = busy});
    EXPECT_TRUE(blocked.open().startsWith(QStringLiteral("bind to the source port")));
    ::close(holder);

    cli::ScanEngine engine(targets, {.port = peers.port(), .sourcePort = busy});
    ASSERT_EQ(engine.open(), QString());
    const cli::ScanCounters counters = engine.run([](const cli::HostResult&) {});
    EXPECT_EQ(counters.answered, 1u);
    EXPECT_EQ(peers.requestsTo(loopback(61)).at(0).fromPort, busy);
}

TEST(ScanEngine, TwoHundredMixedTargetsEachGetOneOutcome) {
    constexpr Script kCycle[] = {Script::Answer,    Script::Silent,    Script::Refuse,
                                 Script::Answer,    Script::ForeignId, Script::Duplicate,
                                 Script::Malformed, Script::Answer};
    std::map<std::uint32_t, Script> scripts;
    for (std::uint32_t i = 0; i < 200; ++i) {
        scripts[loopback(1 + i)] = kCycle[i % std::size(kCycle)];
    }
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    const Scan s = scan(scripts, peers, {.timeoutMs = 300, .retries = 1});
    expectOutcomes(s, scripts);
    EXPECT_EQ(s.counters.answered, 100u);
    EXPECT_EQ(s.counters.duplicates, 25u);
}

TEST(ScanEngine, SmallWindowStillReachesEveryTarget) {
    std::map<std::uint32_t, Script> scripts;
    for (std::uint32_t i = 0; i < 40; ++i) {
        scripts[loopback(0x0200 + i)] = i % 4 == 1 ? Script::Silent : Script::Answer;
    }
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    // Each answering host has 400 ms and four requests: a responder thread starved of the
    // processor for a while (ctest -j) still answers in time. The ten silent hosts hold the
    // window for 400 ms each.
    const Scan s = scan(scripts, peers, {.timeoutMs = 400, .retries = 3, .window = 4});
    expectOutcomes(s, scripts);
}

TEST(ScanEngine, AnswersReadLongAfterTheyCameCountByTheirArrival) {
    // Writing each result takes 2 ms here, so the later answers wait in the socket for up
    // to 0.8 s, well past the deadline: they still count, and their reply time is the
    // network's, not the writer's.
    std::map<std::uint32_t, Script> scripts;
    for (std::uint32_t i = 0; i < 400; ++i) {
        scripts[loopback(0x0300 + i)] = i % 10 == 3 ? Script::Refuse : Script::Answer;
    }
    const LoopbackPeer peers(cli_test::hostBehaviours(scripts));
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    for (const auto& [address, script] : scripts) {
        ASSERT_EQ(targets.add(cli::addressText(address)), QString());
    }
    cli::ScanEngine engine(targets, {.port = peers.port(), .timeoutMs = 300, .retries = 0});
    ASSERT_EQ(engine.open(), QString());
    Scan s;
    s.counters = engine.run([&s](const cli::HostResult& host) {
        s.results.push_back(host);
        std::this_thread::sleep_for(2ms);
    });
    expectOutcomes(s, scripts);
    for (const cli::HostResult& host : s.results) {
        EXPECT_LT(host.replyMs, 300) << cli::addressText(host.address).toStdString();
    }
}

}  // namespace
