#include "scan/target_list.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryFile>
#include <string>

#include "support/qstring_printer.h"

namespace {

using cli::AddressRange;
using cli::TargetList;

std::vector<AddressRange> rangesOf(const TargetList& targets) {
    return {targets.ranges().begin(), targets.ranges().end()};
}

constexpr std::uint32_t ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Names the tests know; nothing goes to a real resolver.
std::optional<std::uint32_t> fakeResolver(const QString& name) {
    if (name == u"fileserver" || name == u"fileserver.lab.example.") {
        return ip(192, 0, 2, 7);
    }
    if (name == u"printer-2") {
        return ip(192, 0, 2, 1);
    }
    if (name == u"broadcasthost") {
        return 0xFFFFFFFF;
    }
    return std::nullopt;
}

struct ParseCase {
    const char* label;
    std::vector<const char*> words;
    std::vector<AddressRange> ranges;  // expected when there is no error
    const char* error;                 // expected message, "" for none
};

class TargetListTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TargetListTest, Parses) {
    const ParseCase& c = GetParam();
    TargetList targets(fakeResolver);
    QString error;
    for (const char* word : c.words) {
        error = targets.add(QString::fromUtf8(word));
        if (!error.isEmpty()) {
            break;
        }
    }
    EXPECT_EQ(error.toStdString(), c.error);
    if (*c.error == '\0') {
        EXPECT_EQ(rangesOf(targets), c.ranges);
        std::uint64_t size = 0;
        for (const AddressRange& range : c.ranges) {
            size += range.size();
        }
        EXPECT_EQ(targets.size(), size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Valid, TargetListTest,
    ::testing::Values(
        ParseCase{"Dotted", {"192.0.2.10"}, {{ip(192, 0, 2, 10), ip(192, 0, 2, 10)}}, ""},
        ParseCase{"Cidr24WithoutNetworkAndBroadcast",
                  {"192.0.2.0/24"},
                  {{ip(192, 0, 2, 1), ip(192, 0, 2, 254)}},
                  ""},
        ParseCase{
            "CidrHostBitsIgnored", {"192.0.2.77/30"}, {{ip(192, 0, 2, 77), ip(192, 0, 2, 78)}}, ""},
        ParseCase{
            "Cidr31HasNoBroadcast", {"192.0.2.4/31"}, {{ip(192, 0, 2, 4), ip(192, 0, 2, 5)}}, ""},
        ParseCase{"Cidr32", {"192.0.2.5/32"}, {{ip(192, 0, 2, 5), ip(192, 0, 2, 5)}}, ""},
        ParseCase{"Cidr8", {"10.1.2.3/8"}, {{ip(10, 0, 0, 1), ip(10, 255, 255, 254)}}, ""},
        ParseCase{"BlockEndsGivenAloneAreAsked",
                  {"192.0.2.0/24", "192.0.2.255", "192.0.2.0"},
                  {{ip(192, 0, 2, 1), ip(192, 0, 2, 255)}, {ip(192, 0, 2, 0), ip(192, 0, 2, 0)}},
                  ""},
        ParseCase{
            "RangeKeepsItsEnds", {"192.0.2.0-255"}, {{ip(192, 0, 2, 0), ip(192, 0, 2, 255)}}, ""},
        ParseCase{"RangeLastOctet", {"192.0.2.1-40"}, {{ip(192, 0, 2, 1), ip(192, 0, 2, 40)}}, ""},
        ParseCase{"RangeAcrossOctets",
                  {"192.0.2.250-192.0.3.10"},
                  {{ip(192, 0, 2, 250), ip(192, 0, 3, 10)}},
                  ""},
        ParseCase{"RangeOfOne", {"192.0.2.9-9"}, {{ip(192, 0, 2, 9), ip(192, 0, 2, 9)}}, ""},
        ParseCase{"HostName", {"fileserver"}, {{ip(192, 0, 2, 7), ip(192, 0, 2, 7)}}, ""},
        ParseCase{"HostNameWithDashAndFqdn",
                  {"printer-2", "fileserver.lab.example."},
                  {{ip(192, 0, 2, 1), ip(192, 0, 2, 1)}, {ip(192, 0, 2, 7), ip(192, 0, 2, 7)}},
                  ""},
        ParseCase{"DuplicatesOnceInFirstSeenOrder",
                  {"192.0.2.9", "192.0.2.1-10", "fileserver", "192.0.2.9"},
                  {{ip(192, 0, 2, 9), ip(192, 0, 2, 9)},
                   {ip(192, 0, 2, 1), ip(192, 0, 2, 8)},
                   {ip(192, 0, 2, 10), ip(192, 0, 2, 10)}},
                  ""},
        ParseCase{"OverlapTakesOnlyTheNew",
                  {"192.0.2.0-3", "192.0.2.2-6", "192.0.2.0-7"},
                  {{ip(192, 0, 2, 0), ip(192, 0, 2, 7)}},
                  ""},
        ParseCase{"OverlapAfterOthers",
                  {"192.0.2.0-3", "192.0.2.9", "192.0.2.2-6"},
                  {{ip(192, 0, 2, 0), ip(192, 0, 2, 3)},
                   {ip(192, 0, 2, 9), ip(192, 0, 2, 9)},
                   {ip(192, 0, 2, 4), ip(192, 0, 2, 6)}},
                  ""},
        ParseCase{"HolesFilledLater",
                  {"192.0.2.1", "192.0.2.3", "192.0.2.5", "192.0.2.0-7"},
                  {{ip(192, 0, 2, 1), ip(192, 0, 2, 1)},
                   {ip(192, 0, 2, 3), ip(192, 0, 2, 3)},
                   {ip(192, 0, 2, 5), ip(192, 0, 2, 5)},
                   {ip(192, 0, 2, 0), ip(192, 0, 2, 0)},
                   {ip(192, 0, 2, 2), ip(192, 0, 2, 2)},
                   {ip(192, 0, 2, 4), ip(192, 0, 2, 4)},
                   {ip(192, 0, 2, 6), ip(192, 0, 2, 7)}},
                  ""}),
    [](const auto& row) { return std::string(row.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Invalid, TargetListTest,
    ::testing::Values(
        ParseCase{"OctetTooLarge", {"192.0.2.256"}, {}, "'192.0.2.256': octet above 255"},
        ParseCase{"LeadingZero", {"192.0.2.010"}, {}, "'192.0.2.010': octet with a leading zero"},
        ParseCase{"ThreeOctets", {"192.0.2"}, {}, "'192.0.2': not a dotted address or range"},
        ParseCase{"EmptyOctet", {"192..2.1"}, {}, "'192..2.1': not a dotted address or range"},
        ParseCase{
            "PrefixTooShort", {"10.0.0.0/7"}, {}, "'10.0.0.0/7': prefix length must be 8 to 32"},
        ParseCase{
            "PrefixTooLong", {"10.0.0.0/33"}, {}, "'10.0.0.0/33': prefix length must be 8 to 32"},
        ParseCase{"PrefixMissing", {"10.0.0.0/"}, {}, "'10.0.0.0/': prefix length must be 8 to 32"},
        ParseCase{
            "PrefixSigned", {"10.0.0.0/+8"}, {}, "'10.0.0.0/+8': prefix length must be 8 to 32"},
        ParseCase{"CidrOfName",
                  {"fileserver/24"},
                  {},
                  "'fileserver/24': CIDR block needs a dotted address before '/'"},
        ParseCase{"RangeBackwards",
                  {"192.0.2.40-1"},
                  {},
                  "'192.0.2.40-1': range end lies before its start"},
        ParseCase{
            "RangeEndOctetTooLarge", {"192.0.2.1-300"}, {}, "'192.0.2.1-300': octet above 255"},
        ParseCase{"RangeEndEmpty",
                  {"192.0.2.1-"},
                  {},
                  "'192.0.2.1-': range end must be an octet or a dotted address"},
        ParseCase{"RangeBeyondSlash8",
                  {"10.0.0.0-11.0.0.0"},
                  {},
                  "'10.0.0.0-11.0.0.0': range larger than a /8"},
        ParseCase{"UnknownHost", {"nosuchhost"}, {}, "'nosuchhost': host name has no IPv4 address"},
        ParseCase{"BadHostCharacters",
                  {"file_server"},
                  {},
                  "'file_server': not an address, CIDR block, range or host name"},
        ParseCase{"NumericTopLabel",
                  {"host.123"},
                  {},
                  "'host.123': not an address, CIDR block, range or host name"},
        ParseCase{"Empty", {""}, {}, "'': not an address, CIDR block, range or host name"},
        ParseCase{"Multicast",
                  {"224.0.0.1"},
                  {},
                  "'224.0.0.1': is multicast (224.0.0.0/4), not one host (node status asks hosts "
                  "one by one)"},
        ParseCase{"LastMulticast",
                  {"239.255.255.255"},
                  {},
                  "'239.255.255.255': is multicast (224.0.0.0/4), not one host (node status asks "
                  "hosts one by one)"},
        ParseCase{"RangeIntoMulticast",
                  {"223.255.255.250-224.0.0.1"},
                  {},
                  "'223.255.255.250-224.0.0.1': includes multicast (224.0.0.0/4), not one host "
                  "(node status asks hosts one by one)"},
        ParseCase{"BlockOfMulticast",
                  {"239.0.0.0/8"},
                  {},
                  "'239.0.0.0/8': includes multicast (224.0.0.0/4), not one host (node status "
                  "asks hosts one by one)"},
        ParseCase{"LimitedBroadcast",
                  {"255.255.255.255"},
                  {},
                  "'255.255.255.255': is the broadcast address 255.255.255.255, not one host "
                  "(node status asks hosts one by one)"},
        ParseCase{"BlockAtTopOfSpace",
                  {"255.0.0.0/8"},
                  {},
                  "'255.0.0.0/8': includes the broadcast address 255.255.255.255, not one host "
                  "(node status asks hosts one by one)"},
        ParseCase{"ThisHost",
                  {"0.0.0.0"},
                  {},
                  "'0.0.0.0': is 0.0.0.0 (this host), not one host (node status asks hosts one "
                  "by one)"},
        ParseCase{"BlockOfThisHost",
                  {"0.0.0.0/8"},
                  {},
                  "'0.0.0.0/8': includes 0.0.0.0 (this host), not one host (node status asks "
                  "hosts one by one)"},
        ParseCase{"NameOfTheBroadcastAddress",
                  {"broadcasthost"},
                  {},
                  "'broadcasthost': resolves to 255.255.255.255, which is the broadcast address "
                  "255.255.255.255, not one host (node status asks hosts one by one)"},
        ParseCase{"ControlBytesEscaped",
                  {"\x1b[31mred\\"},
                  {},
                  "'\\x1b[31mred\\\\': not an address, CIDR block, range or host name"},
        ParseCase{"FullWidthDigits",
                  {"１９２.0.2.1"},
                  {},
                  "'１９２.0.2.1': not an address, CIDR block, range or host name"}),
    [](const auto& row) { return std::string(row.param.label); });

struct DottedCase {
    const char* label;
    const char* text;
    cli::LeadingZeros leadingZeros;
    std::optional<std::uint32_t> address;
    const char* fault;  // "" where the fault given is left as it was
};

class ParseDottedTest : public ::testing::TestWithParam<DottedCase> {};

// The same address with or without a fault to fill; the fault names the first bad octet.
TEST_P(ParseDottedTest, Reads) {
    const DottedCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString earlier = QStringLiteral("earlier fault");
    QString fault = earlier;
    EXPECT_EQ(cli::parseDotted(text, &fault, c.leadingZeros), c.address);
    EXPECT_EQ(fault.toStdString(), *c.fault == '\0' ? earlier.toStdString() : c.fault);
    EXPECT_EQ(cli::parseDotted(text, nullptr, c.leadingZeros), c.address);
}

constexpr auto kRefused = cli::LeadingZeros::Refused;
constexpr auto kDecimal = cli::LeadingZeros::Decimal;
constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDottedTest,
    ::testing::Values(
        DottedCase{"Plain", "192.0.2.1", kRefused, ip(192, 0, 2, 1), ""},
        DottedCase{"Lowest", "0.0.0.0", kRefused, 0, ""},
        DottedCase{"Highest", "255.255.255.255", kRefused, 0xFFFFFFFF, ""},
        DottedCase{"LeadingZeroRefused", "192.0.2.010", kRefused, kNone,
                   "octet with a leading zero"},
        DottedCase{"ZerosOnlyRefused", "192.00.2.1", kRefused, kNone, "octet with a leading zero"},
        DottedCase{"LeadingZerosDecimal", "192.000.002.010", kDecimal, ip(192, 0, 2, 10), ""},
        DottedCase{"ZerosOnlyDecimal", "00.0.0.000", kDecimal, 0, ""},
        DottedCase{"AboveRange", "192.0.2.256", kRefused, kNone, "octet above 255"},
        DottedCase{"AboveRangeDecimal", "999.0.2.1", kDecimal, kNone, "octet above 255"},
        DottedCase{"PaddedAboveRange", "192.0.2.0256", kDecimal, kNone, ""},
        DottedCase{"FirstBadOctetNamed", "300.01.2.3", kRefused, kNone, "octet above 255"},
        DottedCase{"LeadingZeroBeforeTooHigh", "1.01.300.3", kRefused, kNone,
                   "octet with a leading zero"},
        DottedCase{"NotDigitsBeforeLeadingZero", "x.01.2.3", kRefused, kNone, ""},
        DottedCase{"LetterAfterGoodOctets", "1.2.3.x", kRefused, kNone, ""},
        DottedCase{"ThreeParts", "192.0.2", kRefused, kNone, ""},
        DottedCase{"FiveParts", "192.0.2.1.5", kRefused, kNone, ""},
        DottedCase{"TrailingDot", "192.0.2.1.", kRefused, kNone, ""},
        DottedCase{"EmptyPart", "192..2.1", kRefused, kNone, ""},
        DottedCase{"Empty", "", kRefused, kNone, ""},
        DottedCase{"BlankBefore", " 192.0.2.1", kDecimal, kNone, ""},
        DottedCase{"BlankAfter", "192.0.2.1 ", kDecimal, kNone, ""},
        DottedCase{"BlankInside", "192. 0.2.1", kDecimal, kNone, ""},
        DottedCase{"Tab", "192.0.2.\t1", kDecimal, kNone, ""},
        DottedCase{"Plus", "192.0.2.+1", kDecimal, kNone, ""},
        DottedCase{"Minus", "192.0.-2.1", kDecimal, kNone, ""},
        DottedCase{"Hexadecimal", "0x1.0.0.1", kDecimal, kNone, ""},
        DottedCase{"Exponent", "1e2.0.0.1", kDecimal, kNone, ""},
        DottedCase{"ArabicIndicDigits", "١٩٢.0.2.1", kDecimal, kNone, ""},
        DottedCase{"FullWidthDigits", "１.0.0.1", kDecimal, kNone, ""}),
    [](const auto& row) { return std::string(row.param.label); });

// Which words are host names to look up: every one the resolver is asked, every other
// refused as no target at all. The rows are those the earlier regular expression took and
// refused, and two it took by accident: a line feed ending a label and a top label of
// digits too many for a 32-bit number.
struct HostNameCase {
    const char* label;
    std::string word;
    bool looksUp;
};

class HostNameTest : public ::testing::TestWithParam<HostNameCase> {};

TEST_P(HostNameTest, IsLookedUpOrRefused) {
    const HostNameCase& c = GetParam();
    QStringList asked;
    TargetList targets([&asked](const QString& name) -> std::optional<std::uint32_t> {
        asked.append(name);
        return ip(192, 0, 2, 9);
    });
    const QString word = QString::fromStdString(c.word);
    const QString error = targets.add(word);
    if (c.looksUp) {
        EXPECT_EQ(error, QString());
        EXPECT_EQ(asked, QStringList{word});
        EXPECT_EQ(targets.hostName(ip(192, 0, 2, 9)), word);
    } else {
        EXPECT_EQ(error, QStringLiteral("'%1': not an address, CIDR block, range or host name")
                             .arg(cli::escapedText(word.toUtf8())));
        EXPECT_EQ(asked, QStringList());
    }
}

const std::string kLabel63(63, 'a');
// Three labels of 63 and their dots, and one of 61: 253 characters.
const std::string kName253 = kLabel63 + '.' + kLabel63 + '.' + kLabel63 + '.' + kLabel63.substr(2);

INSTANTIATE_TEST_SUITE_P(
    Cases, HostNameTest,
    ::testing::Values(
        HostNameCase{"OneLabel", "fileserver", true}, HostNameCase{"OneLetter", "a", true},
        HostNameCase{"LeadingDigit", "9host", true},
        HostNameCase{"InnerHyphens", "xn--bcher-kva.example", true},
        HostNameCase{"MixedCase", "FileServer.Lab.EXAMPLE", true},
        HostNameCase{"FinalDot", "host.lab.", true},
        HostNameCase{"DigitsBelowTheTop", "123.host", true},
        HostNameCase{"TopLabelWithALetter", "host.12a", true},
        HostNameCase{"LabelOf63", kLabel63 + ".example", true},
        HostNameCase{"NameOf253", kName253, true},
        HostNameCase{"NameOf253AndFinalDot", kName253 + '.', true},
        HostNameCase{"LabelOf64", kLabel63 + "a.example", false},
        HostNameCase{"NameOf254", kName253 + 'a', false},
        HostNameCase{"LeadingHyphen", "-host", false},
        HostNameCase{"TrailingHyphen", "host-", false},
        HostNameCase{"HyphenEndsInnerLabel", "host-.lab", false},
        HostNameCase{"HyphenAlone", "a.-.b", false}, HostNameCase{"EmptyLabel", "a..b", false},
        HostNameCase{"LeadingDot", ".host", false}, HostNameCase{"TwoFinalDots", "host..", false},
        HostNameCase{"Underscore", "file_server", false},
        HostNameCase{"Blank", "file server", false}, HostNameCase{"Plus", "+host", false},
        HostNameCase{"NonAsciiLetter", "h\xc3\xb3st", false},
        HostNameCase{"FullWidthLetter", "\xef\xbd\x88ost", false},
        HostNameCase{"DigitsAtTheTop", "host.123", false},
        HostNameCase{"ZerosAtTheTop", "a.0001", false},
        HostNameCase{"DigitsAtTheTopPast32Bits", "a.99999999999", false},
        HostNameCase{"LineFeedEndingALabel", "host\n", false},
        HostNameCase{"LineFeedInsideAName", "a\n.b", false}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(TargetListFile, ReadsWordsCommentsAndReportsLine) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Saved by an editor that starts UTF-8 with a byte order mark.
    file.write(
        "\xef\xbb\xbf# lab hosts\n192.0.2.1, 192.0.2.2\n\n  fileserver   # by name\n192.0.2.1-3\n");
    file.flush();
    TargetList targets(fakeResolver);
    EXPECT_EQ(targets.addFile(file.fileName()), QString());
    EXPECT_EQ(targets.addresses(),
              (std::vector<std::uint32_t>{ip(192, 0, 2, 1), ip(192, 0, 2, 2), ip(192, 0, 2, 7),
                                          ip(192, 0, 2, 3)}));

    QTemporaryFile bad;
    ASSERT_TRUE(bad.open());
    bad.write("192.0.2.1\n192.0.2.999\n");
    bad.flush();
    EXPECT_EQ(targets.addFile(bad.fileName()),
              bad.fileName() + QStringLiteral(":2: '192.0.2.999': octet above 255"));
}

TEST(TargetList, KeepsBlockEndsWhenAskedAndHostNames) {
    TargetList targets(fakeResolver);
    targets.setKeepBlockEnds(true);
    ASSERT_EQ(targets.add(QStringLiteral("192.0.2.0/30")), QString());
    ASSERT_EQ(targets.add(QStringLiteral("fileserver")), QString());
    ASSERT_EQ(targets.add(QStringLiteral("fileserver.lab.example.")), QString());
    EXPECT_EQ(rangesOf(targets), (std::vector<AddressRange>{{ip(192, 0, 2, 0), ip(192, 0, 2, 3)},
                                                            {ip(192, 0, 2, 7), ip(192, 0, 2, 7)}}));
    EXPECT_EQ(targets.hostName(ip(192, 0, 2, 7)), QStringLiteral("fileserver"))
        << "the first name given";
    EXPECT_EQ(targets.hostName(ip(192, 0, 2, 1)), QString());
}

struct BadFileCase {
    const char* label;
    QByteArray content;
    const char* error;  // after "<file>:"
};

class TargetListBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(TargetListBadFileTest, StopsWithLineNumberAndShowsNoRawBytes) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(GetParam().content);
    file.flush();
    TargetList targets(fakeResolver);
    EXPECT_EQ(targets.addFile(file.fileName()).toStdString(),
              (file.fileName() + u':').toStdString() + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetListBadFileTest,
    ::testing::Values(
        BadFileCase{"LongLine", "192.0.2.1\n" + QByteArray(4097, ' ') + "\n",
                    "2: line longer than 4096 bytes"},
        BadFileCase{"LongLineWithoutEnd", QByteArray(5000, 'a'), "1: line longer than 4096 bytes"},
        BadFileCase{"NulBytes", QByteArray(100000, '\0'), "1: line longer than 4096 bytes"},
        BadFileCase{"LongWord", "\n\n" + QByteArray(256, 'a') + "\n",
                    "3: word longer than 255 bytes"},
        BadFileCase{"TerminalEscape", "192.0.2.1\n\x1b]0;owned\x07\n",
                    "2: '\\x1b]0;owned\\x07': not an address, CIDR block, range or host name"},
        BadFileCase{"InvalidUtf8", "\xff\xfehost\xc3\n",
                    "1: '\\xff\\xfehost\\xc3': not an address, CIDR block, range or host name"},
        BadFileCase{"Utf8ShownAsItIs", "ホスト\n",
                    "1: 'ホスト': not an address, CIDR block, range or host name"},
        BadFileCase{"C1ControlEscaped",
                    "a\xc2\x9b"
                    "2J\n",
                    "1: 'a\\xc2\\x9b2J': not an address, CIDR block, range or host name"},
        BadFileCase{"ByteOrderMarkAfterTheStartEscaped",
                    "192.0.2.1\n\xef\xbb\xbf"
                    "192.0.2.2\n",
                    "2: '\\xef\\xbb\\xbf192.0.2.2': not an address, CIDR block, range or host "
                    "name"},
        BadFileCase{"ByteOrderMarkTwiceEscaped",
                    "\xef\xbb\xbf\xef\xbb\xbf"
                    "192.0.2.1\n",
                    "1: '\\xef\\xbb\\xbf192.0.2.1': not an address, CIDR block, range or host "
                    "name"},
        BadFileCase{"BidirectionalOverrideEscaped",
                    "host\xe2\x80\xae"
                    "moc\n",
                    "1: 'host\\xe2\\x80\\xaemoc': not an address, CIDR block, range or host name"},
        BadFileCase{"OverlongEncodingEscaped",
                    "a\xc0\xaf"
                    "b\n",
                    "1: 'a\\xc0\\xafb': not an address, CIDR block, range or host name"},
        // Beyond U+FFFF a character takes two UTF-16 units; cut short, its bytes are shown.
        BadFileCase{"CharacterBeyondTheFirstPlaneShownAsItIs", "h\xf0\x9f\x98\x80st\n",
                    "1: 'h\xf0\x9f\x98\x80st': not an address, CIDR block, range or host name"},
        BadFileCase{"CharacterCutShortEscaped", "h\xf0\x9f\x98\n",
                    "1: 'h\\xf0\\x9f\\x98': not an address, CIDR block, range or host name"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(TargetListFile, LineAtTheLimitIsRead) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray line = "192.0.2.1";
    line += QByteArray(4096 - line.size(), ' ');
    file.write(line + "\n192.0.2.2");
    file.flush();
    TargetList targets(fakeResolver);
    EXPECT_EQ(targets.addFile(file.fileName()), QString());
    EXPECT_EQ(targets.size(), 2u);
}

TEST(TargetListFile, MissingFileIsAnError) {
    TargetList targets(fakeResolver);
    const QString error = targets.addFile(QStringLiteral("/nonexistent/targets.txt"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/nonexistent/targets.txt: ")))
        << error.toStdString();
}

TEST(TargetListSize, Slash8HoldsNoPerAddressState) {
    TargetList targets(fakeResolver);
    ASSERT_EQ(targets.add(QStringLiteral("10.0.0.0/8")), QString());
    ASSERT_EQ(targets.add(QStringLiteral("10.20.30.40")), QString());
    EXPECT_EQ(targets.size(), (std::uint64_t{1} << 24) - 2);
    EXPECT_EQ(targets.ranges().size(), 1u);
}

// Exclusions cut the ranges where they fall, across /16 edges too, and leave the order
// the targets were given in; what they held is no target any more.
TEST(TargetListExclude, LeavesTheRestInTheOrderGiven) {
    TargetList targets(fakeResolver);
    for (const char* word : {"10.2.255.250-10.3.0.5", "10.1.0.1", "10.0.0.1-10.0.0.9"}) {
        ASSERT_EQ(targets.add(QString::fromLatin1(word)), QString()) << word;
    }
    TargetList excluded(fakeResolver);
    excluded.setExclusions(true);
    for (const char* word : {"10.2.255.254-10.3.0.1", "10.1.0.0/16", "10.0.0.5", "224.0.0.0/4"}) {
        ASSERT_EQ(excluded.add(QString::fromLatin1(word)), QString()) << word;
    }
    EXPECT_EQ(targets.exclude(excluded), 6u);
    EXPECT_EQ(rangesOf(targets),
              (std::vector<AddressRange>{{ip(10, 2, 255, 250), ip(10, 2, 255, 253)},
                                         {ip(10, 3, 0, 2), ip(10, 3, 0, 5)},
                                         {ip(10, 0, 0, 1), ip(10, 0, 0, 4)},
                                         {ip(10, 0, 0, 6), ip(10, 0, 0, 9)}}));
    EXPECT_EQ(targets.size(), 16u);
    EXPECT_FALSE(targets.contains(ip(10, 1, 0, 1)) || targets.contains(ip(10, 3, 0, 0)));
    EXPECT_TRUE(targets.contains(ip(10, 3, 0, 2)) && targets.contains(ip(10, 0, 0, 6)));
}

TEST(AddressText, WritesDotted) {
    EXPECT_EQ(cli::addressText(ip(192, 0, 2, 250)), QStringLiteral("192.0.2.250"));
    EXPECT_EQ(cli::addressText(0xFFFFFFFF), QStringLiteral("255.255.255.255"));
}

}  // namespace
