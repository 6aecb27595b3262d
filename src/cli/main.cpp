// norvex-cli: NetBIOS node status of many hosts at once, for reading or for scripts.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/scan_engine.h"
#include "cli/target_list.h"
#include "sockets/application.h"

namespace {

enum ExitCode { kAllAnswered = 0, kSomeUnanswered = 1, kUsage = 2, kCannotScan = 3 };

// More hosts than this get a progress line on a terminal.
constexpr std::uint64_t kProgressAbove = 8;

const char kExamples[] =
    "\nExamples:\n"
    "  norvex-cli 192.0.2.10                      one host, as a table\n"
    "  norvex-cli 192.0.2.0/24 --summary          a block, one line per host\n"
    "  norvex-cli 192.0.2.1-40 192.0.2.250-192.0.3.10 --csv >names.csv\n"
    "  norvex-cli -f hosts.txt --json | jq .computer_name\n"
    "  printf '%s\\n' fileserver 192.0.2.7 | norvex-cli -f - -t 500 -r 2\n"
    "  norvex-cli 198.51.100.0/22 --rate 200 -q --summary\n"
    "  norvex-cli --source-port 137 192.0.2.10    for hosts that answer only port 137\n"
    "\nExit status: 0 every target answered, 1 some did not, 2 usage error,\n"
    "3 the scan could not run.\n";

int usageError(const QString& message) {
    std::fprintf(stderr, "norvex-cli: %s\nTry 'norvex-cli --help'.\n",
                 message.toLocal8Bit().constData());
    return kUsage;
}

std::optional<long long> number(const QCommandLineParser& parser, const QString& name,
                                long long low, long long high) {
    bool ok = false;
    const long long value = parser.value(name).toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(norvex::kVersionMajor)
                                                .arg(norvex::kVersionMinor)
                                                .arg(norvex::kVersionRevision));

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
                       "(1 to 60000, default 900); one silent by then has no reply. "
                       "E.g. -t 300"),
        QStringLiteral("MS"), QStringLiteral("900"));
    const QCommandLineOption retries(
        {QStringLiteral("r"), QStringLiteral("retries")},
        QStringLiteral("Resend up to N times to a host not yet answered, evenly inside "
                       "its -t time: request k goes k*MS/(N+1) after the first (0 to 10, "
                       "default 5). E.g. -r 0"),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Send at most PPS requests a second (default: no "
                                                 "limit). E.g. --rate 100"),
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
    const QCommandLineOption summary(QStringLiteral("summary"),
                                     QStringLiteral("One line per host: address, computer name, "
                                                    "workgroup, user, MAC. E.g. --summary"));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("One JSON object per host and line, every decoded field. "
                       "E.g. --json"));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("CSV with a header row, one row per name. E.g. --csv"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("No progress line on the terminal. E.g. -q"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version. E.g. --version"));
    parser.addOptions(
        {help, file, timeout, retries, rate, sourcePort, port, summary, json, csv, quiet, version});
    parser.addPositionalArgument(QStringLiteral("targets"),
                                 QStringLiteral("Addresses (192.0.2.10), CIDR blocks /8 to /32 "
                                                "(192.0.2.0/24), ranges (192.0.2.1-40, "
                                                "192.0.2.250-192.0.3.10), host names."),
                                 QStringLiteral("[targets...]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        std::fputs(kExamples, stdout);
        return kAllAnswered;
    }
    if (parser.isSet(version)) {
        std::printf("norvex-cli %s\n",
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        return kAllAnswered;
    }

    cli::ScanOptions options;
    const auto timeoutMs = number(parser, timeout.names().last(), 1, 60000);
    const auto retryCount = number(parser, retries.names().last(), 0, 10);
    const auto targetPort = number(parser, port.names().last(), 1, 65535);
    if (!timeoutMs) {
        return usageError(QStringLiteral("--timeout must be 1 to 60000 milliseconds"));
    }
    if (!retryCount) {
        return usageError(QStringLiteral("--retries must be 0 to 10"));
    }
    if (!targetPort) {
        return usageError(QStringLiteral("--port must be 1 to 65535"));
    }
    options.timeoutMs = static_cast<int>(*timeoutMs);
    options.retries = static_cast<int>(*retryCount);
    options.port = static_cast<std::uint16_t>(*targetPort);
    if (parser.isSet(rate)) {
        const auto pps = number(parser, rate.names().last(), 1, 1000000);
        if (!pps) {
            return usageError(QStringLiteral("--rate must be 1 to 1000000 requests a second"));
        }
        options.rate = static_cast<double>(*pps);
    }
    if (parser.isSet(sourcePort)) {
        const auto local = number(parser, sourcePort.names().last(), 1, 65535);
        if (!local) {
            return usageError(QStringLiteral("--source-port must be 1 to 65535"));
        }
        options.sourcePort = static_cast<std::uint16_t>(*local);
    }
    const int formats =
        int{parser.isSet(summary)} + int{parser.isSet(json)} + int{parser.isSet(csv)};
    if (formats > 1) {
        return usageError(QStringLiteral("choose one of --summary, --json and --csv"));
    }
    const cli::OutputFormat format = parser.isSet(summary) ? cli::OutputFormat::Summary
                                     : parser.isSet(json)  ? cli::OutputFormat::Json
                                     : parser.isSet(csv)   ? cli::OutputFormat::Csv
                                                           : cli::OutputFormat::Table;

    cli::TargetList targets;
    for (const QString& word : parser.positionalArguments()) {
        if (const QString fault = targets.add(word); !fault.isEmpty()) {
            return usageError(fault);
        }
    }
    for (const QString& path : parser.values(file)) {
        if (const QString fault = targets.addFile(path); !fault.isEmpty()) {
            return usageError(fault);
        }
    }
    if (targets.size() == 0) {
        return usageError(QStringLiteral("no targets given"));
    }

    cli::ScanEngine engine(targets, options);
    if (const QString fault = engine.open(); !fault.isEmpty()) {
        std::fprintf(stderr, "norvex-cli: cannot scan: %s\n", fault.toLocal8Bit().constData());
        return kCannotScan;
    }
    QTextStream out(stdout);
    const std::unique_ptr<cli::ResultWriter> writer = cli::makeWriter(format, out);
    std::optional<cli::ProgressLine> progress;
    if (!parser.isSet(quiet) && ::isatty(STDERR_FILENO) == 1 && targets.size() > kProgressAbove) {
        progress.emplace(stderr);
    }
    const cli::ScanCounters counters =
        engine.run([&writer](const cli::HostResult& host) { writer->write(host); },
                   [&progress](const cli::ScanCounters& now) {
                       if (progress) {
                           progress->show(now);
                       }
                   });
    return counters.answered == counters.total ? kAllAnswered : kSomeUnanswered;
}
