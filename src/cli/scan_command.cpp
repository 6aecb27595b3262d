#include "cli/scan_command.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <algorithm>
#include <optional>

#include "cli/code_page.h"
#include "cli/dumping_socket.h"
#include "cli/name_query_round.h"
#include "cli/output.h"
#include "cli/posix_datagram_socket.h"
#include "cli/progress_line.h"
#include "cli/scan_diff.h"
#include "cli/scan_record.h"
#include "cli/target_list.h"

namespace cli {

namespace {

// More hosts than this get a progress line on a terminal.
constexpr std::uint64_t kProgressAbove = 8;

// Thrown from the result callback when standard output has failed: the rest of the scan
// would be lost, so it ends there.
struct OutputFailed {};

void say(std::FILE* err, const QString& message) {
    std::fprintf(err, "norvex-cli: %s\n", message.toLocal8Bit().constData());
}

int usageError(std::FILE* err, const QString& message) {
    say(err, message);
    std::fputs("Try 'norvex-cli --help'.\n", err);
    return kUsage;
}

// Standard output failed: said, unless its reader has gone.
int outputFailed(const OutputSink& out, std::FILE* err) {
    if (!out.readerGone()) {
        say(err, out.error());
    }
    return kOutputFailed;
}

int writeOnly(const QString& text, const Console& console) {
    OutputSink out(console.out);
    if (!out.write(text)) {
        return outputFailed(out, console.err);
    }
    return kAllAnswered;
}

// Where a phase's socket comes from: the one the tests give, or a new one of the system's;
// with --dump, whatever it receives is shown on the way.
class PhaseSocket {
public:
    PhaseSocket(const Resources& resources, bool allowBroadcast,
                const std::function<void(const QString&)>* dump)
        : system_(allowBroadcast) {
        DatagramSocket& raw = resources.socket != nullptr ? *resources.socket : system_;
        if (dump != nullptr) {
            dumping_.emplace(raw, *dump);
        }
        socket_ = dumping_ ? static_cast<DatagramSocket*>(&*dumping_) : &raw;
    }
    DatagramSocket& get() { return *socket_; }

private:
    PosixDatagramSocket system_;
    std::optional<DumpingSocket> dumping_;
    DatagramSocket* socket_ = nullptr;
};

// The NAME QUERY for each answering host's computer name, on the scan's socket.
void askRegisteredAddresses(std::vector<HostResult>& results, DatagramSocket& socket,
                            ScanClock& clock, const ScanOptions& options) {
    std::vector<NameQueryTarget> asked;
    std::vector<HostResult*> askedFor;
    for (HostResult& result : results) {
        if (result.outcome != Outcome::Answered) {
            continue;
        }
        const auto computer = std::find_if(result.reply.names.begin(), result.reply.names.end(),
                                           [](const basNetBios::DecodedName& name) {
                                               return basNetBios::NamesComputer(name.row);
                                           });
        if (computer == result.reply.names.end()) {
            result.registered =
                RegisteredAddresses{{}, QStringLiteral("no computer name to ask for")};
            continue;
        }
        asked.push_back({result.address, computer->rawName, computer->suffix});
        askedFor.push_back(&result);
    }
    if (asked.empty()) {
        return;
    }
    const std::vector<RegisteredAddresses> found = AskRegisteredAddresses(
        socket, clock, asked, {options.port, options.timeoutMs, options.retries});
    for (std::size_t i = 0; i < found.size(); ++i) {
        askedFor[i]->registered = found[i];
    }
}

// The earlier scan for --diff, its left-out lines said on standard error; nullopt when it
// cannot serve.
std::optional<ScanFile> previousScan(const QString& path, std::FILE* err) {
    ScanFile file = ReadScanFile(path);
    if (!file.error.isEmpty()) {
        say(err, QStringLiteral("cannot compare with %1: %2").arg(path, file.error));
        return std::nullopt;
    }
    for (const QString& problem : file.problems) {
        say(err, QStringLiteral("%1: %2, left out").arg(path, problem));
    }
    if (const int more = file.problemCount - static_cast<int>(file.problems.size()); more > 0) {
        say(err, QStringLiteral("%1: %2 more lines left out").arg(path).arg(more));
    }
    return file;
}

// Only what changed since the earlier scan, as text or JSON lines; the exit status says
// whether anything did.
int writeDiff(const CommandLine& line, const ScanFile& previous,
              const std::vector<HostResult>& results, const TargetList& targets,
              const OutputSettings& settings, OutputSink& out, std::FILE* err) {
    ScanHosts current;
    for (const HostResult& result : results) {
        QString problem;
        if (auto host = ScanHostFromJson(hostJson(result, settings), &problem)) {
            current.emplace(host->address, std::move(*host));
        }
    }
    // Discovery asks the whole subnet: a host of the earlier scan that did not answer it
    // has gone. Otherwise only the addresses this scan asked are compared.
    ScanCoverage asked;
    if (!line.discover) {
        asked = [&targets](std::uint32_t address) {
            return std::any_of(targets.ranges().begin(), targets.ranges().end(),
                               [address](const AddressRange& range) {
                                   return address >= range.first && address <= range.last;
                               });
        };
    }
    const std::vector<HostChange> changes = DiffScans(previous.hosts, current, asked);
    QString text;
    if (line.format == OutputFormat::Json) {
        for (const HostChange& change : changes) {
            text +=
                QString::fromUtf8(QJsonDocument(DiffJson(change)).toJson(QJsonDocument::Compact)) +
                u'\n';
        }
    } else if (!changes.empty()) {
        text = (DiffText(changes) << DiffSummary(changes)).join(u'\n') + u'\n';
    }
    if (!text.isEmpty() && !out.write(text)) {
        return outputFailed(out, err);
    }
    return DiffExitStatus(changes);
}

int scan(const CommandLine& line, const Console& console, const Resources& resources) {
    TargetList targets;
    targets.setKeepBlockEnds(line.keepBlockEnds);
    for (const QString& word : line.targets) {
        if (const QString fault = targets.add(word); !fault.isEmpty()) {
            return usageError(console.err, fault);
        }
    }
    for (const QString& path : line.files) {
        if (const QString fault = targets.addFile(path); !fault.isEmpty()) {
            return usageError(console.err, fault);
        }
    }
    if (targets.size() == 0 && !line.discover) {
        return usageError(console.err, QStringLiteral("no targets given"));
    }
    std::optional<ScanFile> previous;
    if (!line.diffFile.isEmpty()) {
        previous = previousScan(line.diffFile, console.err);
        if (!previous) {
            return kCannotScan;
        }
    }

    ScanOptions options = line.scan;
    std::optional<NameDecoder> decoder;
    if (line.codePage != QLatin1StringView(kDefaultCodePage)) {
        decoder = NameDecoder::forCodePage(line.codePage, nullptr);
        options.nameText = [&decoder](std::span<const std::uint8_t, 15> bytes) {
            return decoder->decode(bytes);
        };
    }
    SteadyClock systemClock;
    ScanClock& clock = resources.clock != nullptr ? *resources.clock : systemClock;
    std::optional<ProgressLine> progress;
    const std::function<void(const QString&)> dump = [&](const QString& text) {
        if (progress) {
            progress->clear();
        }
        std::fputs(text.toLocal8Bit().constData(), console.err);
    };
    const auto* dumpTo = line.dump ? &dump : nullptr;

    if (line.discover) {
        PhaseSocket discovery(resources, true, dumpTo);
        if (const QString fault = discovery.get().open(line.scan.sourcePort); !fault.isEmpty()) {
            say(console.err, QStringLiteral("cannot discover: %1").arg(fault));
            return kCannotScan;
        }
        const Discovery found = DiscoverNodes(discovery.get(), clock, *line.discover,
                                              {line.scan.port, line.scan.timeoutMs, 0});
        if (!found.error.isEmpty()) {
            say(console.err, QStringLiteral("cannot discover: %1").arg(found.error));
            return kCannotScan;
        }
        for (const std::uint32_t node : found.nodes) {
            if (const QString fault = targets.add(addressText(node)); !fault.isEmpty()) {
                say(console.err, QStringLiteral("discovered node left out: %1").arg(fault));
            }
        }
        if (found.nodes.empty()) {
            say(console.err, QStringLiteral("no node answered the discovery query to %1")
                                 .arg(addressText(*line.discover)));
        }
        if (targets.size() == 0 && !previous) {
            return kSomeUnanswered;
        }
    }

    PhaseSocket scanSocket(resources, false, dumpTo);
    ScanEngine engine(targets, options, scanSocket.get(), clock);
    if (const QString fault = engine.open(); !fault.isEmpty()) {
        say(console.err, QStringLiteral("cannot scan: %1").arg(fault));
        return kCannotScan;
    }
    OutputSink out(console.out);
    VendorRegistry vendors(resources.ieeeDataDirectory, [&](const QString& warning) {
        if (progress) {
            progress->clear();
        }
        say(console.err, warning);
    });
    // On a terminal each host shows as it is done; into a file or pipe the records go in
    // large writes, at least five times a second (with the progress) and at the end.
    out.setBuffered(::isatty(console.out) != 1);
    OutputSettings settings;
    settings.mac = line.mac;
    settings.hostName = [&targets](std::uint32_t address) { return targets.hostName(address); };
    settings.vendor = [&vendors](const QString& mac) { return vendors.vendorOf(mac); };
    const std::unique_ptr<ResultWriter> writer = makeWriter(line.format, out, settings);
    if (!line.quiet && console.errIsTerminal && targets.size() > kProgressAbove) {
        progress.emplace(console.err);
    }
    // The address queries and the comparison need every host first; otherwise each host is
    // written as soon as it has its outcome.
    const bool collect = line.addresses || previous;
    std::vector<HostResult> results;
    ScanCounters counters;
    try {
        counters = engine.run(
            [&](const HostResult& host) {
                if (collect) {
                    results.push_back(host);
                    return;
                }
                if (progress) {
                    progress->clear();
                }
                if (!writer->write(host)) {
                    throw OutputFailed{};
                }
            },
            [&progress, &out](const ScanCounters& now) {
                if (!out.flush()) {
                    throw OutputFailed{};
                }
                if (progress) {
                    progress->show(now);
                }
            });
        if (!out.flush()) {
            throw OutputFailed{};
        }
    } catch (const OutputFailed&) {
        progress.reset();
        return outputFailed(out, console.err);
    }
    progress.reset();
    if (line.addresses) {
        askRegisteredAddresses(results, scanSocket.get(), clock, options);
    }
    if (previous) {
        const int status = writeDiff(line, *previous, results, targets, settings, out, console.err);
        if (status != kOutputFailed && !out.flush()) {
            return outputFailed(out, console.err);
        }
        return status;
    }
    for (const HostResult& host : results) {
        if (!writer->write(host)) {
            return outputFailed(out, console.err);
        }
    }
    if (!out.flush()) {
        return outputFailed(out, console.err);
    }
    return counters.answered == counters.total ? kAllAnswered : kSomeUnanswered;
}

}  // namespace

int runCommand(const CommandLine& line, const Console& console, const Resources& resources) {
    switch (line.action) {
        case CommandLine::Action::Usage:
            return usageError(console.err, line.text);
        case CommandLine::Action::Help:
            return writeOnly(line.text, console);
        case CommandLine::Action::Version:
            return writeOnly(
                QStringLiteral("norvex-cli %1\n").arg(QCoreApplication::applicationVersion()),
                console);
        case CommandLine::Action::Scan:
            return scan(line, console, resources);
    }
    return kUsage;
}

}  // namespace cli
