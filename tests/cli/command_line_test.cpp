// norvex-cli's arguments read in-process: each row an argument list, what it asks for and
// the settings or the message that the user reads.

#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

using cli::CommandLine;
using Action = CommandLine::Action;

struct ArgumentsCase {
    const char* label;
    QStringList arguments;
    Action action;
    const char* message = "";  // Usage: the whole message
    std::function<void(const CommandLine&)> check = [](const CommandLine&) {};
};

class CommandLineTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineTest, Reads) {
    const ArgumentsCase& c = GetParam();
    const CommandLine line = cli::parseCommandLine(QStringList{"norvex-cli"} + c.arguments);
    ASSERT_EQ(static_cast<int>(line.action), static_cast<int>(c.action)) << line.text.toStdString();
    if (c.action == Action::Usage) {
        EXPECT_EQ(line.text.toStdString(), c.message);
    }
    c.check(line);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, CommandLineTest,
    ::testing::Values(
        ArgumentsCase{"Defaults",
                      {"192.0.2.10"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.scan.timeoutMs, 900);
                          EXPECT_FALSE(l.scan.adaptiveTimeout);
                          EXPECT_EQ(l.scan.retries, 5);
                          EXPECT_EQ(l.scan.port, 137);
                          EXPECT_EQ(l.scan.rate, cli::kDefaultRate);
                          EXPECT_FALSE(l.scan.sourcePort);
                          EXPECT_EQ(l.format, cli::OutputFormat::Table);
                          EXPECT_EQ(l.mac, cli::MacFormat::Colon);
                          EXPECT_FALSE(l.quiet || l.keepBlockEnds);
                          EXPECT_EQ(l.targets, QStringList{"192.0.2.10"});
                          EXPECT_EQ(l.codePage, QStringLiteral("cp932"));
                          EXPECT_FALSE(l.addresses || l.dump || l.discover);
                          EXPECT_TRUE(l.diffFile.isEmpty());
                      }},
        ArgumentsCase{"EverySetting",
                      {"-t",     "300",           "-r",           "0",      "--rate",
                       "50",     "--source-port", "137",          "--port", "1137",
                       "--json", "--mac-format",  "dash",         "-q",     "--all-addresses",
                       "-f",     "a.txt",         "192.0.2.0/24", "-f",     "-",
                       "host1"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.scan.timeoutMs, 300);
                          EXPECT_EQ(l.scan.retries, 0);
                          EXPECT_EQ(l.scan.rate, 50);
                          EXPECT_EQ(l.scan.sourcePort, std::optional<std::uint16_t>(137));
                          EXPECT_EQ(l.scan.port, 1137);
                          EXPECT_EQ(l.format, cli::OutputFormat::Json);
                          EXPECT_EQ(l.mac, cli::MacFormat::Dash);
                          EXPECT_TRUE(l.quiet && l.keepBlockEnds);
                          EXPECT_EQ(l.targets, (QStringList{"192.0.2.0/24", "host1"}));
                          EXPECT_EQ(l.files, (QStringList{"a.txt", "-"}));
                      }},
        ArgumentsCase{"FileAlone",
                      {"-f", "hosts.txt", "--csv", "--mac-format", "plain"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.format, cli::OutputFormat::Csv);
                          EXPECT_EQ(l.mac, cli::MacFormat::Plain);
                          EXPECT_TRUE(l.targets.isEmpty());
                      }},
        ArgumentsCase{"TimeoutAuto",
                      {"--timeout", "auto", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_TRUE(l.scan.adaptiveTimeout);
                          EXPECT_EQ(l.scan.timeoutMs, 900) << "the floor";
                      }},
        ArgumentsCase{
            "Summary",
            {"--summary", "192.0.2.1"},
            Action::Scan,
            "",
            [](const CommandLine& l) { EXPECT_EQ(l.format, cli::OutputFormat::Summary); }},
        ArgumentsCase{"CodePageSpelledAsWindowsDoes",
                      {"--codepage", "IBM850", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_EQ(l.codePage, QStringLiteral("cp850")); }},
        ArgumentsCase{"CodePageUtf8",
                      {"--codepage=UTF8", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_EQ(l.codePage, QStringLiteral("utf-8")); }},
        ArgumentsCase{"Hosts",
                      {"--hosts", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_EQ(l.format, cli::OutputFormat::Hosts); }},
        ArgumentsCase{
            "Lmhosts",
            {"--lmhosts", "x"},
            Action::Scan,
            "",
            [](const CommandLine& l) { EXPECT_EQ(l.format, cli::OutputFormat::Lmhosts); }},
        ArgumentsCase{"DiffAsText",
                      {"--diff", "last.jsonl", "--addresses", "--dump", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.diffFile, QStringLiteral("last.jsonl"));
                          EXPECT_EQ(l.format, cli::OutputFormat::Table);
                          EXPECT_TRUE(l.addresses && l.dump);
                      }},
        ArgumentsCase{"DiffAsJson",
                      {"--diff", "last.jsonl", "--json", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_EQ(l.format, cli::OutputFormat::Json); }},
        ArgumentsCase{"DiscoverWithoutTargets",
                      {"--discover", "198.18.0.255"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.discover, std::optional<std::uint32_t>(0xC61200FF));
                          EXPECT_TRUE(l.targets.isEmpty());
                      }},
        ArgumentsCase{"DiscoverLimitedBroadcast",
                      {"--discover", "255.255.255.255", "192.0.2.7"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.discover, std::optional<std::uint32_t>(0xFFFFFFFF));
                          EXPECT_EQ(l.targets, QStringList{"192.0.2.7"});
                      }},
        ArgumentsCase{
            "RandomOrderSharedBySeed",
            {"--order", "random", "--seed", "18446744073709551615", "--shard", "3/7", "x"},
            Action::Scan,
            "",
            [](const CommandLine& l) {
                EXPECT_EQ(l.scan.selection.order, cli::TargetOrder::Random);
                EXPECT_EQ(l.scan.selection.seed, 18446744073709551615u);
                EXPECT_EQ(l.scan.selection.shard, 3u);
                EXPECT_EQ(l.scan.selection.shards, 7u);
                EXPECT_FALSE(l.seedChosen);
            }},
        ArgumentsCase{"RandomOrderChoosesItsSeed",
                      {"--order", "random", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_TRUE(l.seedChosen); }},
        ArgumentsCase{"ShardOfTheGivenOrder",
                      {"--shard", "1/1", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.scan.selection.order, cli::TargetOrder::Given);
                          EXPECT_FALSE(l.seedChosen);
                      }},
        ArgumentsCase{
            "ExclusionsAndResume",
            {"--exclude", "192.0.2.1,,192.0.2.8/29", "--exclude", "lan", "--exclude-file",
             "reserved.txt", "--resume", "part.jsonl", "--json", "x"},
            Action::Scan,
            "",
            [](const CommandLine& l) {
                EXPECT_EQ(l.exclusions, (QStringList{"192.0.2.1", "192.0.2.8/29", "lan"}));
                EXPECT_EQ(l.exclusionFiles, QStringList{"reserved.txt"});
                EXPECT_EQ(l.resumeFile, QStringLiteral("part.jsonl"));
            }},
        ArgumentsCase{"LookupWithSuffixAtAServer",
                      {"--lookup", "files#1c", "--server", "192.0.2.2"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          ASSERT_TRUE(l.lookup);
                          EXPECT_EQ(l.lookup->name, QStringLiteral("FILES"));
                          EXPECT_EQ(l.lookup->suffix, 0x1C);
                          EXPECT_EQ(std::string(l.lookup->bytes.begin(), l.lookup->bytes.end()),
                                    "FILES          ");
                          EXPECT_EQ(l.server, 0xC0000202u);
                          EXPECT_FALSE(l.serverIsBroadcast);
                      }},
        ArgumentsCase{"AnyMasterBrowserByBroadcast",
                      {"--master", "-", "--broadcast", "192.0.2.255", "--scan"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          ASSERT_TRUE(l.lookup);
                          EXPECT_EQ(l.lookup->suffix, 0x01);
                          EXPECT_EQ(std::string(l.lookup->bytes.begin(), l.lookup->bytes.end()),
                                    "\x01\x02__MSBROWSE__\x02");
                          EXPECT_TRUE(l.serverIsBroadcast);
                          EXPECT_TRUE(l.scanMaster);
                      }},
        ArgumentsCase{"FindSpoofers",
                      {"--find-spoofers", "192.0.2.255", "--json"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.spooferBroadcast, std::optional<std::uint32_t>(0xC00002FF));
                      }},
        ArgumentsCase{"LimitsInside",
                      {"-t", "60000", "-r", "10", "--rate", "1000000", "--port", "1", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.scan.timeoutMs, 60000);
                          EXPECT_EQ(l.scan.retries, 10);
                      }}),
    [](const auto& row) { return std::string(row.param.label); });

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, CommandLineTest,
    ::testing::Values(ArgumentsCase{"Help",
                                    {"--help"},
                                    Action::Help,
                                    "",
                                    [](const CommandLine& l) {
                                        for (const char* part :
                                             {"--file",
                                              "--timeout",
                                              "--retries",
                                              "--rate",
                                              "--source-port",
                                              "--port",
                                              "--all-addresses",
                                              "--summary",
                                              "--json",
                                              "--csv",
                                              "--mac-format",
                                              "--quiet",
                                              "--version",
                                              "--hosts",
                                              "--lmhosts",
                                              "--codepage",
                                              "cp850, cp852",
                                              "--addresses",
                                              "--discover",
                                              "--diff",
                                              "--dump",
                                              "With --diff: 0 nothing changed",
                                              "--order",
                                              "--seed",
                                              "--shard",
                                              "--exclude",
                                              "--exclude-file",
                                              "--resume",
                                              "--answered",
                                              "--lookup",
                                              "--server",
                                              "--broadcast",
                                              "--master",
                                              "--scan",
                                              "--find-spoofers",
                                              "Examples:",
                                              "4 the results could not be written"}) {
                                            EXPECT_TRUE(l.text.contains(QLatin1StringView(part)))
                                                << part;
                                        }
                                    }},
                      ArgumentsCase{"HelpWinsOverTargets", {"-h", "192.0.2.1"}, Action::Help},
                      ArgumentsCase{"Version", {"-v"}, Action::Version},
                      ArgumentsCase{"LongVersion", {"--version"}, Action::Version}),
    [](const auto& row) { return std::string(row.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineTest,
    ::testing::Values(
        ArgumentsCase{"NoTargets", {}, Action::Usage, "no targets given"},
        ArgumentsCase{
            "UnknownOption", {"--colour", "x"}, Action::Usage, "unknown option '--colour'"},
        ArgumentsCase{"UnknownOptionWithValue",
                      {"--time=300", "x"},
                      Action::Usage,
                      "unknown option '--time'"},
        ArgumentsCase{"UnknownLetter", {"-k", "x"}, Action::Usage, "unknown option '-k'"},
        ArgumentsCase{
            "MissingValue", {"192.0.2.1", "-t"}, Action::Usage, "missing value after '-t'"},
        ArgumentsCase{"TimeoutZero",
                      {"-t", "0", "x"},
                      Action::Usage,
                      "--timeout must be 1 to 60000 milliseconds, or auto"},
        ArgumentsCase{"TimeoutText",
                      {"-t", "1s", "x"},
                      Action::Usage,
                      "--timeout must be 1 to 60000 milliseconds, or auto"},
        ArgumentsCase{"TimeoutAutoCapitalised",
                      {"-t", "Auto", "x"},
                      Action::Usage,
                      "--timeout must be 1 to 60000 milliseconds, or auto"},
        ArgumentsCase{
            "RetriesTooMany", {"-r", "11", "x"}, Action::Usage, "--retries must be 0 to 10"},
        ArgumentsCase{
            "RetriesNegative", {"-r", "-1", "x"}, Action::Usage, "--retries must be 0 to 10"},
        ArgumentsCase{"RateZero",
                      {"--rate", "0", "x"},
                      Action::Usage,
                      "--rate must be 1 to 1000000 requests a second"},
        ArgumentsCase{"PortZero", {"--port", "0", "x"}, Action::Usage, "--port must be 1 to 65535"},
        ArgumentsCase{"SourcePortTooHigh",
                      {"--source-port", "65536", "x"},
                      Action::Usage,
                      "--source-port must be 1 to 65535"},
        ArgumentsCase{"TwoFormats",
                      {"--json", "--csv", "x"},
                      Action::Usage,
                      "choose one of --summary, --json, --csv, --hosts and --lmhosts"},
        ArgumentsCase{"HostsAndLmhosts",
                      {"--hosts", "--lmhosts", "x"},
                      Action::Usage,
                      "choose one of --summary, --json, --csv, --hosts and --lmhosts"},
        ArgumentsCase{"CodePageUnknown",
                      {"--codepage", "latin9", "x"},
                      Action::Usage,
                      "unknown code page \"latin9\"; supported: cp437, cp737, cp775, cp850, "
                      "cp852, cp855, cp857, cp860, cp861, cp862, cp863, cp864, cp865, cp866, "
                      "cp869, cp874, cp932, cp936, cp949, cp950, cp1250, cp1251, cp1252, "
                      "cp1253, cp1254, cp1255, cp1256, cp1257, cp1258, utf-8"},
        ArgumentsCase{"CodePageEmpty",
                      {"--codepage", "", "x"},
                      Action::Usage,
                      "unknown code page \"\"; supported: cp437, cp737, cp775, cp850, "
                      "cp852, cp855, cp857, cp860, cp861, cp862, cp863, cp864, cp865, cp866, "
                      "cp869, cp874, cp932, cp936, cp949, cp950, cp1250, cp1251, cp1252, "
                      "cp1253, cp1254, cp1255, cp1256, cp1257, cp1258, utf-8"},
        ArgumentsCase{"DiffWithCsv",
                      {"--diff", "last.jsonl", "--csv", "x"},
                      Action::Usage,
                      "--diff prints the changes as text, or as JSON lines with --json; it "
                      "takes no other output form"},
        ArgumentsCase{"OrderUnknown",
                      {"--order", "reverse", "x"},
                      Action::Usage,
                      "--order must be given or random"},
        ArgumentsCase{"SeedWithoutRandomOrder",
                      {"--seed", "4", "x"},
                      Action::Usage,
                      "--seed is the seed of --order random; give that too"},
        ArgumentsCase{"SeedNegative",
                      {"--order", "random", "--seed", "-1", "x"},
                      Action::Usage,
                      "--seed must be 0 to 18446744073709551615"},
        ArgumentsCase{"SeedTooLarge",
                      {"--order", "random", "--seed", "18446744073709551616", "x"},
                      Action::Usage,
                      "--seed must be 0 to 18446744073709551615"},
        ArgumentsCase{"ShardBeyondItsCount",
                      {"--shard", "5/4", "x"},
                      Action::Usage,
                      "--shard must be K/N with 1 <= K <= N <= 1000000, e.g. 2/4"},
        ArgumentsCase{"ShardZero",
                      {"--shard", "0/4", "x"},
                      Action::Usage,
                      "--shard must be K/N with 1 <= K <= N <= 1000000, e.g. 2/4"},
        ArgumentsCase{"ShardWithoutCount",
                      {"--shard", "2", "x"},
                      Action::Usage,
                      "--shard must be K/N with 1 <= K <= N <= 1000000, e.g. 2/4"},
        ArgumentsCase{"ShardOfRandomOrderWithoutSeed",
                      {"--order", "random", "--shard", "2/4", "x"},
                      Action::Usage,
                      "--shard with --order random needs --seed, the same for every share"},
        ArgumentsCase{"AnsweredWithDiff",
                      {"--answered", "--diff", "last.jsonl", "x"},
                      Action::Usage,
                      "--answered chooses the hosts listed; --diff lists changes instead"},
        ArgumentsCase{"LookupWithoutServer",
                      {"--lookup", "FILES"},
                      Action::Usage,
                      "--lookup asks one name server (--server ADDRESS) or one broadcast address "
                      "(--broadcast BROADCAST); give one of them"},
        ArgumentsCase{"LookupNameTooLong",
                      {"--lookup", "ABCDEFGHIJKLMNOP", "--server", "192.0.2.2"},
                      Action::Usage,
                      "--lookup takes a NetBIOS name of 1 to 15 characters, #XX after it for the "
                      "suffix, e.g. FILES#20"},
        ArgumentsCase{"LookupBadSuffix",
                      {"--lookup", "FILES#2", "--server", "192.0.2.2"},
                      Action::Usage,
                      "--lookup takes a NetBIOS name of 1 to 15 characters, #XX after it for the "
                      "suffix, e.g. FILES#20"},
        ArgumentsCase{"MasterWithSuffix",
                      {"--master", "LAB#1B", "--server", "192.0.2.2"},
                      Action::Usage,
                      "--master takes a workgroup name of 1 to 15 characters, or - for any master "
                      "browser"},
        ArgumentsCase{"LookupWithTargets",
                      {"--lookup", "FILES", "--server", "192.0.2.2", "192.0.2.0/24"},
                      Action::Usage,
                      "--lookup, --master and --find-spoofers ask no targets; they write a table, "
                      "--summary, --json or --csv"},
        ArgumentsCase{"ServerWithoutLookup",
                      {"--server", "192.0.2.2", "x"},
                      Action::Usage,
                      "--server and --broadcast say whom --lookup or --master asks"},
        ArgumentsCase{"ScanWithoutMaster",
                      {"--scan", "x"},
                      Action::Usage,
                      "--scan asks the master browser that --master finds; give --master"},
        ArgumentsCase{"FindSpoofersAtAMulticastAddress",
                      {"--find-spoofers", "224.0.0.1"},
                      Action::Usage,
                      "--find-spoofers '224.0.0.1': not a broadcast address"},
        ArgumentsCase{"ResumeWithoutJson",
                      {"--resume", "part.jsonl", "x"},
                      Action::Usage,
                      "--resume continues an interrupted --json output; give --json too (and no "
                      "--diff)"},
        ArgumentsCase{"DiffWithoutFile",
                      {"--diff", "", "x"},
                      Action::Usage,
                      "--diff needs the earlier scan's file"},
        ArgumentsCase{"DiscoverHostName",
                      {"--discover", "lan"},
                      Action::Usage,
                      "--discover 'lan': give the broadcast address as four numbers, e.g. "
                      "192.0.2.255"},
        ArgumentsCase{"DiscoverBlock",
                      {"--discover", "192.0.2.0/24"},
                      Action::Usage,
                      "--discover '192.0.2.0/24': give the broadcast address as four numbers, "
                      "e.g. 192.0.2.255"},
        ArgumentsCase{"DiscoverOctetTooHigh",
                      {"--discover", "192.0.2.256"},
                      Action::Usage,
                      "--discover '192.0.2.256': give the broadcast address as four numbers, "
                      "e.g. 192.0.2.255 (octet above 255)"},
        ArgumentsCase{"DiscoverLeadingZeroRefusedAsInTargets",
                      {"--discover", "192.000.002.255"},
                      Action::Usage,
                      "--discover '192.000.002.255': give the broadcast address as four "
                      "numbers, e.g. 192.0.2.255 (octet with a leading zero)"},
        ArgumentsCase{"DiscoverSignedOctet",
                      {"--discover", "192.0.2.+5"},
                      Action::Usage,
                      "--discover '192.0.2.+5': give the broadcast address as four numbers, "
                      "e.g. 192.0.2.255"},
        ArgumentsCase{"DiscoverArabicIndicDigits",
                      {"--discover", "١٩٢.0.2.255"},
                      Action::Usage,
                      "--discover '١٩٢.0.2.255': give the broadcast address as four numbers, "
                      "e.g. 192.0.2.255"},
        ArgumentsCase{"DiscoverMulticast",
                      {"--discover", "224.0.0.1"},
                      Action::Usage,
                      "--discover '224.0.0.1': not a broadcast address"},
        ArgumentsCase{"DiscoverZero",
                      {"--discover", "0.0.0.0"},
                      Action::Usage,
                      "--discover '0.0.0.0': not a broadcast address"},
        ArgumentsCase{"DiscoverWithoutValue",
                      {"--discover"},
                      Action::Usage,
                      "missing value after '--discover'"},
        ArgumentsCase{"MacFormatInAnyCase",
                      {"--mac-format", "DASH", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) { EXPECT_EQ(l.mac, cli::MacFormat::Dash); }},
        ArgumentsCase{"CsvRaw",
                      {"--csv", "--csv-raw", "x"},
                      Action::Scan,
                      "",
                      [](const CommandLine& l) {
                          EXPECT_EQ(l.format, cli::OutputFormat::Csv);
                          EXPECT_TRUE(l.csvRaw);
                      }},
        ArgumentsCase{"CsvRawWithoutCsv",
                      {"--json", "--csv-raw", "x"},
                      Action::Usage,
                      "--csv-raw changes how --csv writes its cells; give --csv too"},
        ArgumentsCase{"MacFormatUnknown",
                      {"--mac-format", "cisco", "x"},
                      Action::Usage,
                      "--mac-format must be colon, dash or plain"},
        ArgumentsCase{"ControlBytesInOptionEscaped",
                      {"--\x1b[2J", "x"},
                      Action::Usage,
                      "unknown option '--\\x1b[2J'"}),
    [](const auto& row) { return std::string(row.param.label); });

// What users of nbtscan and nmblookup type out of habit gets a message that says what it
// means here.
INSTANTIATE_TEST_SUITE_P(
    OtherToolsHabits, CommandLineTest,
    ::testing::Values(
        ArgumentsCase{"RootPortFlagBeforeAddress",
                      {"-r", "198.18.7.11"},
                      Action::Usage,
                      "-r '198.18.7.11': -r takes a count of retries, 0 to 10 (nbtscan's and "
                      "nmblookup's -r, sending from port 137, is --source-port 137 here)"},
        ArgumentsCase{"RootPortFlagLast",
                      {"198.18.7.11", "-r"},
                      Action::Usage,
                      "missing value after '-r': -r takes a count of retries, 0 to 10 "
                      "(nbtscan's and nmblookup's -r, sending from port 137, is "
                      "--source-port 137 here)"},
        ArgumentsCase{"VerboseWithTargets",
                      {"-v", "198.18.7.0/24"},
                      Action::Usage,
                      "-v shows the version; for nbtscan's verbose listing of every name, "
                      "leave it out (the table lists every name; --summary gives one line a "
                      "host)"},
        ArgumentsCase{"NmblookupAddressFlag",
                      {"-A", "198.18.7.11"},
                      Action::Usage,
                      "unknown option '-A': no -A needed: give the address itself, e.g. "
                      "norvex-cli 192.0.2.10"},
        ArgumentsCase{"NbtscanRetransmits",
                      {"-m", "3", "198.18.7.11"},
                      Action::Usage,
                      "unknown option '-m': -m is nbtscan's retransmit count; here it is -r N "
                      "(--retries N)"},
        ArgumentsCase{"NbtscanBroadcast",
                      {"-B", "198.18.7.255"},
                      Action::Usage,
                      "unknown option '-B': -B is nbtscan's broadcast; here --discover BROADCAST "
                      "names the address"},
        ArgumentsCase{"NbtscanBandwidth",
                      {"-b", "100", "198.18.7.11"},
                      Action::Usage,
                      "unknown option '-b': -b is nbtscan's bandwidth; here --rate PPS limits "
                      "requests a second"},
        ArgumentsCase{"NbtscanHostsFormat",
                      {"-e", "198.18.7.0/24"},
                      Action::Usage,
                      "unknown option '-e': -e is nbtscan's /etc/hosts output; here --hosts"},
        ArgumentsCase{"NbtscanLmhostsFormat",
                      {"-l", "198.18.7.0/24"},
                      Action::Usage,
                      "unknown option '-l': -l is nbtscan's lmhosts output; here --lmhosts"},
        ArgumentsCase{"NbtscanDump",
                      {"-d", "198.18.7.11"},
                      Action::Usage,
                      "unknown option '-d': -d is nbtscan's dump of each packet; here --dump"}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
