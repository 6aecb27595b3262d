#include "inventory/host_files.h"

#include <gtest/gtest.h>

#include "support/nbns_datagram.h"
#include "support/qstring_printer.h"

namespace {

using cli::HostEntry;

constexpr std::uint32_t kAddress = 0xC000020A;  // 192.0.2.10

struct LinesCase {
    const char* label;
    HostEntry host;
    QStringList hosts;    // HostsLines
    QStringList lmhosts;  // LmhostsLines
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.label;
}

// A name whose text is its bytes, as an ASCII name's is; other characters as UTF-8 bytes.
cli::HostName name(const QString& text) {
    return {text.toUtf8(), text};
}

HostEntry entry(const QString& computer, const QStringList& aliases = {},
                const QString& domain = {}) {
    HostEntry host{kAddress, name(computer), {}, name(domain)};
    for (const QString& alias : aliases) {
        host.aliases.push_back(name(alias));
    }
    return host;
}

// A name as the wire gave it: bytes that the other outputs show as `text`.
HostEntry withBytes(const QByteArray& computer, const QString& text,
                    std::vector<cli::HostName> aliases = {}) {
    return {kAddress, {computer, text}, std::move(aliases), {}};
}

class HostFileLines : public testing::TestWithParam<LinesCase> {};

TEST_P(HostFileLines, Hosts) {
    EXPECT_EQ(cli::HostsLines(GetParam().host), GetParam().hosts);
}

TEST_P(HostFileLines, Lmhosts) {
    EXPECT_EQ(cli::LmhostsLines(GetParam().host), GetParam().lmhosts);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostFileLines,
    testing::Values(
        LinesCase{"plain",
                  entry(QStringLiteral("WINPC")),
                  {QStringLiteral("192.0.2.10\tWINPC")},
                  {QStringLiteral("192.0.2.10\tWINPC\t#PRE")}},
        LinesCase{"domain_controller",
                  entry(QStringLiteral("CORPDC"), {}, QStringLiteral("CORP")),
                  {QStringLiteral("192.0.2.10\tCORPDC")},
                  {QStringLiteral("192.0.2.10\tCORPDC\t#PRE\t#DOM:CORP")}},
        LinesCase{
            "aliases_and_one_repeating_the_name",
            entry(QStringLiteral("FILES"),
                  {QStringLiteral("PRINT"), QStringLiteral("files"), QStringLiteral("SCAN")}),
            {QStringLiteral("192.0.2.10\tFILES\tPRINT\tSCAN")},
            {QStringLiteral("192.0.2.10\tFILES\t#PRE"), QStringLiteral("192.0.2.10\tPRINT\t#PRE"),
             QStringLiteral("192.0.2.10\tSCAN\t#PRE")}},
        LinesCase{"underscore_fits_lmhosts_only",
                  entry(QStringLiteral("PC_01")),
                  {QStringLiteral("# 192.0.2.10 \"PC_01\" left out: holds \"_\", not allowed in a "
                                  "host name")},
                  {QStringLiteral("192.0.2.10\tPC_01\t#PRE")}},
        LinesCase{"space",
                  entry(QStringLiteral("MY PC")),
                  {QStringLiteral("# 192.0.2.10 \"MY PC\" left out: holds a space")},
                  {QStringLiteral("# 192.0.2.10 \"MY PC\" left out: holds a space")}},
        LinesCase{
            "outside_ascii",
            entry(QStringLiteral("ÄÖPC")),
            {QStringLiteral("# 192.0.2.10 \"ÄÖPC\" left out: holds a character outside ASCII")},
            {QStringLiteral("# 192.0.2.10 \"ÄÖPC\" left out: holds a character outside ASCII")}},
        LinesCase{"replacement_character_of_undecodable_byte",
                  entry(QStringLiteral("PC\uFFFD")),
                  {QStringLiteral("# 192.0.2.10 \"PC\uFFFD\" left out: holds a character outside "
                                  "ASCII")},
                  {QStringLiteral("# 192.0.2.10 \"PC\uFFFD\" left out: holds a character outside "
                                  "ASCII")}},
        LinesCase{"hash_sign",
                  entry(QStringLiteral("LAB#2")),
                  {QStringLiteral("# 192.0.2.10 \"LAB#2\" left out: holds \"#\", not allowed in a "
                                  "host name")},
                  {QStringLiteral("# 192.0.2.10 \"LAB#2\" left out: holds \"#\", not allowed "
                                  "unquoted")}},
        LinesCase{"quote_and_backslash",
                  entry(QStringLiteral("A\"B"), {QStringLiteral("C\\D")}),
                  {QStringLiteral("# 192.0.2.10 \"A\"B\" left out: holds \"\"\", not allowed in a "
                                  "host name"),
                   QStringLiteral("# 192.0.2.10 \"C\\D\" left out: holds \"\\\", not allowed in a "
                                  "host name")},
                  {QStringLiteral("# 192.0.2.10 \"A\"B\" left out: holds \"\"\", not allowed "
                                  "unquoted"),
                   QStringLiteral("# 192.0.2.10 \"C\\D\" left out: holds \"\\\", not allowed "
                                  "unquoted")}},
        LinesCase{"leading_hyphen",
                  entry(QStringLiteral("-PC")),
                  {QStringLiteral("# 192.0.2.10 \"-PC\" left out: not a valid host name")},
                  {QStringLiteral("192.0.2.10\t-PC\t#PRE")}},
        LinesCase{"trailing_hyphen",
                  entry(QStringLiteral("PC-")),
                  {QStringLiteral("# 192.0.2.10 \"PC-\" left out: not a valid host name")},
                  {QStringLiteral("192.0.2.10\tPC-\t#PRE")}},
        LinesCase{"leading_digit",
                  entry(QStringLiteral("7ZIP-01")),
                  {QStringLiteral("192.0.2.10\t7ZIP-01")},
                  {QStringLiteral("192.0.2.10\t7ZIP-01\t#PRE")}},
        LinesCase{"all_digits",
                  entry(QStringLiteral("1234")),
                  {QStringLiteral("# 192.0.2.10 \"1234\" left out: all digits, would read as an "
                                  "address")},
                  {QStringLiteral("192.0.2.10\t1234\t#PRE")}},
        LinesCase{"dotted_labels",
                  entry(QStringLiteral("WEB.LAB")),
                  {QStringLiteral("192.0.2.10\tWEB.LAB")},
                  {QStringLiteral("192.0.2.10\tWEB.LAB\t#PRE")}},
        LinesCase{"empty_label",
                  entry(QStringLiteral("WEB..LAB")),
                  {QStringLiteral("# 192.0.2.10 \"WEB..LAB\" left out: not a valid host name")},
                  {QStringLiteral("192.0.2.10\tWEB..LAB\t#PRE")}},
        LinesCase{
            "good_name_bad_alias",
            entry(QStringLiteral("SRV"), {QStringLiteral("SRV$"), QStringLiteral("WWW")}),
            {QStringLiteral("# 192.0.2.10 \"SRV$\" left out: holds \"$\", not allowed in a "
                            "host name"),
             QStringLiteral("192.0.2.10\tSRV\tWWW")},
            {QStringLiteral("192.0.2.10\tSRV\t#PRE"), QStringLiteral("192.0.2.10\tSRV$\t#PRE"),
             QStringLiteral("192.0.2.10\tWWW\t#PRE")}},
        LinesCase{"domain_with_space",
                  entry(QStringLiteral("DC1"), {}, QStringLiteral("MY CORP")),
                  {QStringLiteral("192.0.2.10\tDC1")},
                  {QStringLiteral("# 192.0.2.10 domain \"MY CORP\" left out: holds a space"),
                   QStringLiteral("192.0.2.10\tDC1\t#PRE")}},
        // Judged by their bytes: a control byte, which the other outputs show as ".",
        // makes no valid name of either file, and is no dot between labels.
        LinesCase{"control_byte_is_no_dot",
                  withBytes("EVIL\nHOST", QStringLiteral("EVIL.HOST")),
                  {QStringLiteral("# 192.0.2.10 \"EVIL.HOST\" left out: holds a control byte")},
                  {QStringLiteral("# 192.0.2.10 \"EVIL.HOST\" left out: holds a control byte")}},
        LinesCase{"control_byte_alias",
                  withBytes("PC1", QStringLiteral("PC1"),
                            {{QByteArray("AL\rIAS"), QStringLiteral("AL.IAS")},
                             {QByteArray("\x1b[31m"), QStringLiteral(".[31m")},
                             {QByteArray("AL.IAS"), QStringLiteral("AL.IAS")}}),
                  {QStringLiteral("# 192.0.2.10 \"AL.IAS\" left out: holds a control byte"),
                   QStringLiteral("# 192.0.2.10 \".[31m\" left out: holds a control byte"),
                   QStringLiteral("192.0.2.10\tPC1\tAL.IAS")},
                  {QStringLiteral("192.0.2.10\tPC1\t#PRE"),
                   QStringLiteral("# 192.0.2.10 \"AL.IAS\" left out: holds a control byte"),
                   QStringLiteral("# 192.0.2.10 \".[31m\" left out: holds a control byte"),
                   QStringLiteral("192.0.2.10\tAL.IAS\t#PRE")}},
        LinesCase{"no_computer_name",
                  entry(QString(), {QStringLiteral("ALIAS")}),
                  {QStringLiteral("# 192.0.2.10 left out: no computer name in the answer")},
                  {QStringLiteral("# 192.0.2.10 left out: no computer name in the answer")}}),
    [](const auto& row) { return std::string(row.param.label); });

nbns::NodeStatusReply decoded(const std::vector<nbns_test::Bytes>& entries) {
    return nbns::DecodeNodeStatus(nbns_test::answer({}, entries, nbns_test::statistics()));
}

// The names' texts as the window shows them: every byte below 0x20 as ".".
QString dotted(std::span<const std::uint8_t, 15> bytes) {
    QString text;
    for (const std::uint8_t byte : bytes) {
        text += byte < 0x20 ? QLatin1Char('.') : QLatin1Char(static_cast<char>(byte));
    }
    return text;
}

// A domain controller's answer as Windows gives it: the domain's <1C> group beside its
// <00> group and the <1B> of the primary controller.
TEST(HostEntry, DomainFromDomainControllersGroup) {
    const auto reply =
        decoded({nbns_test::entry("CORPDC", 0x00, 0x6400), nbns_test::entry("CORP", 0x00, 0xE400),
                 nbns_test::entry("CORP", 0x1C, 0xE400), nbns_test::entry("CORP", 0x1B, 0x6400),
                 nbns_test::entry("CORPDC", 0x20, 0x6400)});
    const HostEntry host = cli::HostEntryOf(kAddress, reply, dotted);
    EXPECT_EQ(host.address, kAddress);
    EXPECT_EQ(host.computerName.bytes, QByteArray("CORPDC"));
    EXPECT_EQ(host.domain.bytes, QByteArray("CORP"));
    EXPECT_TRUE(host.aliases.empty());
    EXPECT_EQ(cli::LmhostsLines(host),
              QStringList{QStringLiteral("192.0.2.10\tCORPDC\t#PRE\t#DOM:CORP")});
}

TEST(HostEntry, NoDomainWithoutGroupOfSuffix1C) {
    const struct {
        const char* label;
        std::vector<nbns_test::Bytes> entries;
    } table[] = {
        {"workstation",
         {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("LABGROUP", 0x00, 0x8400)}},
        {"unique_1C",
         {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("ODD", 0x1C, 0x0400)}},
        {"domain_group_without_1C",
         {nbns_test::entry("HOST01", 0x00, 0x0400), nbns_test::entry("CORP", 0x1E, 0x8400)}},
    };
    for (const auto& row : table) {
        const HostEntry host = cli::HostEntryOf(kAddress, decoded(row.entries), dotted);
        EXPECT_EQ(host.computerName.bytes, QByteArray("HOST01")) << row.label;
        EXPECT_EQ(host.domain.bytes, QByteArray()) << row.label;
    }
}

// From the answer's bytes to the lines: the name bytes EVIL\nHOST are no host name, though
// every other output shows them as EVIL.HOST; the aliases keep their own bytes.
TEST(HostEntry, NamesKeepTheirBytesFromTheAnswer) {
    const auto reply = decoded({nbns_test::entry("EVIL\nHOST", 0x00, 0x0400),
                                nbns_test::entry("EVIL.HOST", 0x00, 0x0400),
                                nbns_test::entry("WEB\x01", 0x00, 0x0400)});
    const HostEntry host = cli::HostEntryOf(kAddress, reply, dotted);
    EXPECT_EQ(host.computerName.bytes, QByteArray("EVIL\nHOST"));
    EXPECT_EQ(host.computerName.text, QStringLiteral("EVIL.HOST"));
    ASSERT_EQ(host.aliases.size(), 2u);
    EXPECT_EQ(
        cli::HostsLines(host),
        (QStringList{QStringLiteral("# 192.0.2.10 \"EVIL.HOST\" left out: holds a control byte"),
                     QStringLiteral("# 192.0.2.10 \"WEB.\" left out: holds a control byte"),
                     QStringLiteral("192.0.2.10\tEVIL.HOST")}));
}

}  // namespace
