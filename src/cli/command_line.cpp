#include "cli/command_line.h"

#include <QCommandLineParser>
#include <optional>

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
    "failed: disk full, closed pipe). With --diff: 0 nothing changed, 1 something did.\n";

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

// Qt's parser writes "Unknown option 'x'."; every message here is lower case without a
// final stop, and an option of another tool gets its hint.
QString parserMessage(const QCommandLineParser& parser) {
    QString text = escapedText(parser.errorText().toUtf8());
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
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

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Asks each target for its NetBIOS name table (NODE STATUS, UDP port 137) and prints\n"
        "names, types, flags, the MAC address and the statistics the host reports."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption file(
        {QStringLiteral("f"), QStringLiteral("file")},
        QStringLiteral("Read targets from FILE, '-' for standard input; one or "
                       "more a line, '#' starts a comment. E.g. -f hosts.txt"),
        QStringLiteral("FILE"));
    const QCommandLineOption timeout(
        {QStringLiteral("t"), QStringLiteral("timeout")},
        QStringLiteral("Give each host MS milliseconds from its first request to answer "
                       "(1 to 60000, default 900); one silent by then has no reply, and "
                       "answers that come later are named on standard error with a -t that "
                       "would have waited for them. 'auto' follows the round trips of the "
                       "hosts that answer (smoothed round trip plus four deviations, as TCP), "
                       "between 900 and 10000, 3000 until the first answer: for slow links; "
                       "not the default, as a scan where nothing answers then takes 5.5 s. "
                       "E.g. -t 300, -t auto"),
        QStringLiteral("MS"), QStringLiteral("900"));
    const QCommandLineOption retries(
        {QStringLiteral("r"), QStringLiteral("retries")},
        QStringLiteral("Resend up to N times to a host not yet answered, evenly inside "
                       "its -t time: request k goes k*MS/(N+1) after the first (0 to 10, "
                       "default 5). E.g. -r 0"),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Send at most PPS requests a second (1 to "
                                                 "1000000, default 4000). The default is gentle "
                                                 "on a real network, about 3 Mbit/s, and still "
                                                 "lets a /24 with its resends end within its "
                                                 "-t time; --rate 1000 keeps within the 1000 "
                                                 "ICMP errors a second a Linux router sends, "
                                                 "so none of its reports of unreachable "
                                                 "addresses is lost; raise it for large blocks "
                                                 "on a fast link. E.g. --rate 100000"),
                                  QStringLiteral("PPS"));
    const QCommandLineOption sourcePort(
        QStringLiteral("source-port"),
        QStringLiteral("Send from local UDP port PORT (137 needs root or "
                       "CAP_NET_BIND_SERVICE). E.g. --source-port 137"),
        QStringLiteral("PORT"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Ask the targets' UDP port PORT (default 137). "
                                                 "E.g. --port 1137"),
                                  QStringLiteral("PORT"), QStringLiteral("137"));
    const QCommandLineOption allAddresses(
        QStringLiteral("all-addresses"),
        QStringLiteral("Keep the network and broadcast addresses of CIDR blocks of /30 or "
                       "wider, which are left out otherwise. E.g. --all-addresses"));
    const QCommandLineOption summary(
        QStringLiteral("summary"), QStringLiteral("One line per host: address, computer name, "
                                                  "workgroup, user, MAC, aliases. E.g. --summary"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("One JSON object per host and line, every decoded field. "
                       "E.g. --json"));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("CSV with a header row, one row per name. E.g. --csv"));
    const QCommandLineOption macFormat(
        QStringLiteral("mac-format"),
        QStringLiteral("Write the MAC as colon (00:1a:2b:3c:4d:5e, the default, as nbtscan), "
                       "dash (00-1A-2B-3C-4D-5E, as nmblookup) or plain (001A2B3C4D5E, as "
                       "the window). E.g. --mac-format dash"),
        QStringLiteral("FORMAT"), QStringLiteral("colon"));
    const QCommandLineOption hosts(
        QStringLiteral("hosts"),
        QStringLiteral("Lines for /etc/hosts: address, computer name and aliases, for each host "
                       "that answered; names a host name cannot hold become comment lines. "
                       "E.g. --hosts"));
    const QCommandLineOption lmhosts(
        QStringLiteral("lmhosts"),
        QStringLiteral("Lines for an lmhosts file: address, name and #PRE, with #DOM:DOMAIN for "
                       "a domain controller (<1C>). E.g. --lmhosts"));
    const QCommandLineOption codePage(
        QStringLiteral("codepage"),
        QStringLiteral("Read names in code page NAME: %1 (default %2, as the window). "
                       "E.g. --codepage cp850")
            .arg(supportedCodePages().join(QStringLiteral(", ")),
                 QLatin1StringView(kDefaultCodePage)),
        QStringLiteral("NAME"), QLatin1StringView(kDefaultCodePage));
    const QCommandLineOption addresses(
        QStringLiteral("addresses"),
        QStringLiteral("Ask each host that answered, with a NAME QUERY for its computer name "
                       "<00>, for every address it registered, and list them. "
                       "E.g. --addresses"));
    const QCommandLineOption discover(
        QStringLiteral("discover"),
        QStringLiteral("Send one NAME QUERY for the wildcard name to the broadcast address "
                       "BROADCAST, then scan every node that answers within -t. Nothing is "
                       "broadcast without it. E.g. --discover 192.0.2.255"),
        QStringLiteral("BROADCAST"));
    const QCommandLineOption diff(
        QStringLiteral("diff"),
        QStringLiteral("Compare with FILE, an earlier --json output, and print only hosts "
                       "that are new, gone or changed (with --json as JSON lines); the exit "
                       "status says whether anything changed. E.g. --diff last.jsonl"),
        QStringLiteral("FILE"));
    const QCommandLineOption dump(
        QStringLiteral("dump"),
        QStringLiteral("Write each datagram received in hexadecimal to standard error, for "
                       "bug reports. E.g. --dump 2>dump.txt"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress line on the terminal. E.g. -q"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version. E.g. --version"));
    parser.addOptions({help,         file,      timeout,  retries, rate,  sourcePort, port,
                       allAddresses, summary,   json,     csv,     hosts, lmhosts,    macFormat,
                       codePage,     addresses, discover, diff,    dump,  quiet,      version});
    parser.addPositionalArgument(QStringLiteral("targets"),
                                 QStringLiteral("Addresses (192.0.2.10), CIDR blocks /8 to /32 "
                                                "(192.0.2.0/24), ranges (192.0.2.1-40, "
                                                "192.0.2.250-192.0.3.10), host names."),
                                 QStringLiteral("[targets...]"));

    if (!parser.parse(arguments)) {
        return usage(parserMessage(parser));
    }
    if (parser.isSet(help)) {
        CommandLine line;
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText() + QLatin1StringView(kExamples);
        return line;
    }
    if (parser.isSet(version)) {
        if (!parser.positionalArguments().isEmpty()) {
            return usage(QStringLiteral(
                "-v shows the version; for nbtscan's verbose listing of every name, leave it "
                "out (the table lists every name; --summary gives one line a host)"));
        }
        CommandLine line;
        line.action = CommandLine::Action::Version;
        return line;
    }

    CommandLine line;
    line.action = CommandLine::Action::Scan;
    const bool autoTimeout = parser.value(timeout) == u"auto";
    const auto timeoutMs = autoTimeout ? std::optional<long long>(ScanOptions{}.timeoutMs)
                                       : number(parser.value(timeout), 1, 60000);
    if (!timeoutMs) {
        return usage(QStringLiteral("--timeout must be 1 to 60000 milliseconds, or auto"));
    }
    const QString retriesText = parser.value(retries);
    const auto retryCount = number(retriesText, 0, 10);
    if (!retryCount) {
        bool numeric = false;
        retriesText.toLongLong(&numeric);
        return usage(numeric ? QStringLiteral("--retries must be 0 to 10")
                             : QStringLiteral("-r '%1': %2")
                                   .arg(escapedText(retriesText.toUtf8()), kRetriesHint));
    }
    const auto targetPort = number(parser.value(port), 1, 65535);
    if (!targetPort) {
        return usage(QStringLiteral("--port must be 1 to 65535"));
    }
    line.scan.timeoutMs = static_cast<int>(*timeoutMs);
    line.scan.adaptiveTimeout = autoTimeout;
    line.scan.retries = static_cast<int>(*retryCount);
    line.scan.port = static_cast<std::uint16_t>(*targetPort);
    line.scan.rate = kDefaultRate;
    if (parser.isSet(rate)) {
        const auto pps = number(parser.value(rate), 1, 1000000);
        if (!pps) {
            return usage(QStringLiteral("--rate must be 1 to 1000000 requests a second"));
        }
        line.scan.rate = static_cast<double>(*pps);
    }
    if (parser.isSet(sourcePort)) {
        const auto local = number(parser.value(sourcePort), 1, 65535);
        if (!local) {
            return usage(QStringLiteral("--source-port must be 1 to 65535"));
        }
        line.scan.sourcePort = static_cast<std::uint16_t>(*local);
    }
    const int formats = int{parser.isSet(summary)} + int{parser.isSet(json)} +
                        int{parser.isSet(csv)} + int{parser.isSet(hosts)} +
                        int{parser.isSet(lmhosts)};
    if (formats > 1) {
        return usage(
            QStringLiteral("choose one of --summary, --json, --csv, --hosts and --lmhosts"));
    }
    line.format = parser.isSet(summary)   ? OutputFormat::Summary
                  : parser.isSet(json)    ? OutputFormat::Json
                  : parser.isSet(csv)     ? OutputFormat::Csv
                  : parser.isSet(hosts)   ? OutputFormat::Hosts
                  : parser.isSet(lmhosts) ? OutputFormat::Lmhosts
                                          : OutputFormat::Table;
    if (parser.isSet(diff)) {
        if (line.format != OutputFormat::Table && line.format != OutputFormat::Json) {
            return usage(QStringLiteral(
                "--diff prints the changes as text, or as JSON lines with --json; it takes no "
                "other output form"));
        }
        line.diffFile = parser.value(diff);
        if (line.diffFile.isEmpty()) {
            return usage(QStringLiteral("--diff needs the earlier scan's file"));
        }
    }
    QString codePageError;
    const auto decoder = NameDecoder::forCodePage(parser.value(codePage), &codePageError);
    if (!decoder) {
        return usage(escapedText(codePageError.toUtf8()));
    }
    line.codePage = decoder->codePage();
    line.addresses = parser.isSet(addresses);
    line.scan.acceptOtherAddress = line.addresses;
    line.dump = parser.isSet(dump);
    if (parser.isSet(discover)) {
        const QString text = parser.value(discover);
        // Four decimal octets and nothing else: the one address it sends to is typed out.
        // A leading zero is refused as in targets: "010" is 8 to some tools and 10 to others,
        // and a broadcast must not go to a network the user did not mean.
        QString fault;
        line.discover = parseDotted(text, &fault);
        if (!line.discover) {
            return usage(
                QStringLiteral("--discover '%1': give the broadcast address as four "
                               "numbers, e.g. 192.0.2.255%2")
                    .arg(escapedText(text.toUtf8()),
                         fault.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fault)));
        }
        if (*line.discover == 0 || (*line.discover >> 28) == 0xE) {
            return usage(QStringLiteral("--discover '%1': not a broadcast address")
                             .arg(addressText(*line.discover)));
        }
    }
    const QString mac = parser.value(macFormat);
    if (mac == u"colon") {
        line.mac = MacFormat::Colon;
    } else if (mac == u"dash") {
        line.mac = MacFormat::Dash;
    } else if (mac == u"plain") {
        line.mac = MacFormat::Plain;
    } else {
        return usage(QStringLiteral("--mac-format must be colon, dash or plain"));
    }
    line.quiet = parser.isSet(quiet);
    line.keepBlockEnds = parser.isSet(allAddresses);
    line.targets = parser.positionalArguments();
    line.files = parser.values(file);
    if (line.targets.isEmpty() && line.files.isEmpty() && !line.discover) {
        return usage(QStringLiteral("no targets given"));
    }
    return line;
}

}  // namespace cli
