#include "cli/command_line.h"

#include <QCommandLineParser>
#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "scan/target_list.h"

namespace cli {

namespace {

constexpr char kTargetsSyntax[] = "[targets...]";

const char kExamples[] =
    "\nExamples:\n"
    "  norvex-cli 192.0.2.10                      one host, as a table\n"
    "  norvex-cli 192.0.2.0/24 --summary          a block, one line per host\n"
    "  norvex-cli 192.0.2.1-40 192.0.2.250-192.0.3.10 --csv >names.csv\n"
    "  norvex-cli -f hosts.txt --json | jq .computer_name\n"
    "  printf '%s\\n' fileserver 192.0.2.7 | norvex-cli -f - -t 500 -r 2\n"
    "  norvex-cli 198.51.100.0/22 --rate 200 -q --summary\n"
    "  norvex-cli --source-port 137 192.0.2.10    for hosts that answer only port 137\n"
    "  norvex-cli 192.0.2.10 --codepage cp850     names of a Western European host\n"
    "  norvex-cli 192.0.2.0/24 --addresses        every address of multihomed hosts\n"
    "  norvex-cli --discover 192.0.2.255          who answers a broadcast, then a scan\n"
    "  norvex-cli 192.0.2.0/24 --lmhosts >>lmhosts\n"
    "  norvex-cli 192.0.2.0/24 --diff last.jsonl  only what changed since last.jsonl\n"
    "  norvex-cli 10.0.0.0/8 --order random --seed 7 --shard 1/4 --json >1.jsonl\n"
    "  norvex-cli 10.0.0.0/8 --json --resume 1.jsonl >2.jsonl   after an interruption\n"
    "  norvex-cli --lookup FILES#20 --server 192.0.2.2   every address of FILES<20>\n"
    "  norvex-cli --master WORKGROUP --broadcast 192.0.2.255 --scan\n"
    "  norvex-cli --find-spoofers 192.0.2.255     who answers for names nobody holds\n"
    "\nA CIDR block of /30 or wider is scanned without its network and broadcast\n"
    "addresses (--all-addresses keeps them); multicast, 255.255.255.255 and 0.0.0.0 are\n"
    "refused.\n"
    "\nExit status: 0 every target answered, 1 some did not, 2 usage error,\n"
    "3 the scan could not run, 4 the results could not be written (standard output\n"
    "failed: disk full, closed pipe). With --diff: 0 nothing changed, 1 something did.\n"
    "128 + N when signal N (SIGINT, SIGTERM, SIGHUP) stopped the scan: what it had\n"
    "is written, whole.\n";

// What users of other NetBIOS tools mean by an option this program lacks.
struct Habit {
    const char* option;
    const char* hint;
};
constexpr Habit kHabits[] = {
    {"A", "no -A needed: give the address itself, e.g. norvex-cli 192.0.2.10"},
    {"S", "no -S needed: every target is asked for its node status"},
    {"m", "-m is nbtscan's retransmit count; here it is -r N (--retries N)"},
    {"b", "-b is nbtscan's bandwidth; here --rate PPS limits requests a second"},
    {"s", "-s is nbtscan's separator output; here --csv or --summary"},
    {"B", "-B is nbtscan's broadcast; here --discover BROADCAST names the address"},
    {"e", "-e is nbtscan's /etc/hosts output; here --hosts"},
    {"l", "-l is nbtscan's lmhosts output; here --lmhosts"},
    {"d", "-d is nbtscan's dump of each packet; here --dump"},
};

const QString kRetriesHint = QStringLiteral(
    "-r takes a count of retries, 0 to 10 (nbtscan's and nmblookup's -r, sending from "
    "port 137, is --source-port 137 here)");

std::optional<long long> number(const QString& text, long long low, long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

CommandLine usage(QString message) {
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.text = std::move(message);
    return line;
}

// Qt's parser writes "Unknown option 'x'." and names the option without the dashes it was
// typed with; every message here is lower case without a final stop, names the option as
// typed (one dash for a letter, two for a word), and an option of another tool gets its
// hint.
QString parserMessage(const QCommandLineParser& parser) {
    QString text;
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString& name = unknown.first();
        text = QStringLiteral("unknown option '%1%2'")
                   .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                        escapedText(name.toUtf8()));
    } else {
        text = escapedText(parser.errorText().toUtf8());
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
        if (!text.isEmpty()) {
            text[0] = text[0].toLower();
        }
    }
    for (const QString& name : parser.unknownOptionNames()) {
        for (const Habit& habit : kHabits) {
            if (name == QLatin1StringView(habit.option)) {
                return text + QStringLiteral(": ") + QLatin1StringView(habit.hint);
            }
        }
    }
    if (text.contains(QStringLiteral("'r'")) || text.contains(QStringLiteral("'-r'"))) {
        return text + QStringLiteral(": ") + kRetriesHint;
    }
    return text;
}

enum class Option {
    Help,
    File,
    Timeout,
    Retries,
    Rate,
    SourcePort,
    Port,
    AllAddresses,
    Order,
    Seed,
    Shard,
    Exclude,
    ExcludeFile,
    Resume,
    Lookup,
    Server,
    Broadcast,
    Master,
    ScanMaster,
    FindSpoofers,
    Summary,
    Json,
    Csv,
    CsvRaw,
    Hosts,
    Lmhosts,
    Answered,
    MacFormat,
    CodePage,
    Addresses,
    Discover,
    Diff,
    Dump,
    Quiet,
    Version,
};

// One row per option, in the order --help lists them. The bash completion reads the names
// and the values' names from that list, so a row here is all that a new option needs there.
struct OptionRow {
    Option option;
    const char* shortName;  // nullptr: none
    const char* name;
    const char* value;      // the value's name in --help; nullptr: the option takes none
    const char* byDefault;  // the value when the option is not given
    const char* example;    // what --help shows after "E.g."; nullptr: none
    const char* help;
};

constexpr OptionRow kOptions[] = {
    {Option::Help, "h", "help", nullptr, nullptr, nullptr, "Show this help."},
    {Option::File, "f", "file", "FILE", nullptr, "-f hosts.txt",
     "Read targets from FILE, '-' for standard input; one or more a line, '#' starts a "
     "comment."},
    {Option::Timeout, "t", "timeout", "MS", "900", "-t 300, -t auto",
     "Give each host MS milliseconds from its first request to answer (1 to 60000, "
     "default 900); one silent by then has no reply, and answers that come later are "
     "named on standard error with a -t that would have waited for them. 'auto' follows "
     "the round trips of the hosts that answer (smoothed round trip plus four deviations, "
     "as TCP), between 900 and 10000, 3000 until the first answer: for slow links; not "
     "the default, as a scan where nothing answers then takes 5.5 s."},
    {Option::Retries, "r", "retries", "N", "5", "-r 0",
     "Resend up to N times to a host not yet answered, evenly inside its -t time: "
     "request k goes k*MS/(N+1) after the first (0 to 10, default 5)."},
    {Option::Rate, nullptr, "rate", "PPS", nullptr, "--rate 100000",
     "Send at most PPS requests a second (1 to 1000000, default 4000). The default is "
     "gentle on a real network, about 3 Mbit/s, and still lets a /24 with its resends "
     "end within its -t time; --rate 1000 keeps within the 1000 ICMP errors a second a "
     "Linux router sends, so none of its reports of unreachable addresses is lost; "
     "raise it for large blocks on a fast link."},
    {Option::SourcePort, nullptr, "source-port", "PORT", nullptr, "--source-port 137",
     "Send from local UDP port PORT (137 needs root or CAP_NET_BIND_SERVICE)."},
    {Option::Port, nullptr, "port", "PORT", "137", "--port 1137",
     "Ask the targets' UDP port PORT (default 137)."},
    {Option::AllAddresses, nullptr, "all-addresses", nullptr, nullptr, "--all-addresses",
     "Keep the network and broadcast addresses of CIDR blocks of /30 or wider, which "
     "are left out otherwise."},
    {Option::Order, nullptr, "order", "ORDER", "given", "--order random",
     "Ask the targets in ORDER: given (the default: as listed, results in that order) or "
     "random (a permutation that needs no memory per target, so that consecutive requests "
     "go to different subnets; results come as hosts are done)."},
    {Option::Seed, nullptr, "seed", "N", nullptr, "--seed 42",
     "Seed of the random order (0 to 18446744073709551615); the same seed and targets give "
     "the same order. Without it one is chosen and said on standard error."},
    {Option::Shard, nullptr, "shard", "K/N", "1/1", "--shard 2/4",
     "Ask only the K-th of N disjoint shares of the targets (N up to 1000000): N runs "
     "with the same targets, --order, --seed and N ask every target exactly once."},
    {Option::Exclude, nullptr, "exclude", "LIST", nullptr, "--exclude 192.0.2.1,192.0.2.128/25",
     "Never ask the addresses in LIST: addresses, CIDR blocks (of any length), ranges and "
     "host names, separated by commas; how many targets were left out goes to standard "
     "error."},
    {Option::ExcludeFile, nullptr, "exclude-file", "FILE", nullptr, "--exclude-file reserved.txt",
     "Never ask the addresses in FILE, written as a list file (-f)."},
    {Option::Resume, nullptr, "resume", "FILE", nullptr, "--resume part.jsonl",
     "Continue FILE, the --json output of an interrupted scan of the same targets: targets "
     "with an outcome there are not asked again, so FILE followed by this output is the "
     "whole scan."},
    {Option::Lookup, nullptr, "lookup", "NETBIOSNAME", nullptr, "--lookup FILES#20",
     "Instead of a scan, ask --server (or --broadcast) for the addresses of NETBIOSNAME "
     "(#XX gives the suffix, default 00) with a NAME QUERY, and list every address that "
     "answers with its flags; exit 1 when nobody holds it."},
    {Option::Server, nullptr, "server", "ADDRESS", nullptr, "--server 192.0.2.2",
     "The name server (a WINS server, or any host for its own names) that --lookup and "
     "--master ask, as nmblookup -U does."},
    {Option::Broadcast, nullptr, "broadcast", "BROADCAST", nullptr, "--broadcast 192.0.2.255",
     "Ask --lookup and --master of every node that hears a broadcast to BROADCAST instead "
     "of a name server; answers are collected for -t."},
    {Option::Master, nullptr, "master", "WORKGROUP", nullptr, "--master WORKGROUP",
     "Instead of a scan, find the master browser of WORKGROUP (the holder of "
     "WORKGROUP<1D>, as nmblookup -M does; - for every master browser, the holders of "
     "__MSBROWSE__<01>) at --server or --broadcast."},
    {Option::ScanMaster, nullptr, "scan", nullptr, nullptr, "--scan",
     "With --master, ask the master browser found for its name table, as a scan does."},
    {Option::FindSpoofers, nullptr, "find-spoofers", "BROADCAST", nullptr,
     "--find-spoofers 192.0.2.255",
     "Instead of a scan, broadcast NAME QUERY requests for a few random names nobody "
     "holds to BROADCAST and list every node that answers one (as NBNS poisoning tools "
     "do), with its MAC; exit 1 when one is found, 0 when none."},
    {Option::Summary, nullptr, "summary", nullptr, nullptr, "--summary",
     "One line per host: address, computer name, workgroup, user, MAC, aliases, "
     "<server> for a file server (<20>); on a terminal a header line first. Like the "
     "table, it ends with a line for each unique name that two machines hold (not <1D>, "
     "nor two addresses of one MAC)."},
    {Option::Json, nullptr, "json", nullptr, nullptr, "--json",
     "One JSON object per host and line, every decoded field; duplicates lists the "
     "host's unique names that hosts written before it hold."},
    {Option::Csv, nullptr, "csv", nullptr, nullptr, "--csv",
     "CSV with a header row, one row per name."},
    {Option::CsvRaw, nullptr, "csv-raw", nullptr, nullptr, "--csv --csv-raw",
     "With --csv, write cells as they are, for tools that read CSV as data: without the "
     "' put before a cell that starts with =, +, -, @, a tab or a carriage return, which "
     "keeps a spreadsheet from reading the cell as a formula."},
    {Option::Hosts, nullptr, "hosts", nullptr, nullptr, "--hosts",
     "Lines for /etc/hosts: address, computer name and aliases, for each host that "
     "answered; names a host name cannot hold become comment lines."},
    {Option::Lmhosts, nullptr, "lmhosts", nullptr, nullptr, "--lmhosts",
     "Lines for an lmhosts file: address, name and #PRE, with #DOM:DOMAIN for a domain "
     "controller (<1C>)."},
    {Option::Answered, nullptr, "answered", nullptr, nullptr, "--answered",
     "List only the hosts that answered (or sent a malformed reply), as nbtscan does; one "
     "line on standard error counts the rest."},
    {Option::MacFormat, nullptr, "mac-format", "FORMAT", "colon", "--mac-format dash",
     "Write the MAC as colon (00:1a:2b:3c:4d:5e, the default, as nbtscan), dash "
     "(00-1A-2B-3C-4D-5E, as nmblookup) or plain (001A2B3C4D5E, as the window)."},
    {Option::CodePage, nullptr, "codepage", "NAME", kDefaultCodePage, "--codepage cp850",
     "Read names in code page NAME: %1 (default %2, as the window)."},
    {Option::Addresses, nullptr, "addresses", nullptr, nullptr, "--addresses",
     "Ask each host that answered, with a NAME QUERY for its computer name <00>, for "
     "every address it registered, and list them."},
    {Option::Discover, nullptr, "discover", "BROADCAST", nullptr, "--discover 192.0.2.255",
     "Send one NAME QUERY for the wildcard name to the broadcast address BROADCAST, "
     "then scan every node that answers within -t. Nothing is broadcast without it."},
    {Option::Diff, nullptr, "diff", "FILE", nullptr, "--diff last.jsonl",
     "Compare with FILE, an earlier --json output, and print only hosts that are new, "
     "gone or changed (with --json as JSON lines); the exit status says whether "
     "anything changed."},
    {Option::Dump, nullptr, "dump", nullptr, nullptr, "--dump 2>dump.txt",
     "Write each datagram received in hexadecimal to standard error, for bug reports."},
    {Option::Quiet, "q", "quiet", nullptr, nullptr, "-q", "No progress line on the terminal."},
    {Option::Version, "v", "version", nullptr, nullptr, "--version", "Show the version."},
};

// The rows are in the enum's order, so an option's row is found by its number.
constexpr bool rowsInOrder() {
    for (std::size_t index = 0; index < std::size(kOptions); ++index) {
        if (kOptions[index].option != static_cast<Option>(index)) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInOrder());

const OptionRow& row(Option option) {
    return kOptions[static_cast<std::size_t>(option)];
}

// What the parser is told of each option: the help's texts, or only what parsing needs.
enum class Described { ForHelp, ForParsing };

// The code pages are the decoder's list, known only at run time by opening each one's
// converter, which only the help needs.
QString helpText(const OptionRow& row, Described described) {
    QString text = QString::fromUtf8(row.help);
    if (row.option == Option::CodePage && described == Described::ForHelp) {
        text = text.arg(supportedCodePages().join(QStringLiteral(", ")),
                        QLatin1StringView(kDefaultCodePage));
    }
    if (row.example != nullptr) {
        text += QStringLiteral(" E.g. ") + QString::fromUtf8(row.example);
    }
    return text;
}

QCommandLineOption commandLineOption(const OptionRow& row, Described described) {
    QStringList names{QString::fromUtf8(row.name)};
    if (row.shortName != nullptr) {
        names.prepend(QString::fromUtf8(row.shortName));
    }
    return QCommandLineOption(names, helpText(row, described), QString::fromUtf8(row.value),
                              QString::fromUtf8(row.byDefault));
}

void describeOptions(QCommandLineParser& parser, Described described) {
    parser.setApplicationDescription(QStringLiteral(
        "Asks each target for its NetBIOS name table (NODE STATUS, UDP port 137) and prints\n"
        "names, types, flags, the MAC address and the statistics the host reports."));
    for (const OptionRow& option : kOptions) {
        parser.addOption(commandLineOption(option, described));
    }
    parser.addPositionalArgument(QStringLiteral("targets"),
                                 QStringLiteral("Addresses (192.0.2.10), CIDR blocks /8 to /32 "
                                                "(192.0.2.0/24), ranges (192.0.2.1-40, "
                                                "192.0.2.250-192.0.3.10), host names."),
                                 QLatin1StringView(kTargetsSyntax));
}

// What the parser read, asked by the option's row.
class GivenOptions {
public:
    explicit GivenOptions(const QCommandLineParser& parser) : parser_(parser) {}

    bool isSet(Option option) const { return parser_.isSet(name(option)); }
    QString value(Option option) const { return parser_.value(name(option)); }
    QStringList values(Option option) const { return parser_.values(name(option)); }
    QStringList positional() const { return parser_.positionalArguments(); }

private:
    static QString name(Option option) { return QString::fromUtf8(row(option).name); }

    const QCommandLineParser& parser_;
};

// A check reads its options into the command line, or says what is wrong with them.
using Fault = std::optional<QString>;
using Check = Fault (*)(const GivenOptions&, CommandLine&);

Fault readTimeout(const GivenOptions& given, CommandLine& line) {
    const bool autoTimeout = given.value(Option::Timeout) == u"auto";
    const auto timeoutMs = autoTimeout ? std::optional<long long>(ScanOptions{}.timeoutMs)
                                       : number(given.value(Option::Timeout), 1, 60000);
    line.scan.adaptiveTimeout = autoTimeout;
    if (!timeoutMs) {
        return QStringLiteral("--timeout must be 1 to 60000 milliseconds, or auto");
    }
    line.scan.timeoutMs = static_cast<int>(*timeoutMs);
    return std::nullopt;
}

// A value that is no number is most likely another tool's -r (send from port 137) with
// the target after it: the message says so.
Fault readRetries(const GivenOptions& given, CommandLine& line) {
    const QString text = given.value(Option::Retries);
    const auto retryCount = number(text, 0, 10);
    if (!retryCount) {
        bool numeric = false;
        text.toLongLong(&numeric);
        return numeric
                   ? QStringLiteral("--retries must be 0 to 10")
                   : QStringLiteral("-r '%1': %2").arg(escapedText(text.toUtf8()), kRetriesHint);
    }
    line.scan.retries = static_cast<int>(*retryCount);
    return std::nullopt;
}

Fault readPort(const GivenOptions& given, CommandLine& line) {
    const auto targetPort = number(given.value(Option::Port), 1, 65535);
    if (!targetPort) {
        return QStringLiteral("--port must be 1 to 65535");
    }
    line.scan.port = static_cast<std::uint16_t>(*targetPort);
    return std::nullopt;
}

Fault readRate(const GivenOptions& given, CommandLine& line) {
    line.scan.rate = kDefaultRate;
    if (!given.isSet(Option::Rate)) {
        return std::nullopt;
    }
    const auto pps = number(given.value(Option::Rate), 1, 1000000);
    if (!pps) {
        return QStringLiteral("--rate must be 1 to 1000000 requests a second");
    }
    line.scan.rate = static_cast<double>(*pps);
    return std::nullopt;
}

Fault readSourcePort(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::SourcePort)) {
        return std::nullopt;
    }
    const auto local = number(given.value(Option::SourcePort), 1, 65535);
    if (!local) {
        return QStringLiteral("--source-port must be 1 to 65535");
    }
    line.scan.sourcePort = static_cast<std::uint16_t>(*local);
    return std::nullopt;
}

// One output form at most; none is the table.
Fault readFormat(const GivenOptions& given, CommandLine& line) {
    constexpr std::pair<Option, OutputFormat> kForms[] = {
        {Option::Summary, OutputFormat::Summary}, {Option::Json, OutputFormat::Json},
        {Option::Csv, OutputFormat::Csv},         {Option::Hosts, OutputFormat::Hosts},
        {Option::Lmhosts, OutputFormat::Lmhosts},
    };
    int chosen = 0;
    for (const auto& [option, format] : kForms) {
        if (given.isSet(option)) {
            line.format = format;
            ++chosen;
        }
    }
    if (chosen > 1) {
        return QStringLiteral("choose one of --summary, --json, --csv, --hosts and --lmhosts");
    }
    line.csvRaw = given.isSet(Option::CsvRaw);
    if (line.csvRaw && line.format != OutputFormat::Csv) {
        return QStringLiteral("--csv-raw changes how --csv writes its cells; give --csv too");
    }
    return std::nullopt;
}

// The changes are written as text or as JSON lines, so --diff takes no other form.
Fault readDiff(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::Diff)) {
        return std::nullopt;
    }
    if (line.format != OutputFormat::Table && line.format != OutputFormat::Json) {
        return QStringLiteral(
            "--diff prints the changes as text, or as JSON lines with --json; it takes no other "
            "output form");
    }
    line.diffFile = given.value(Option::Diff);
    if (line.diffFile.isEmpty()) {
        return QStringLiteral("--diff needs the earlier scan's file");
    }
    return std::nullopt;
}

// --diff lists changes, not hosts.
Fault readAnswered(const GivenOptions& given, CommandLine& line) {
    line.answeredOnly = given.isSet(Option::Answered);
    if (line.answeredOnly && given.isSet(Option::Diff)) {
        return QStringLiteral("--answered chooses the hosts listed; --diff lists changes instead");
    }
    return std::nullopt;
}

// The default is taken as it is, without opening its converter to ask whether the toolkit
// has it: the window reads every name with it, and a scan of ASCII names never needs it.
Fault readCodePage(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::CodePage)) {
        return std::nullopt;
    }
    QString codePageError;
    const auto decoder = NameDecoder::forCodePage(given.value(Option::CodePage), &codePageError);
    if (!decoder) {
        return escapedText(codePageError.toUtf8());
    }
    line.codePage = decoder->codePage();
    return std::nullopt;
}

// Four decimal octets and nothing else: the one address a broadcast goes to is typed out.
// A leading zero is refused as in targets: "010" is 8 to some tools and 10 to others, and
// a broadcast must not go to a network the user did not mean.
Fault readBroadcast(const QString& option, const QString& text, std::uint32_t* address) {
    QString fault;
    const std::optional<std::uint32_t> read = parseDotted(text, &fault);
    if (!read) {
        return QStringLiteral(
                   "%1 '%2': give the broadcast address as four numbers, e.g. 192.0.2.255%3")
            .arg(option, escapedText(text.toUtf8()),
                 fault.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fault));
    }
    if (*read == 0 || (*read >> 28) == 0xE) {
        return QStringLiteral("%1 '%2': not a broadcast address").arg(option, addressText(*read));
    }
    *address = *read;
    return std::nullopt;
}

Fault readDiscover(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::Discover)) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    if (Fault fault =
            readBroadcast(QStringLiteral("--discover"), given.value(Option::Discover), &address)) {
        return fault;
    }
    line.discover = address;
    return std::nullopt;
}

// "NAME" or "NAME#XX": at most 15 printable ASCII characters, sent in upper case as
// nmblookup sends them, and a suffix of two hexadecimal digits.
std::optional<NameToLookUp> nameToLookUp(const QString& text, std::uint8_t suffix) {
    NameToLookUp wanted;
    wanted.suffix = suffix;
    QString name = text;
    if (const qsizetype hash = text.lastIndexOf(u'#'); hash >= 0) {
        bool ok = false;
        const QString digits = text.mid(hash + 1);
        const uint value = digits.toUInt(&ok, 16);
        if (!ok || digits.size() != 2 || digits.startsWith(u'+')) {
            return std::nullopt;
        }
        wanted.suffix = static_cast<std::uint8_t>(value);
        name = text.left(hash);
    }
    if (name.isEmpty() || name.size() > 15 ||
        !std::all_of(name.begin(), name.end(), [](QChar c) { return c > u' ' && c < u'\x7F'; })) {
        return std::nullopt;
    }
    wanted.name = name.toUpper();
    wanted.bytes.fill(' ');
    for (qsizetype i = 0; i < wanted.name.size(); ++i) {
        wanted.bytes[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(wanted.name[i].unicode());
    }
    return wanted;
}

// WORKGROUP<1D>, the name of a workgroup's master browser; "-" for __MSBROWSE__<01>, the
// name every master browser holds (nmblookup -M -- -).
std::optional<NameToLookUp> masterToLookUp(const QString& text) {
    if (text != u"-") {
        return text.contains(u'#') ? std::nullopt : nameToLookUp(text, 0x1D);
    }
    NameToLookUp browse{QStringLiteral("__MSBROWSE__"), {}, 0x01};
    const char bytes[] = "\x01\x02__MSBROWSE__\x02";
    std::copy(bytes, bytes + browse.bytes.size(), browse.bytes.begin());
    return browse;
}

// --lookup and --master ask one name server or one broadcast address, and are no scan.
Fault readLookup(const GivenOptions& given, CommandLine& line) {
    line.master = given.isSet(Option::Master);
    line.scanMaster = given.isSet(Option::ScanMaster);
    const bool asking = line.master || given.isSet(Option::Lookup);
    if (line.scanMaster && !line.master) {
        return QStringLiteral("--scan asks the master browser that --master finds; give --master");
    }
    if (!asking) {
        if (given.isSet(Option::Server) || given.isSet(Option::Broadcast)) {
            return QStringLiteral("--server and --broadcast say whom --lookup or --master asks");
        }
        return std::nullopt;
    }
    if (line.master && given.isSet(Option::Lookup)) {
        return QStringLiteral("choose one of --lookup and --master");
    }
    line.lookup = line.master ? masterToLookUp(given.value(Option::Master))
                              : nameToLookUp(given.value(Option::Lookup), 0x00);
    if (!line.lookup) {
        return line.master
                   ? QStringLiteral(
                         "--master takes a workgroup name of 1 to 15 characters, or - for any "
                         "master browser")
                   : QStringLiteral(
                         "--lookup takes a NetBIOS name of 1 to 15 characters, #XX after it "
                         "for the suffix, e.g. FILES#20");
    }
    if (given.isSet(Option::Server) == given.isSet(Option::Broadcast)) {
        return QStringLiteral(
                   "%1 asks one name server (--server ADDRESS) or one broadcast address "
                   "(--broadcast "
                   "BROADCAST); give one of them")
            .arg(line.master ? QStringLiteral("--master") : QStringLiteral("--lookup"));
    }
    line.serverIsBroadcast = given.isSet(Option::Broadcast);
    if (line.serverIsBroadcast) {
        return readBroadcast(QStringLiteral("--broadcast"), given.value(Option::Broadcast),
                             &line.server);
    }
    const auto server = parseDotted(given.value(Option::Server));
    if (!server || *server == 0 || (*server >> 28) == 0xE || *server == 0xFFFFFFFFu) {
        return QStringLiteral("--server '%1': give the name server's address, e.g. 192.0.2.2")
            .arg(escapedText(given.value(Option::Server).toUtf8()));
    }
    line.server = *server;
    return std::nullopt;
}

Fault readFindSpoofers(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::FindSpoofers)) {
        return std::nullopt;
    }
    if (line.lookup) {
        return QStringLiteral("--find-spoofers asks by itself; leave out --lookup and --master");
    }
    std::uint32_t address = 0;
    if (Fault fault = readBroadcast(QStringLiteral("--find-spoofers"),
                                    given.value(Option::FindSpoofers), &address)) {
        return fault;
    }
    line.spooferBroadcast = address;
    return std::nullopt;
}

// What lookups write: the four forms of a scan, and no targets to scan.
Fault readLookupForm(const GivenOptions& given, CommandLine& line) {
    if (!line.lookup && !line.spooferBroadcast) {
        return std::nullopt;
    }
    if (line.format == OutputFormat::Hosts || line.format == OutputFormat::Lmhosts ||
        given.isSet(Option::Diff) || given.isSet(Option::Resume) || line.discover ||
        !given.positional().isEmpty() || given.isSet(Option::File)) {
        return QStringLiteral(
            "--lookup, --master and --find-spoofers ask no targets; they write a table, "
            "--summary, --json or --csv");
    }
    return std::nullopt;
}

Fault readMacFormat(const GivenOptions& given, CommandLine& line) {
    constexpr std::pair<const char*, MacFormat> kForms[] = {
        {"colon", MacFormat::Colon}, {"dash", MacFormat::Dash}, {"plain", MacFormat::Plain}};
    const QString mac = given.value(Option::MacFormat);
    for (const auto& [name, format] : kForms) {
        if (mac.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0) {
            line.mac = format;
            return std::nullopt;
        }
    }
    return QStringLiteral("--mac-format must be colon, dash or plain");
}

Fault readOrder(const GivenOptions& given, CommandLine& line) {
    TargetSelection& selection = line.scan.selection;
    const QString order = given.value(Option::Order);
    if (order == u"random") {
        selection.order = TargetOrder::Random;
    } else if (order != u"given") {
        return QStringLiteral("--order must be given or random");
    }
    if (given.isSet(Option::Seed)) {
        bool ok = false;
        const QString text = given.value(Option::Seed);
        selection.seed = text.toULongLong(&ok);
        if (!ok || text.startsWith(u'+')) {
            return QStringLiteral("--seed must be 0 to 18446744073709551615");
        }
        if (selection.order != TargetOrder::Random) {
            return QStringLiteral("--seed is the seed of --order random; give that too");
        }
    } else if (selection.order == TargetOrder::Random) {
        std::random_device device;
        selection.seed = (std::uint64_t{device()} << 32) | device();
        line.seedChosen = true;
    }
    return std::nullopt;
}

// K/N with 1 <= K <= N. The shares of a random order are shares of one permutation, so
// every run must be given its seed.
Fault readShard(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::Shard)) {
        return std::nullopt;
    }
    const QStringList parts = given.value(Option::Shard).split(u'/');
    const auto count = parts.size() == 2 ? number(parts[1], 1, 1000000) : std::nullopt;
    const auto share = count ? number(parts[0], 1, *count) : std::nullopt;
    if (!share || parts[0].startsWith(u'+') || parts[1].startsWith(u'+')) {
        return QStringLiteral("--shard must be K/N with 1 <= K <= N <= 1000000, e.g. 2/4");
    }
    if (line.seedChosen) {
        return QStringLiteral("--shard with --order random needs --seed, the same for every share");
    }
    line.scan.selection.shard = static_cast<std::uint32_t>(*share);
    line.scan.selection.shards = static_cast<std::uint32_t>(*count);
    return std::nullopt;
}

// What a run leaves out: exclusions, read with the targets, and an earlier scan's hosts.
// An interrupted scan's file is JSON lines, and so is what continues it.
Fault readLeftOut(const GivenOptions& given, CommandLine& line) {
    for (const QString& list : given.values(Option::Exclude)) {
        line.exclusions += list.split(u',', Qt::SkipEmptyParts);
    }
    line.exclusionFiles = given.values(Option::ExcludeFile);
    if (!given.isSet(Option::Resume)) {
        return std::nullopt;
    }
    line.resumeFile = given.value(Option::Resume);
    if (line.format != OutputFormat::Json || given.isSet(Option::Diff)) {
        return QStringLiteral(
            "--resume continues an interrupted --json output; give --json too (and no --diff)");
    }
    if (line.resumeFile.isEmpty()) {
        return QStringLiteral("--resume needs the interrupted scan's file");
    }
    return std::nullopt;
}

// Targets, a file of them, or discovery's answers: a scan needs one of them.
Fault readTargets(const GivenOptions& given, CommandLine& line) {
    line.targets = given.positional();
    line.files = given.values(Option::File);
    if (line.targets.isEmpty() && line.files.isEmpty() && !line.discover && !line.lookup &&
        !line.spooferBroadcast) {
        return QStringLiteral("no targets given");
    }
    return std::nullopt;
}

// The options that take no value and cannot be wrong. --addresses asks every address a
// host registered, so their answers may come from an address other than the one asked.
void readSwitches(const GivenOptions& given, CommandLine& line) {
    line.addresses = given.isSet(Option::Addresses);
    line.scan.acceptOtherAddress = line.addresses;
    line.dump = given.isSet(Option::Dump);
    line.quiet = given.isSet(Option::Quiet);
    line.keepBlockEnds = given.isSet(Option::AllAddresses);
}

// In this order: with several faults the first of them is the one the user reads.
constexpr Check kChecks[] = {
    readTimeout, readRetries,  readPort,     readRate,         readSourcePort, readFormat,
    readDiff,    readAnswered, readCodePage, readDiscover,     readMacFormat,  readOrder,
    readShard,   readLeftOut,  readLookup,   readFindSpoofers, readLookupForm, readTargets,
};

// Qt's parser takes the program's name from the application object, which the scanner does
// without; its usage line is written here, with the name the program was started by.
CommandLine helpLine(const QString& program) {
    QCommandLineParser parser;
    describeOptions(parser, Described::ForHelp);
    const QString text = parser.helpText();
    CommandLine line;
    line.action = CommandLine::Action::Help;
    line.text =
        QStringLiteral("Usage: %1 [options] %2").arg(program, QLatin1StringView(kTargetsSyntax)) +
        text.mid(text.indexOf(u'\n')) + QLatin1StringView(kExamples);
    return line;
}

// nbtscan's -v lists every name; here it shows the version and takes no targets.
CommandLine versionLine(const GivenOptions& given) {
    if (!given.positional().isEmpty()) {
        return usage(QStringLiteral(
            "-v shows the version; for nbtscan's verbose listing of every name, leave it out "
            "(the table lists every name; --summary gives one line a host)"));
    }
    CommandLine line;
    line.action = CommandLine::Action::Version;
    return line;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    describeOptions(parser, Described::ForParsing);
    if (!parser.parse(arguments)) {
        return usage(parserMessage(parser));
    }
    const GivenOptions given(parser);
    if (given.isSet(Option::Help)) {
        return helpLine(arguments.value(0));
    }
    if (given.isSet(Option::Version)) {
        return versionLine(given);
    }
    CommandLine line;
    line.action = CommandLine::Action::Scan;
    for (const Check check : kChecks) {
        if (Fault fault = check(given, line)) {
            return usage(*std::move(fault));
        }
    }
    readSwitches(given, line);
    return line;
}

}  // namespace cli
