// The scan engine against a scripted network on a clock of its own: the schedule of
// requests, the deadline, back-off when the socket has no room, failed sends, a send that
// fails with an earlier datagram's ICMP error, ICMP errors before and after the deadline,
// the window and the scan's time limit, each at exact times; answers after the deadline,
// and the adaptive deadline over slow links.

#include <gtest/gtest.h>
#include <netinet/ip_icmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>

#include "host_scripts.h"
#include "scan/adaptive_deadline.h"
#include "scan/retry_schedule.h"
#include "scan/scan_engine.h"
#include "scan/stop_signals.h"
#include "scripted_network.h"
#include "support/reply_names.h"

namespace {

using namespace std::chrono_literals;
using cli::Outcome;
using cli_test::ScriptedNetwork;
using Duration = ScriptedNetwork::Duration;

// Documentation addresses: nothing is sent anywhere, the network is scripted.
constexpr std::uint32_t host(std::uint32_t lastOctet) {
    return 0xC0000200u | lastOctet;  // 192.0.2.x
}

struct Scan {
    std::vector<cli::HostResult> results;
    cli::ScanCounters counters;
};

Scan scan(ScriptedNetwork& net, const std::vector<std::uint32_t>& addresses,
          cli::ScanOptions options) {
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    for (const std::uint32_t address : addresses) {
        EXPECT_EQ(targets.add(cli::addressText(address)), QString());
    }
    cli::ScanEngine engine(targets, options, net, net);
    EXPECT_EQ(engine.open(), QString());
    Scan s;
    s.counters = engine.run([&s](const cli::HostResult& h) { s.results.push_back(h); });
    EXPECT_EQ(s.results.size(), addresses.size());
    return s;
}

std::string key(Outcome outcome) {
    return cli::outcomeKey(outcome).toStdString();
}

std::vector<long> microseconds(const std::vector<Duration>& times) {
    std::vector<long> out;
    for (const Duration t : times) {
        out.push_back(static_cast<long>(std::chrono::round<std::chrono::microseconds>(t).count()));
    }
    return out;
}

QString strerrorText(int code) {
    return QStringLiteral("send: ") + QString::fromLocal8Bit(std::strerror(code));
}

struct ScheduleCase {
    const char* name;
    int timeoutMs;
    int retries;
    std::vector<long> requestsAtUs;
};

TEST(RetrySchedule, ResendsAreSpreadEvenlyInsideTheDeadline) {
    const ScheduleCase cases[] = {
        {"no resend", 200, 0, {0}},
        {"one resend halfway", 1000, 1, {0, 500000}},
        {"two resends in thirds", 300, 2, {0, 100000, 200000}},
        {"the default", 1000, 5, {0, 166667, 333333, 500000, 666667, 833333}},
        {"ten resends in 1 ms", 1, 10, {0, 91, 182, 273, 364, 455, 545, 636, 727, 818, 909}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cli::RetrySchedule schedule(std::chrono::milliseconds(c.timeoutMs), c.retries);
        ASSERT_EQ(schedule.requests(), static_cast<int>(c.requestsAtUs.size()));
        std::vector<Duration> at;
        for (int k = 0; k < schedule.requests(); ++k) {
            at.push_back(schedule.requestAt(k));
        }
        EXPECT_EQ(microseconds(at), c.requestsAtUs);
        EXPECT_EQ(schedule.deadline(), std::chrono::milliseconds(c.timeoutMs));
    }
}

TEST(ScanEngineScripted, SilentHostIsAskedOnScheduleAndEndsAtItsDeadline) {
    const ScheduleCase cases[] = {
        {"no resend", 200, 0, {0}},
        {"one resend", 1000, 1, {0, 500000}},
        {"the default", 1000, 5, {0, 166667, 333333, 500000, 666667, 833333}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        const Scan s = scan(net, {host(1)}, {.timeoutMs = c.timeoutMs, .retries = c.retries});
        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_EQ(key(s.results[0].outcome), "no_reply");
        EXPECT_EQ(s.results[0].requests, static_cast<int>(c.requestsAtUs.size()));
        EXPECT_EQ(microseconds(net.sendTimes(host(1))), c.requestsAtUs);
        // Woken for each request and the deadline (and the progress ticks), never spinning.
        EXPECT_LT(net.waits(), 20u);
        // Given up at the deadline, not a full timeout after the last request, and handed on
        // after a grace as long again (nothing answered) for a late answer.
        const auto handedOn = std::chrono::milliseconds(c.timeoutMs) * 2;
        EXPECT_GE(net.elapsed(), handedOn);
        EXPECT_LT(net.elapsed(), handedOn + 1ms);
        // Every request alike, with the host's one transaction id.
        for (const ScriptedNetwork::Sent& sent : net.sent()) {
            EXPECT_EQ(sent.bytes, net.sent().front().bytes);
            EXPECT_EQ((sent.bytes[0] << 8) | sent.bytes[1], s.results[0].transactionId);
        }
    }
}

TEST(ScanEngineScripted, AnAnswerToAnyRequestEndsTheHost) {
    struct Case {
        const char* name;
        std::vector<int> answered;  // which requests (1 the first) the host answers
        Duration delay;
        const char* outcome;
        int requests;
    };
    const Case cases[] = {
        {"the first", {1}, 2ms, "answered", 1},
        {"the third, the first two lost", {3}, 2ms, "answered", 3},
        {"the last", {6}, 2ms, "answered", 6},
        {"the first, late, after a resend", {1}, 300ms, "answered", 2},
        {"none", {}, 2ms, "no_reply", 6},
        {"the last, after the deadline", {6}, 200ms, "no_reply", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        net.answer(host(7), c.answered, c.delay);
        const Scan s = scan(net, {host(7)}, {.timeoutMs = 1000, .retries = 5});
        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_EQ(key(s.results[0].outcome), c.outcome);
        EXPECT_EQ(s.results[0].requests, c.requests);
        EXPECT_EQ(net.sendTimes(host(7)).size(), static_cast<std::size_t>(c.requests));
        if (s.results[0].outcome == Outcome::Answered) {
            EXPECT_EQ(nbns_test::computerNameOf(s.results[0].reply), QStringLiteral("H7"));
        }
    }
}

TEST(ScanEngineScripted, AnswerAfterTheDeadlineIsReportedNeverTaken) {
    // Deadline 1000 ms. A host without reply is handed on after a grace: 250 ms once some
    // host has answered in time (here host 2, in 1 ms), else as long as the deadline.
    struct Case {
        const char* name;
        bool secondAnswers;
        std::vector<int> answered;  // which requests host 1 answers
        Duration delay;
        std::size_t window;
        std::optional<double> lateReplyMs;  // what host 1's result says
        std::uint64_t lateDatagrams;
        std::uint64_t lateHosts;
        Duration ends;
    };
    const Case cases[] = {
        {"inside the grace", true, {1}, 1200ms, 4096, 1200.0, 1, 1, 1250ms},
        {"after the grace: the scan has ended",
         true,
         {1},
         1300ms,
         4096,
         std::nullopt,
         0,
         0,
         1250ms},
        {"nothing answered in time: a grace as long as the deadline",
         false,
         {1},
         1900ms,
         4096,
         1900.0,
         1,
         1,
         2000ms},
        {"twice, the host counted once", false, {1, 2}, 1050ms, 4096, 1050.0, 2, 1, 2000ms},
        // Host 2 needs the only slot: host 1 is handed on at its deadline, the grace never
        // holding up the scan, and its late answer is only counted.
        {"after the host gave up its grace for the window",
         false,
         {1},
         1050ms,
         1,
         std::nullopt,
         1,
         1,
         3000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        net.answer(host(1), c.answered, c.delay);
        if (c.secondAnswers) {
            net.answer(host(2), {1}, 1ms);
        }
        const Scan s =
            scan(net, {host(1), host(2)}, {.timeoutMs = 1000, .retries = 1, .window = c.window});
        EXPECT_EQ(key(s.results[0].outcome), "no_reply");
        EXPECT_EQ(s.results[0].lateReplyMs, c.lateReplyMs);
        EXPECT_EQ(s.counters.late, c.lateDatagrams);
        EXPECT_EQ(s.counters.lateHosts, c.lateHosts);
        EXPECT_EQ(s.counters.latestLateMs, c.lateHosts > 0 ? 1e3 * c.delay / 1s : 0);
        EXPECT_EQ(net.elapsed(), c.ends);
    }
}

TEST(AdaptiveDeadline, SmoothedRoundTripAndFourDeviationsBetweenFloorAndCap) {
    struct Case {
        const char* name;
        std::vector<Duration> samples;
        Duration atLeast;
        Duration atMost;
    };
    std::vector<Duration> steady(40, 1200ms);
    std::vector<Duration> alternating;
    for (int i = 0; i < 20; ++i) {
        alternating.insert(alternating.end(), {1000ms, 1400ms});
    }
    const Case cases[] = {
        {"nothing seen yet", {}, 3s, 3s},
        {"a local network: the floor", {300us, 250us, 400us}, 900ms, 900ms},
        {"one round trip of a second: the first deviation is half of it", {1s}, 3s, 3s},
        {"one of four seconds: the cap", {4s}, 10s, 10s},
        {"a steady 1200 ms: the deviation dies away", steady, 1200ms, 1201ms},
        {"1000 and 1400 ms by turns: room above the slower", alternating, 1800ms, 2100ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cli::AdaptiveDeadline deadline(900ms);
        for (const Duration sample : c.samples) {
            deadline.sample(sample);
        }
        EXPECT_EQ(deadline.measured(), !c.samples.empty());
        EXPECT_GE(deadline.deadline(), c.atLeast);
        EXPECT_LE(deadline.deadline(), c.atMost);
    }
}

// Hosts 1 to `answering` answer every request `delay` after it reaches them; the next
// `silent` ones never do.
std::vector<std::uint32_t> slowLab(ScriptedNetwork& net, std::uint32_t answering,
                                   std::uint32_t silent, Duration delay = {}) {
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t i = 1; i <= answering + silent; ++i) {
        addresses.push_back(host(i));
        if (i <= answering) {
            net.answer(host(i), {1, 2, 3, 4, 5, 6}, delay);
        }
    }
    return addresses;
}

const cli::ScanOptions kAuto{.rate = 4000, .adaptiveTimeout = true};
const cli::ScanOptions kFixed{.rate = 4000};

TEST(SlowLinkScripted, BurstWaitingInOrderOnALongLinkIsFoundWithAutoAndLateWithTheDefault) {
    // 600 ms +- 20 % each way on a link that keeps order: the requests of the burst, and
    // the answers, each wait for the slowest before them.
    const ScriptedNetwork::Link link{600ms, 120ms, true};
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ScriptedNetwork fixedNet;
        fixedNet.setLink(link, seed);
        const Scan fixed = scan(fixedNet, slowLab(fixedNet, 20, 10), kFixed);
        EXPECT_EQ(fixed.counters.answered, 0u);
        // Nothing answered in time: each host listens as long again, and every answer comes
        // in that grace, 900 to 1800 ms after the first request.
        EXPECT_EQ(fixed.counters.lateHosts, 20u);
        for (const cli::HostResult& h : fixed.results) {
            EXPECT_EQ(h.lateReplyMs.has_value(), h.address <= host(20));
            if (h.lateReplyMs) {
                EXPECT_GT(*h.lateReplyMs, 900);
                EXPECT_LE(*h.lateReplyMs, 1800);
            }
        }

        ScriptedNetwork autoNet;
        autoNet.setLink(link, seed);
        const Scan adaptive = scan(autoNet, slowLab(autoNet, 20, 10), kAuto);
        EXPECT_EQ(adaptive.counters.answered, 20u);
        EXPECT_EQ(adaptive.counters.lateHosts, 0u);
        double longest = 0;
        for (const cli::HostResult& h : adaptive.results) {
            if (h.outcome == Outcome::Answered) {
                // From the first request: a round trip of the link, which from the last
                // request (a resend) would read far shorter.
                EXPECT_GE(h.rttMs, 960);
                EXPECT_LE(h.replyMs, h.rttMs);
                longest = std::max(longest, h.rttMs);
            }
        }
        EXPECT_GT(adaptive.counters.timeoutMs, longest) << "the deadline settled above them";
        EXPECT_LT(autoNet.elapsed(), 4s);
    }
}

TEST(SlowLinkScripted, JitterThatReordersIsCoveredByTheDeviation) {
    // 700 ms +- 300 ms each way, in any order: round trips of 0.8 to 2 s.
    for (const unsigned seed : {4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        ScriptedNetwork net;
        net.setLink({700ms, 300ms, false}, seed);
        const Scan s = scan(net, slowLab(net, 30, 5), kAuto);
        EXPECT_EQ(s.counters.answered, 30u);
        EXPECT_EQ(s.counters.lateHosts, 0u);
    }
}

TEST(SlowLinkScripted, OneHostMuchSlowerThanTheRestIsReportedLateNotWaitedFor) {
    // 29 hosts answer in 2 ms, host 30 in a second, 10 stay silent: the deadline keeps to
    // the floor the others set, the slow host's answer comes in its grace.
    ScriptedNetwork net;
    std::vector<std::uint32_t> addresses = slowLab(net, 29, 0, 2ms);
    addresses.push_back(host(30));
    net.answer(host(30), {1}, 1000ms);
    for (std::uint32_t i = 31; i <= 40; ++i) {
        addresses.push_back(host(i));
    }
    const Scan s = scan(net, addresses, kAuto);
    EXPECT_EQ(s.counters.answered, 29u);
    EXPECT_EQ(key(s.results[29].outcome), "no_reply");
    EXPECT_EQ(s.results[29].lateReplyMs, std::optional<double>(1000.0));
    EXPECT_EQ(s.counters.lateHosts, 1u);
    // The silent hosts are handed on after the floor and its grace, 1125 ms from their first
    // request (the last went 9.75 ms into the scan).
    EXPECT_LT(net.elapsed(), 1140ms);
}

TEST(SlowLinkScripted, OnALocalNetworkAutoAsksAndEndsAsTheDefaultDoes) {
    // Answers 0.3 ms after the request, a quarter of the hosts silent: the same requests at
    // the same times, the same end.
    std::vector<std::vector<Duration>> times;
    std::vector<Duration> ends;
    for (const cli::ScanOptions& options : {kFixed, kAuto}) {
        ScriptedNetwork net;
        const Scan s = scan(net, slowLab(net, 150, 50, 300us), options);
        EXPECT_EQ(s.counters.answered, 150u);
        std::vector<Duration> at;
        for (const ScriptedNetwork::Sent& sent : net.sent()) {
            at.push_back(sent.at);
        }
        times.push_back(at);
        ends.push_back(net.elapsed());
    }
    EXPECT_EQ(microseconds(times[1]), microseconds(times[0]));
    EXPECT_EQ(ends[1], ends[0]);
}

TEST(SlowLinkScripted, NothingAnsweringWaitsTheUnmeasuredDeadline) {
    ScriptedNetwork net;
    const Scan s = scan(net, {host(1), host(2)}, kAuto);
    EXPECT_EQ(s.counters.answered, 0u);
    EXPECT_EQ(microseconds(net.sendTimes(host(1))),
              (std::vector<long>{0, 500000, 1000000, 1500000, 2000000, 2500000}));
    EXPECT_EQ(net.elapsed(), 250us + 3s + 2500ms) << "the second host's deadline and grace";
    EXPECT_EQ(s.counters.timeoutMs, 3000);
}

TEST(ScanEngineScripted, AnswersWaitingWhileResultsAreWrittenCountByTheirArrival) {
    // Every host answers (or refuses) 5 ms after its request, long before its 300 ms
    // deadline, but writing each result takes 1 ms: most answers wait in the socket while
    // earlier hosts are written. They must count, with the time they took to arrive.
    struct Case {
        const char* name;
        std::uint32_t hosts;
        bool refuse;
        Duration perResult;
    };
    const Case cases[] = {
        {"answers, more than one read takes", 1000, false, 1ms},
        {"refusals, more than one read takes", 1000, true, 1ms},
        {"answers, a writer slower than the deadline", 40, false, 400ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        if (c.refuse) {
            net.onSent = [](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
                n.reportAt(sent.at + 5ms,
                           {sent.address, 137, ICMP_DEST_UNREACH, ICMP_PORT_UNREACH});
            };
        }
        cli::TargetList targets([](const QString&) { return std::nullopt; });
        ASSERT_EQ(targets.add(QStringLiteral("10.0.0.0-10.0.%1.%2")
                                  .arg((c.hosts - 1) / 256)
                                  .arg((c.hosts - 1) % 256)),
                  QString());
        if (!c.refuse) {
            for (const std::uint32_t address : targets.addresses()) {
                net.answer(address, {1}, 5ms);
            }
        }
        cli::ScanEngine engine(targets, {.timeoutMs = 300, .retries = 0}, net, net);
        ASSERT_EQ(engine.open(), QString());
        std::map<std::string, int> outcomes;
        std::vector<double> replyMs;
        const cli::ScanCounters counters = engine.run([&](const cli::HostResult& h) {
            ++outcomes[key(h.outcome)];
            replyMs.push_back(h.replyMs);
            net.pass(c.perResult);
        });
        const std::string expected = c.refuse ? "refused" : "answered";
        EXPECT_EQ(outcomes, (std::map<std::string, int>{{expected, static_cast<int>(c.hosts)}}));
        EXPECT_EQ(counters.late + counters.lateErrors, 0u);
        EXPECT_EQ(std::ranges::count(replyMs, 5.0), static_cast<std::ptrdiff_t>(c.hosts));
    }
}

TEST(ScanEngineScripted, IcmpErrorsDecideOnlyBeforeTheDeadline) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t code;
        bool fromThisHost;
        std::uint16_t port;
        Duration at;
        const char* outcome;
        const char* detail;
    };
    const Case cases[] = {
        {"port unreachable", ICMP_DEST_UNREACH, ICMP_PORT_UNREACH, false, 137, 5ms, "refused",
         "ICMP port unreachable"},
        {"host unreachable from a router", ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, false, 137, 5ms,
         "unreachable", "ICMP host unreachable"},
        {"network unreachable", ICMP_DEST_UNREACH, ICMP_NET_UNREACH, false, 137, 5ms, "unreachable",
         "ICMP network unreachable"},
        {"administratively prohibited", ICMP_DEST_UNREACH, 13, false, 137, 5ms, "unreachable",
         "ICMP type 3 code 13"},
        {"time exceeded", ICMP_TIME_EXCEEDED, 0, false, 137, 5ms, "unreachable",
         "ICMP type 11 code 0"},
        {"this machine's failed ARP", ICMP_DEST_UNREACH, ICMP_HOST_UNREACH, true, 137, 5ms,
         "no_reply", ""},
        {"port unreachable after the deadline", ICMP_DEST_UNREACH, ICMP_PORT_UNREACH, false, 137,
         1100ms, "no_reply", ""},
        {"about another port", ICMP_DEST_UNREACH, ICMP_PORT_UNREACH, false, 1137, 5ms, "no_reply",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        net.reportAt(c.at, {host(1), c.port, c.type, c.code, c.fromThisHost});
        // A second host a second later keeps the scan open past the first one's deadline.
        const Scan s = scan(net, {host(1), host(2)}, {.timeoutMs = 1000, .retries = 0, .rate = 1});
        EXPECT_EQ(key(s.results[0].outcome), c.outcome);
        EXPECT_EQ(s.results[0].detail, QString::fromLatin1(c.detail));
        EXPECT_EQ(s.counters.lateErrors, c.at > 1s ? 1u : 0u);
        EXPECT_EQ(s.counters.unresolved, c.fromThisHost ? 1u : 0u);
        if (c.at < 1s && s.results[0].outcome != Outcome::NoReply) {
            EXPECT_DOUBLE_EQ(s.results[0].replyMs, 5.0);
        }
    }
}

TEST(ScanEngineScripted, NoRoomInTheSocketHoldsSendsBackBriefly) {
    for (const int error : {EAGAIN, ENOBUFS}) {
        SCOPED_TRACE(std::strerror(error));
        ScriptedNetwork net;
        // The first three calls find no room.
        net.sendFault = [error](std::size_t call, const cli::OutgoingDatagram&) {
            return call < 3 ? error : 0;
        };
        for (std::uint32_t i = 1; i <= 3; ++i) {
            net.answer(host(i), {1}, 1ms);
        }
        const Scan s = scan(net, {host(1), host(2), host(3)}, {.timeoutMs = 1000});
        for (const cli::HostResult& h : s.results) {
            EXPECT_EQ(key(h.outcome), "answered");
            EXPECT_EQ(h.requests, 1);
        }
        // One pause of about a millisecond after each refusal: no spinning, no long wait.
        const auto first = net.sendTimes(host(1)).at(0);
        EXPECT_GE(first, 3ms);
        EXPECT_LT(first, 10ms);
        EXPECT_EQ(net.sendCalls(), 6u);
        EXPECT_LT(net.waits(), 20u);
    }
}

TEST(ScanEngineScripted, DeadlineCountsFromTheFirstRequestThatWent) {
    // No room for 50 ms: the silent host's second must still come 500 ms after its first.
    ScriptedNetwork net;
    net.sendFault = [&net](std::size_t, const cli::OutgoingDatagram&) {
        return net.elapsed() < 50ms ? EAGAIN : 0;
    };
    const Scan s = scan(net, {host(1)}, {.timeoutMs = 1000, .retries = 1});
    EXPECT_EQ(key(s.results[0].outcome), "no_reply");
    const auto times = net.sendTimes(host(1));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0], 50ms);
    EXPECT_EQ(times[1] - times[0], 500ms);
    EXPECT_EQ(net.elapsed() - times[0], 2000ms) << "the deadline and its grace";
}

TEST(ScanEngineScripted, ResendFindingNoRoomGoesLaterInsideTheDeadline) {
    // The host answers only its second request, which first finds no room for 30 ms.
    ScriptedNetwork net;
    net.sendFault = [&net](std::size_t call, const cli::OutgoingDatagram&) {
        return call >= 1 && net.elapsed() < 530ms ? EAGAIN : 0;
    };
    net.answer(host(1), {2}, 1ms);
    const Scan s = scan(net, {host(1)}, {.timeoutMs = 1000, .retries = 1});
    EXPECT_EQ(key(s.results[0].outcome), "answered");
    EXPECT_EQ(s.results[0].requests, 2);
    const auto times = net.sendTimes(host(1));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1], 530ms);
    EXPECT_LT(times[1], 540ms);
}

TEST(ScanEngineScripted, FailedSendMakesOnlyItsHostUnreachable) {
    for (const int error : {ENETUNREACH, EHOSTUNREACH, EACCES, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        ScriptedNetwork net;
        net.sendFault = [error](std::size_t, const cli::OutgoingDatagram& d) {
            return d.address == host(2) ? error : 0;
        };
        net.answer(host(1), {1}, 1ms);
        net.answer(host(3), {1}, 1ms);
        const Scan s = scan(net, {host(1), host(2), host(3)}, {.timeoutMs = 1000});
        EXPECT_EQ(key(s.results[0].outcome), "answered");
        EXPECT_EQ(key(s.results[1].outcome), "unreachable");
        EXPECT_EQ(s.results[1].detail, strerrorText(error));
        EXPECT_EQ(s.results[1].requests, 1);
        EXPECT_EQ(key(s.results[2].outcome), "answered");
        // Decided at once: the scan does not wait for the failed host.
        EXPECT_LT(net.elapsed(), 10ms);
    }
}

TEST(ScanEngineScripted, SendFailingWithAnEarlierIcmpErrorIsTriedAgain) {
    // Host 1's port unreachable arrives just as host 2's request goes at 10 ms (rate
    // 100/s), which fails with it, as Linux reports a pending ICMP error on the next send.
    ScriptedNetwork net;
    net.sendFault = [&net](std::size_t call, const cli::OutgoingDatagram&) {
        if (call != 1) {
            return 0;
        }
        net.reportAt(net.elapsed(), {host(1), 137, ICMP_DEST_UNREACH, ICMP_PORT_UNREACH});
        return ECONNREFUSED;
    };
    net.answer(host(2), {1}, 1ms);
    const Scan s = scan(net, {host(1), host(2)}, {.timeoutMs = 1000, .retries = 0, .rate = 100});
    EXPECT_EQ(key(s.results[0].outcome), "refused");
    EXPECT_EQ(key(s.results[1].outcome), "answered");
    EXPECT_EQ(s.results[1].requests, 1);
    EXPECT_EQ(net.sendCalls(), 3u);
}

TEST(ScanEngineScripted, RefusedBlockSendsWithoutPausing) {
    // As on Linux, each refused request's ICMP error arrives at once and fails the next send
    // once: every datagram after the first of a batch fails one time. That is no reason to
    // pause: 400 hosts go in a few wake-ups, not one millisecond's pause each.
    ScriptedNetwork net;
    net.queuedErrorFailsNextSend = true;
    net.onSent = [](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
        n.reportAt(sent.at, {sent.address, 137, ICMP_DEST_UNREACH, ICMP_PORT_UNREACH});
    };
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < 400; ++i) {
        addresses.push_back(0xC6336400u + i);  // 198.51.100.0 onwards, scripted
    }
    const Scan s = scan(net, addresses, {.timeoutMs = 1000, .retries = 0});
    for (const cli::HostResult& h : s.results) {
        EXPECT_EQ(key(h.outcome), "refused");
        EXPECT_EQ(h.requests, 1);
    }
    EXPECT_LT(net.elapsed(), 5ms);
}

TEST(ScanEngineScripted, IcmpErrorCountsOnlyForTheTargetItQuotes) {
    // After each request an ICMP error arrives at once and fails the next send of the batch
    // with an errno that no refusal gives (EPROTO, EMSGSIZE, ENOPROTOOPT). It quotes the
    // scanner's port and an address: one never scanned changes no host, one scanned
    // (host 3) decides that host alone.
    struct Kind {
        const char* name;
        std::uint8_t type;
        std::uint8_t code;
        const char* detail;
    };
    const Kind kinds[] = {
        {"parameter problem", ICMP_PARAMETERPROB, 0, "ICMP type 12 code 0"},
        {"fragmentation needed", ICMP_DEST_UNREACH, ICMP_FRAG_NEEDED, "ICMP type 3 code 4"},
        {"protocol unreachable", ICMP_DEST_UNREACH, ICMP_PROT_UNREACH, "ICMP type 3 code 2"},
    };
    constexpr std::uint32_t neverScanned = 0xC6336407u;  // 198.51.100.7
    for (const Kind& kind : kinds) {
        for (const std::uint32_t quoted : {neverScanned, host(3)}) {
            SCOPED_TRACE(std::string(kind.name) + " quoting " +
                         cli::addressText(quoted).toStdString());
            ScriptedNetwork net;
            net.queuedErrorFailsNextSend = true;
            net.onSent = [&kind, quoted](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
                n.reportAt(sent.at, {quoted, 137, kind.type, kind.code});
            };
            std::vector<std::uint32_t> addresses;
            for (std::uint32_t i = 1; i <= 20; ++i) {
                addresses.push_back(host(i));
                net.answer(host(i), {1}, 1ms);
            }
            const Scan s = scan(net, addresses, {.timeoutMs = 1000, .retries = 0});
            for (const cli::HostResult& h : s.results) {
                if (h.address == quoted) {
                    EXPECT_EQ(key(h.outcome), "unreachable");
                    EXPECT_EQ(h.detail, QLatin1StringView(kind.detail));
                } else {
                    EXPECT_EQ(key(h.outcome), "answered") << h.detail.toStdString();
                    EXPECT_EQ(h.requests, 1);
                }
            }
        }
    }
}

TEST(ScanEngineScripted, StopSignalEndsSendingOnceTheHostsAskedHaveTheirOutcome) {
    // Ten hosts 10 ms apart; SIGTERM comes as host 4's request goes. Hosts 1 to 4 keep
    // their deadlines: host 2, silent, has no resend and ends at its deadline (110 ms),
    // the others answer. Nothing more is sent, and hosts 5 to 10 are not handed on.
    const cli::StopOnSignals stopOnSignals;
    ScriptedNetwork net;
    net.onSent = [](ScriptedNetwork&, const ScriptedNetwork::Sent& sent) {
        if (sent.address == host(4)) {
            std::raise(SIGTERM);
        }
    };
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    for (std::uint32_t i = 1; i <= 10; ++i) {
        ASSERT_EQ(targets.add(cli::addressText(host(i))), QString());
        if (i != 2) {
            net.answer(host(i), {1}, 30ms);
        }
    }
    cli::ScanEngine engine(targets, {.timeoutMs = 100, .retries = 1, .rate = 100}, net, net);
    ASSERT_EQ(engine.open(), QString());
    std::vector<cli::HostResult> results;
    const cli::ScanCounters counters =
        engine.run([&results](const cli::HostResult& h) { results.push_back(h); });
    EXPECT_EQ(cli::stopSignal(), SIGTERM);
    ASSERT_EQ(results.size(), 4u);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(results[i - 1].address, host(i));
        EXPECT_EQ(key(results[i - 1].outcome), i == 2 ? "no_reply" : "answered");
        EXPECT_EQ(results[i - 1].requests, 1);
    }
    EXPECT_EQ(net.sent().size(), 4u);
    EXPECT_EQ(counters.done, 4u);
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(net.elapsed()), 110ms);
}

TEST(ScanEngineScripted, SendFailingWithoutAQueuedErrorIsTheHostsOwnWhenItFailsAgain) {
    // With nothing queued the send is tried once more at once: a fault of its own fails
    // it again, while an error left pending after its queue entry was read fails only one.
    struct Case {
        const char* name;
        std::size_t failingCalls;
        const char* outcome;
    };
    for (const Case& c : {Case{"its own fault", 1000, "unreachable"},
                          Case{"a pending error already read off", 1, "answered"}}) {
        SCOPED_TRACE(c.name);
        ScriptedNetwork net;
        net.sendFault = [&c](std::size_t call, const cli::OutgoingDatagram&) {
            return call < c.failingCalls ? EHOSTUNREACH : 0;
        };
        net.answer(host(1), {1}, 1ms);
        const Scan s = scan(net, {host(1)}, {.timeoutMs = 1000});
        EXPECT_EQ(key(s.results[0].outcome), c.outcome);
        if (s.results[0].outcome == Outcome::Unreachable) {
            EXPECT_EQ(s.results[0].detail, strerrorText(EHOSTUNREACH));
        }
        EXPECT_EQ(s.results[0].requests, 1);
        EXPECT_EQ(net.sendCalls(), 2u);
    }
}

TEST(ScanEngineScripted, SendKeptFailingByNewIcmpErrorsWaitsInsteadOfFailingTheHost) {
    // Every try of the first send finds another host's fresh error queued; after a few
    // tries the engine pauses and sends later rather than blame the host.
    ScriptedNetwork net;
    net.sendFault = [&net](std::size_t call, const cli::OutgoingDatagram&) {
        if (call < 4) {
            net.reportAt(net.elapsed(), {host(99), 137, ICMP_DEST_UNREACH, ICMP_PORT_UNREACH});
            return ECONNREFUSED;
        }
        return 0;
    };
    net.answer(host(1), {1}, 1ms);
    const Scan s = scan(net, {host(1)}, {.timeoutMs = 1000});
    EXPECT_EQ(key(s.results[0].outcome), "answered");
    EXPECT_EQ(s.results[0].requests, 1);
    EXPECT_GE(net.sendTimes(host(1)).at(0), 1ms);
}

TEST(ScanEngineScripted, WindowLetsTheNextHostStartWhenTheFirstIsDelivered) {
    ScriptedNetwork net;
    const Scan s = scan(net, {host(1), host(2), host(3), host(4), host(5)},
                        {.timeoutMs = 100, .retries = 0, .window = 2});
    for (const cli::HostResult& h : s.results) {
        EXPECT_EQ(key(h.outcome), "no_reply");
    }
    const std::vector<long> firstAtUs = {0, 0, 100000, 100000, 200000};
    std::vector<Duration> firsts;
    for (std::uint32_t i = 1; i <= 5; ++i) {
        firsts.push_back(net.sendTimes(host(i)).at(0));
    }
    EXPECT_EQ(microseconds(firsts), firstAtUs);
}

TEST(ScanEngineScripted, ResultsComeInTargetOrder) {
    ScriptedNetwork net;
    net.answer(host(1), {1}, 80ms);
    net.answer(host(2), {1}, 1ms);
    net.answer(host(3), {1}, 40ms);
    std::vector<std::uint32_t> order;
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    for (std::uint32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(targets.add(cli::addressText(host(i))), QString());
    }
    cli::ScanEngine engine(targets, {.timeoutMs = 1000, .retries = 0}, net, net);
    ASSERT_EQ(engine.open(), QString());
    std::vector<Duration> deliveredAt;
    engine.run([&](const cli::HostResult& h) {
        order.push_back(h.address);
        deliveredAt.push_back(net.elapsed());
    });
    EXPECT_EQ(order, (std::vector<std::uint32_t>{host(1), host(2), host(3)}));
    // Hosts 2 and 3 wait for host 1, then come at once.
    EXPECT_EQ(microseconds(deliveredAt), (std::vector<long>{80000, 80000, 80000}));
}

// In random order the requests go in the walk's order and each host's result comes as it
// is done: a silent host holds back nobody.
TEST(ScanEngineScripted, RandomOrderResultsComeAsHostsAreDone) {
    ScriptedNetwork net;
    cli::TargetList targets([](const QString&) { return std::nullopt; });
    ASSERT_EQ(targets.add(QStringLiteral("192.0.2.1-40")), QString());
    for (std::uint32_t i = 2; i <= 40; ++i) {
        net.answer(host(i), {1}, std::chrono::milliseconds(i));
    }
    const cli::ScanOptions options{.timeoutMs = 500,
                                   .retries = 0,
                                   .selection = {.order = cli::TargetOrder::Random, .seed = 5}};
    std::vector<std::uint32_t> walked;
    cli::TargetWalk walk(targets, options.selection);
    for (std::uint32_t address = 0; walk.next(&address);) {
        walked.push_back(address);
    }
    cli::ScanEngine engine(targets, options, net, net);
    ASSERT_EQ(engine.open(), QString());
    std::vector<std::uint32_t> order;
    std::vector<Duration> deliveredAt;
    engine.run([&](const cli::HostResult& h) {
        order.push_back(h.address);
        deliveredAt.push_back(net.elapsed());
    });
    std::vector<std::uint32_t> sent;
    for (const ScriptedNetwork::Sent& datagram : net.sent()) {
        sent.push_back(datagram.address);
    }
    EXPECT_EQ(sent, walked);
    ASSERT_EQ(order.size(), 40u);
    // Host i answers after i ms: the answers come in address order, the silent host last.
    std::vector<std::uint32_t> byAnswer;
    for (std::uint32_t i = 2; i <= 40; ++i) {
        byAnswer.push_back(host(i));
    }
    byAnswer.push_back(host(1));
    EXPECT_EQ(order, byAnswer);
    // The first answer as it comes; the silent host once its deadline and the grace for a
    // late answer (a quarter of the deadline, some host having answered in time) are over.
    EXPECT_EQ(microseconds({deliveredAt.front(), deliveredAt.back()}),
              (std::vector<long>{2000, 625000}));
}

TEST(ScanEngineScripted, TimeLimitGivesUpEveryHostWhenNothingCanBeSent) {
    ScriptedNetwork net;
    net.sendFault = [](std::size_t, const cli::OutgoingDatagram&) { return EAGAIN; };
    const Scan s = scan(net, {host(1), host(2), host(3)}, {.timeoutMs = 1000});
    for (const cli::HostResult& h : s.results) {
        EXPECT_EQ(key(h.outcome), "no_reply");
        EXPECT_EQ(h.detail, QStringLiteral("scan time limit reached"));
        EXPECT_EQ(h.requests, 0);
    }
    EXPECT_EQ(s.counters.done, 3u);
    // One deadline and five seconds' grace, tried about once a millisecond.
    EXPECT_GT(net.elapsed(), 6s);
    EXPECT_LT(net.elapsed(), 6100ms);
    EXPECT_LT(net.sendCalls(), 7000u);
}

TEST(ScanEngineScripted, RateSpacesEveryRequestEvenly) {
    ScriptedNetwork net;
    const Scan s = scan(net, {host(1), host(2), host(3), host(4)},
                        {.timeoutMs = 1000, .retries = 1, .rate = 50});
    std::vector<Duration> all;
    for (const ScriptedNetwork::Sent& sent : net.sent()) {
        all.push_back(sent.at);
    }
    // Four first requests 20 ms apart; each resend 500 ms after its host's first.
    EXPECT_EQ(microseconds(all),
              (std::vector<long>{0, 20000, 40000, 60000, 500000, 520000, 540000, 560000}));
    EXPECT_EQ(s.counters.sent, 8u);
}

}  // namespace

namespace {

// Answers from an address that is no target, with the transaction id of a request sent to
// a target: a well-formed answer is that target's, from another of its addresses; what is
// not a well-formed answer stays foreign and the target keeps waiting.
struct OtherAddressCase {
    const char* label;
    std::function<cli_test::Bytes(std::uint16_t id)> reply;
    bool taken;
};

class AnswerFromAnotherAddress : public ::testing::TestWithParam<OtherAddressCase> {};

TEST_P(AnswerFromAnotherAddress, TakenOnlyWhenWellFormed) {
    const OtherAddressCase& c = GetParam();
    ScriptedNetwork net;
    net.onSent = [&c](ScriptedNetwork& n, const ScriptedNetwork::Sent& sent) {
        if (sent.address == host(7)) {
            const auto id = static_cast<std::uint16_t>((sent.bytes[0] << 8) | sent.bytes[1]);
            n.datagramAt(sent.at + 1ms, host(99), 137, c.reply(id));
        }
    };
    const Scan s =
        scan(net, {host(7), host(8)}, {.timeoutMs = 100, .retries = 0, .acceptOtherAddress = true});
    EXPECT_EQ(key(s.results[0].outcome), c.taken ? "answered" : "no_reply");
    EXPECT_EQ(s.results[0].answeredFrom, c.taken ? host(99) : 0u);
    EXPECT_EQ(s.counters.foreign, c.taken ? 0u : 1u);
    EXPECT_EQ(key(s.results[1].outcome), "no_reply");
    EXPECT_EQ(s.results[1].answeredFrom, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerFromAnotherAddress,
    ::testing::Values(OtherAddressCase{"WellFormedAnswer",
                                       [](std::uint16_t id) { return cli_test::hostAnswer(7, id); },
                                       true},
                      OtherAddressCase{"NegativeResponse",
                                       [](std::uint16_t id) {
                                           return nbns_test::answer(
                                               {.transactionId = id, .word = 0x8403}, {}, {});
                                       },
                                       false},
                      OtherAddressCase{"RequestNotResponse",
                                       [](std::uint16_t id) {
                                           cli_test::Bytes bytes = cli_test::hostAnswer(7, id);
                                           bytes[2] = 0x00;
                                           return bytes;
                                       },
                                       false},
                      OtherAddressCase{"ShortHeader",
                                       [](std::uint16_t id) {
                                           cli_test::Bytes bytes = cli_test::hostAnswer(7, id);
                                           bytes.resize(8);
                                           return bytes;
                                       },
                                       false},
                      OtherAddressCase{"OtherTransactionId",
                                       [](std::uint16_t id) {
                                           return cli_test::hostAnswer(
                                               7, static_cast<std::uint16_t>(id + 1));
                                       },
                                       false}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
