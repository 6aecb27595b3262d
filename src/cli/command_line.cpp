#include "cli/command_line.h"

#include <QCommandLineParser>
#include <optional>
#include <utility>

#include "scan/target_list.h"

namespace cli {

namespace {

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
    Summary,
    Json,
    Csv,
    CsvRaw,
    Hosts,
    Lmhosts,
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
    {Option::Summary, nullptr, "summary", nullptr, nullptr, "--summary",
     "One line per host: address, computer name, workgroup, user, MAC, aliases."},
    {Option::Json, nullptr, "json", nullptr, nullptr, "--json",
     "One JSON object per host and line, every decoded field."},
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

// The code pages are the decoder's list, known only at run time.
QString helpText(const OptionRow& row) {
    QString text = QString::fromUtf8(row.help);
    if (row.option == Option::CodePage) {
        text = text.arg(supportedCodePages().join(QStringLiteral(", ")),
                        QLatin1StringView(kDefaultCodePage));
    }
    if (row.example != nullptr) {
        text += QStringLiteral(" E.g. ") + QString::fromUtf8(row.example);
    }
    return text;
}

QCommandLineOption commandLineOption(const OptionRow& row) {
    QStringList names{QString::fromUtf8(row.name)};
    if (row.shortName != nullptr) {
        names.prepend(QString::fromUtf8(row.shortName));
    }
    return QCommandLineOption(names, helpText(row), QString::fromUtf8(row.value),
                              QString::fromUtf8(row.byDefault));
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Asks each target for its NetBIOS name table (NODE STATUS, UDP port 137) and prints\n"
        "names, types, flags, the MAC address and the statistics the host reports."));
    for (const OptionRow& option : kOptions) {
        parser.addOption(commandLineOption(option));
    }
    parser.addPositionalArgument(QStringLiteral("targets"),
                                 QStringLiteral("Addresses (192.0.2.10), CIDR blocks /8 to /32 "
                                                "(192.0.2.0/24), ranges (192.0.2.1-40, "
                                                "192.0.2.250-192.0.3.10), host names."),
                                 QStringLiteral("[targets...]"));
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

Fault readCodePage(const GivenOptions& given, CommandLine& line) {
    QString codePageError;
    const auto decoder = NameDecoder::forCodePage(given.value(Option::CodePage), &codePageError);
    if (!decoder) {
        return escapedText(codePageError.toUtf8());
    }
    line.codePage = decoder->codePage();
    return std::nullopt;
}

Fault readDiscover(const GivenOptions& given, CommandLine& line) {
    if (!given.isSet(Option::Discover)) {
        return std::nullopt;
    }
    const QString text = given.value(Option::Discover);
    // Four decimal octets and nothing else: the one address it sends to is typed out.
    // A leading zero is refused as in targets: "010" is 8 to some tools and 10 to others,
    // and a broadcast must not go to a network the user did not mean.
    QString fault;
    line.discover = parseDotted(text, &fault);
    if (!line.discover) {
        return QStringLiteral(
                   "--discover '%1': give the broadcast address as four numbers, e.g. "
                   "192.0.2.255%2")
            .arg(escapedText(text.toUtf8()),
                 fault.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fault));
    }
    if (*line.discover == 0 || (*line.discover >> 28) == 0xE) {
        return QStringLiteral("--discover '%1': not a broadcast address")
            .arg(addressText(*line.discover));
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

// Targets, a file of them, or discovery's answers: a scan needs one of them.
Fault readTargets(const GivenOptions& given, CommandLine& line) {
    line.targets = given.positional();
    line.files = given.values(Option::File);
    if (line.targets.isEmpty() && line.files.isEmpty() && !line.discover) {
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
    readTimeout, readRetries,  readPort,     readRate,      readSourcePort, readFormat,
    readDiff,    readCodePage, readDiscover, readMacFormat, readTargets,
};

CommandLine helpLine(const QCommandLineParser& parser) {
    CommandLine line;
    line.action = CommandLine::Action::Help;
    line.text = parser.helpText() + QLatin1StringView(kExamples);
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
    describeOptions(parser);
    if (!parser.parse(arguments)) {
        return usage(parserMessage(parser));
    }
    const GivenOptions given(parser);
    if (given.isSet(Option::Help)) {
        return helpLine(parser);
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
