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
    cli::NamesGiven given;
    EXPECT_EQ(cli::HostsLines(GetParam().host, given), GetParam().hosts);
}

TEST_P(HostFileLines, Lmhosts) {
    cli::NamesGiven given;
    EXPECT_EQ(cli::LmhostsLines(GetParam().host, given), GetParam().lmhosts);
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
                  {QStringLiteral("# 192.0.2.10 \"-PC\" left out: starts or ends with \"-\", not a "
                                  "valid host name")},
                  {QStringLiteral("# 192.0.2.10 \"-PC\" left out: starts with \"-\"")}},
        LinesCase{"trailing_hyphen",
                  entry(QStringLiteral("PC-")),
                  {QStringLiteral("# 192.0.2.10 \"PC-\" left out: starts or ends with \"-\", not a "
                                  "valid host name")},
                  {QStringLiteral("192.0.2.10\tPC-\t#PRE")}},
        LinesCase{"leading_digit",
                  entry(QStringLiteral("7ZIP-01")),
                  {QStringLiteral("192.0.2.10\t7ZIP-01")},
                  {QStringLiteral("192.0.2.10\t7ZIP-01\t#PRE")}},
        LinesCase{"all_digits",
                  entry(QStringLiteral("1234")),
                  {QStringLiteral("# 192.0.2.10 \"1234\" left out: all digits, would read as an "
                                  "address")},
                  {QStringLiteral("# 192.0.2.10 \"1234\" left out: all digits, would read as an "
                                  "address")}},
        // A dot would make the name claim a domain name.
        LinesCase{
            "dotted_name",
            entry(QStringLiteral("MAIL.CORP")),
            {QStringLiteral("# 192.0.2.10 \"MAIL.CORP\" left out: holds \".\", not allowed in "
                            "a host name")},
            {QStringLiteral("# 192.0.2.10 \"MAIL.CORP\" left out: holds \".\", read as a DNS "
                            "name or an address")}},
        LinesCase{"empty_label",
                  entry(QStringLiteral("a..b")),
                  {QStringLiteral("# 192.0.2.10 \"a..b\" left out: holds \".\", not allowed in a "
                                  "host name")},
                  {QStringLiteral("# 192.0.2.10 \"a..b\" left out: holds \".\", read as a DNS name "
                                  "or an address")}},
        LinesCase{"ipv4_address",
                  entry(QStringLiteral("10.1.2.3")),
                  {QStringLiteral("# 192.0.2.10 \"10.1.2.3\" left out: holds \".\", not allowed in "
                                  "a host name")},
                  {QStringLiteral("# 192.0.2.10 \"10.1.2.3\" left out: holds \".\", read as a DNS "
                                  "name or an address")}},
        LinesCase{
            "ipv6_address",
            entry(QStringLiteral("fe80::1")),
            {QStringLiteral("# 192.0.2.10 \"fe80::1\" left out: holds \":\", not allowed in a "
                            "host name")},
            {QStringLiteral("# 192.0.2.10 \"fe80::1\" left out: holds \":\", not allowed in a "
                            "NetBIOS name")}},
        LinesCase{"netbios_punctuation",
                  entry(QStringLiteral("A!B$C%D&E'F(G)")),
                  {QStringLiteral("# 192.0.2.10 \"A!B$C%D&E'F(G)\" left out: holds \"!\", not "
                                  "allowed in a host name")},
                  {QStringLiteral("192.0.2.10\tA!B$C%D&E'F(G)\t#PRE")}},
        LinesCase{"delete_byte",
                  withBytes("PC\x7f", QStringLiteral("PC\\x7f")),
                  {QStringLiteral("# 192.0.2.10 \"PC\\x7f\" left out: holds a control byte")},
                  {QStringLiteral("# 192.0.2.10 \"PC\\x7f\" left out: holds a control byte")}},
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
        LinesCase{
            "control_byte_is_no_dot",
            withBytes("EVIL\nHOST", QStringLiteral("EVIL\\x0aHOST")),
            {QStringLiteral("# 192.0.2.10 \"EVIL\\x0aHOST\" left out: holds a control byte")},
            {QStringLiteral("# 192.0.2.10 \"EVIL\\x0aHOST\" left out: holds a control byte")}},
        LinesCase{"control_byte_alias",
                  withBytes("PC1", QStringLiteral("PC1"),
                            {{QByteArray("AL\rIAS"), QStringLiteral("AL\\x0dIAS")},
                             {QByteArray("\x1b[31m"), QStringLiteral("\\x1b[31m")},
                             {QByteArray("ALIAS"), QStringLiteral("ALIAS")}}),
                  {QStringLiteral("# 192.0.2.10 \"AL\\x0dIAS\" left out: holds a control byte"),
                   QStringLiteral("# 192.0.2.10 \"\\x1b[31m\" left out: holds a control byte"),
                   QStringLiteral("192.0.2.10\tPC1\tALIAS")},
                  {QStringLiteral("192.0.2.10\tPC1\t#PRE"),
                   QStringLiteral("# 192.0.2.10 \"AL\\x0dIAS\" left out: holds a control byte"),
                   QStringLiteral("# 192.0.2.10 \"\\x1b[31m\" left out: holds a control byte"),
                   QStringLiteral("192.0.2.10\tALIAS\t#PRE")}},
        LinesCase{"no_computer_name",
                  entry(QString(), {QStringLiteral("ALIAS")}),
                  {QStringLiteral("# 192.0.2.10 left out: no computer name in the answer")},
                  {QStringLiteral("# 192.0.2.10 left out: no computer name in the answer")}}),
    [](const auto& row) { return std::string(row.param.label); });

nbns::NodeStatusReply decoded(const std::vector<nbns_test::Bytes>& entries) {
    return nbns::DecodeNodeStatus(nbns_test::answer({}, entries, nbns_test::statistics()));
}

// A name as a comment shows it: its trimmed bytes, each outside printable ASCII as \xNN.
QString escaped(const nbns::NameEntry& name) {
    QString text;
    for (const std::uint8_t byte : name.trimmed()) {
        text += byte >= 0x20 && byte < 0x7F
                    ? QString(QLatin1Char(static_cast<char>(byte)))
                    : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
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
    const HostEntry host = cli::HostEntryOf(kAddress, reply, escaped);
    EXPECT_EQ(host.address, kAddress);
    EXPECT_EQ(host.computerName.bytes, QByteArray("CORPDC"));
    EXPECT_EQ(host.domain.bytes, QByteArray("CORP"));
    EXPECT_TRUE(host.aliases.empty());
    cli::NamesGiven given;
    EXPECT_EQ(cli::LmhostsLines(host, given),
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
        const HostEntry host = cli::HostEntryOf(kAddress, decoded(row.entries), escaped);
        EXPECT_EQ(host.computerName.bytes, QByteArray("HOST01")) << row.label;
        EXPECT_EQ(host.domain.bytes, QByteArray()) << row.label;
    }
}

// From the answer's bytes to the lines: the name bytes EVIL\nHOST are no host name, and a
// name padded with NUL bytes is the name without them, as nmblookup and nbtscan show it.
TEST(HostEntry, NamesKeepTheirBytesFromTheAnswer) {
    const auto reply = decoded(
        {nbns_test::entry("EVIL\nHOST", 0x00, 0x0400),
         nbns_test::entry(std::string_view("PC1\0\0\0\0\0\0\0\0\0\0\0\0", 15), 0x00, 0x0400),
         nbns_test::entry(std::string_view("A\0B", 3), 0x00, 0x0400),
         nbns_test::entry("WEB\x01", 0x00, 0x0400)});
    const HostEntry host = cli::HostEntryOf(kAddress, reply, escaped);
    EXPECT_EQ(host.computerName.bytes, QByteArray("EVIL\nHOST"));
    EXPECT_EQ(host.computerName.text, QStringLiteral("EVIL\\x0aHOST"));
    ASSERT_EQ(host.aliases.size(), 3u);
    EXPECT_EQ(host.aliases[0].bytes, QByteArray("PC1"));
    cli::NamesGiven given;
    EXPECT_EQ(cli::HostsLines(host, given),
              (QStringList{
                  QStringLiteral("# 192.0.2.10 \"EVIL\\x0aHOST\" left out: holds a control byte"),
                  QStringLiteral("# 192.0.2.10 \"A\\x00B\" left out: holds a control byte"),
                  QStringLiteral("# 192.0.2.10 \"WEB\\x01\" left out: holds a control byte"),
                  QStringLiteral("192.0.2.10\tPC1")}));
}

// A name is given once per file: a second address that gives it gets a comment, in
// either file and whatever its case, so that no host of the scan takes over another's name.
TEST(HostEntry, NameOfTwoAddressesIsACommentTheSecondTime) {
    cli::NamesGiven hosts;
    cli::NamesGiven lmhosts;
    const HostEntry first = entry(QStringLiteral("FILES"), {QStringLiteral("WWW")});
    HostEntry second = entry(QStringLiteral("www"), {QStringLiteral("OTHER")});
    second.address = kAddress + 1;
    EXPECT_EQ(cli::HostsLines(first, hosts), QStringList{QStringLiteral("192.0.2.10\tFILES\tWWW")});
    EXPECT_EQ(cli::HostsLines(second, hosts),
              (QStringList{QStringLiteral("# 192.0.2.11 \"www\" left out: already given for "
                                          "192.0.2.10"),
                           QStringLiteral("192.0.2.11\tOTHER")}));
    EXPECT_EQ(cli::LmhostsLines(first, lmhosts).size(), 2);
    EXPECT_EQ(cli::LmhostsLines(second, lmhosts),
              (QStringList{QStringLiteral("# 192.0.2.11 \"www\" left out: already given for "
                                          "192.0.2.10"),
                           QStringLiteral("192.0.2.11\tOTHER\t#PRE")}));
    // The same host asked again (a second scan line for it) repeats its own names.
    EXPECT_EQ(cli::HostsLines(first, hosts), QStringList{QStringLiteral("192.0.2.10\tFILES\tWWW")});
}

}  // namespace
