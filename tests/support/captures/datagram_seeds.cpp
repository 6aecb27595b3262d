// Writes structure-aware seeds for the fuzz targets of the datagram decoders: answers
// built field by field around nmbd's captured answer, each a shape the decoders tell
// apart, so that fuzzing starts from whole datagrams and mutates their fields.
// Usage: datagram_seeds node_status|name_query FOLDER

#include <QString>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nbns/requests.h"
#include "support/captures/captures.h"

namespace {

using nbns_test::Bytes;
using Seeds = std::vector<std::pair<std::string, Bytes>>;

constexpr std::uint16_t kUnique = 0x0400;  // B node, active
constexpr std::uint16_t kGroup = 0x8400;

Bytes bytesOf(const QByteArray& text) {
    return Bytes(text.begin(), text.end());
}

// A Windows host's table: computer, workgroup, browser and messenger names, a user,
// IIS's names, with an adapter address.
std::vector<Bytes> windowsTable() {
    using nbns_test::entry;
    return {entry("HOST02", 0x00, kUnique),    entry("LABGROUP", 0x00, kGroup),
            entry("HOST02", 0x20, kUnique),    entry("HOST02", 0x03, kUnique),
            entry("OPERATOR", 0x03, kUnique),  entry("LABGROUP", 0x1E, kGroup),
            entry("LABGROUP", 0x1D, kUnique),  entry("\x01\x02__MSBROWSE__\x02", 0x01, kGroup),
            entry("IS~HOST02", 0x00, kUnique), entry("INet~Services", 0x1C, kGroup),
            entry("ALIAS02", 0x00, 0x0600),    entry("HOST02", 0x00, 0x0C00),
            entry("HOST02", 0x00, 0x1400)};
}

Seeds nodeStatusSeeds() {
    using namespace nbns_test;
    const Bytes nmbd = capture("response-nmbd-to-ours");
    const Bytes mac{0x00, 0x15, 0x5D, 0x01, 0x02, 0x03};
    const std::vector<Bytes> table = windowsTable();
    std::vector<Bytes> full;
    for (int i = 0; i < 255; ++i) {
        full.push_back(
            entry("HOST" + std::to_string(i), static_cast<std::uint8_t>(i),
                  static_cast<std::uint16_t>((i % 2 == 0 ? kUnique : kGroup) | ((i % 4) << 13))));
    }
    const std::vector<Bytes> blank{entry({}, 0x00, kUnique), entry({}, 0x00, kGroup),
                                   entry({}, 0x20, kUnique)};
    std::vector<Bytes> cp932Rows;
    for (const QString& name :
         {QStringLiteral("ホスト"), QStringLiteral("ｱｲｳ"), QStringLiteral("作業グループ")}) {
        const Bytes text = bytesOf(cp932(name));
        cp932Rows.push_back(
            entry({reinterpret_cast<const char*>(text.data()), text.size()}, 0x00, kUnique));
    }
    const Bytes pointerAnswer = answer({}, table, statistics(mac));
    // The same answer with RR_NAME replaced by a label string pointer.
    Bytes pointer(pointerAnswer.begin(), pointerAnswer.begin() + 12);
    pointer.push_back(0xC0);
    pointer.push_back(0x0C);
    pointer.insert(pointer.end(), pointerAnswer.begin() + 12 + 34, pointerAnswer.end());
    // The same answer with RR_NAME carrying a scope.
    Bytes scoped(pointerAnswer.begin(), pointerAnswer.begin() + 12 + 33);
    for (const std::string_view label : {"lab", "example"}) {
        scoped.push_back(static_cast<std::uint8_t>(label.size()));
        scoped.insert(scoped.end(), label.begin(), label.end());
    }
    scoped.insert(scoped.end(), pointerAnswer.begin() + 12 + 33, pointerAnswer.end());
    return {
        {"nmbd_cut_in_statistics", cut(nmbd, nmbd.size() - 20)},
        {"windows_table_with_mac", answer({}, table, statistics(mac))},
        {"full_table", answer({}, full, statistics(mac))},
        {"cp932_names", answer({}, cp932Rows, statistics())},
        {"blank_names", answer({}, blank, statistics())},
        {"mac_only", answer({}, table, mac)},
        {"no_statistics", answer({}, table, {})},
        {"over_claimed_count", answer({}, 40, table, statistics(mac))},
        {"label_pointer", pointer},
        {"scoped_name", scoped},
        {"negative", answer({.word = 0x8403}, {}, {})},
        {"no_answer", answer({.anCount = 0}, {}, {})},
        {"nb_type", answer({.type = 0x0020}, table, statistics())},
        {"rdlength_past_end", answer({.rdLength = 0x0400}, table, statistics(mac))},
        {"query_not_response", answer({.word = 0x0010}, table, statistics())},
    };
}

Seeds nameQuerySeeds() {
    using namespace nbns_test;
    const auto name = padded(ascii("HOST01"));
    const auto request = nbns::NameQueryRequest(0x3039, name, 0x00);
    const Bytes asked(request.begin(), request.end());
    Bytes negative = nameQueryAnswer(asked, {});
    negative[3] = 0x03;  // RCODE 3, name error
    Bytes nullRecord = negative;
    nullRecord[12 + 34 + 1] = 0x0A;  // RR_TYPE NULL
    Bytes scoped(asked.begin(), asked.begin() + 12 + 33);
    for (const std::string_view label : {"lab", "example"}) {
        scoped.push_back(static_cast<std::uint8_t>(label.size()));
        scoped.insert(scoped.end(), label.begin(), label.end());
    }
    scoped.insert(scoped.end(), asked.begin() + 12 + 33, asked.end());
    Bytes group = nameQueryAnswer(asked, {0xC612000B});
    group[group.size() - 6] = 0xE0;  // NB_FLAGS: group, H node
    return {
        {"one_address", nameQueryAnswer(asked, {0xC612000B})},
        {"three_addresses", nameQueryAnswer(asked, {0xC612000B, 0xC612010B, 0x0A000001})},
        {"group_h_node", group},
        {"scoped", nameQueryAnswer(scoped, {0xC612000B})},
        {"name_error", negative},
        {"null_record", nullRecord},
        {"header_only_negative", cut(negative, 12)},
        {"the_request_itself", asked},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s node_status|name_query FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::string_view kind = argv[1];
        const Seeds seeds = kind == "node_status"  ? nodeStatusSeeds()
                            : kind == "name_query" ? nameQuerySeeds()
                                                   : Seeds{};
        if (seeds.empty()) {
            std::fprintf(stderr, "no seeds of kind %s\n", argv[1]);
            return 2;
        }
        const std::filesystem::path folder = argv[2];
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : seeds) {
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
