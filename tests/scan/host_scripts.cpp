#include "host_scripts.h"

#include <string>

namespace cli_test {

namespace {

std::vector<test_support::Reply> scriptedReplies(Script script, std::uint32_t address,
                                                 const test_support::Request& request, int number,
                                                 std::chrono::milliseconds lateBy) {
    if (request.bytes.size() < 2) {
        return {};
    }
    const auto id = static_cast<std::uint16_t>((request.bytes[0] << 8) | request.bytes[1]);
    const Bytes answer = hostAnswer(static_cast<std::uint8_t>(address & 0xFF), id);
    switch (script) {
        case Script::Answer:
            return {{answer}};
        case Script::Silent:
        case Script::Refuse:
            return {};
        case Script::ForeignId:
            return {{hostAnswer(static_cast<std::uint8_t>(address & 0xFF),
                                static_cast<std::uint16_t>(id + 1))}};
        case Script::WrongPort:
            return {{answer, std::chrono::milliseconds(0), true}};
        case Script::Duplicate:
            return {{answer}, {answer}};
        case Script::Late:
            return number == 1 ? std::vector<test_support::Reply>{{answer, lateBy}}
                               : std::vector<test_support::Reply>{};
        case Script::SecondOnly:
            return number == 2 ? std::vector<test_support::Reply>{{answer}}
                               : std::vector<test_support::Reply>{};
        case Script::Malformed:
            return {{nbns_test::answer({.transactionId = id, .word = 0x8403}, {}, {})}};
    }
    return {};
}

}  // namespace

Bytes hostAnswer(std::uint8_t lastOctet, std::uint16_t transactionId) {
    return nbns_test::answer({.transactionId = transactionId},
                             {nbns_test::entry("H" + std::to_string(lastOctet), 0x00, 0x0400),
                              nbns_test::entry("LAB", 0x00, 0x8400)},
                             nbns_test::statistics());
}

std::map<std::uint32_t, test_support::Behaviour> hostBehaviours(
    const std::map<std::uint32_t, Script>& scripts, std::chrono::milliseconds lateBy) {
    std::map<std::uint32_t, test_support::Behaviour> behaviours;
    for (const auto& [host, hostScript] : scripts) {
        if (hostScript == Script::Refuse) {
            behaviours.emplace(host, test_support::Behaviour());
            continue;
        }
        // Named copies: clang 14 does not let a lambda capture a structured binding.
        const std::uint32_t address = host;
        const Script script = hostScript;
        behaviours.emplace(
            address, [script, address, lateBy](const test_support::Request& request, int number) {
                return scriptedReplies(script, address, request, number, lateBy);
            });
    }
    return behaviours;
}

}  // namespace cli_test
