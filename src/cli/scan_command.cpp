#include "cli/scan_command.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <algorithm>
#include <optional>

#include "inventory/code_page.h"
#include "inventory/scan_diff.h"
#include "inventory/scan_record.h"
#include "report/dumping_socket.h"
#include "report/output.h"
#include "report/progress_line.h"
#include "scan/name_query_probes.h"
#include "scan/posix_datagram_socket.h"
#include "scan/target_list.h"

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

// The earlier scan for --diff, its left-out lines said on standard error; nullopt when it
// cannot serve.
std::optional<ScanFile> previousScan(const QString& path, const ScanCoverage& asked,
                                     std::FILE* err) {
    ScanFile file = ReadScanFile(path, asked);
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
    // Each result read back from its JSON line, as an earlier scan's file is read.
    ScanHosts current;
    std::string json;
    for (const HostResult& result : results) {
        json.clear();
        writeHostJson(json, result, settings);
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), std::ssize(json)))
                .object();
        QString problem;
        if (auto host = ScanHostFromJson(object, &problem)) {
            current.emplace(host->address, std::move(*host));
        }
    }
    // Discovery asks the whole subnet: a host of the earlier scan that did not answer it
    // has gone. Otherwise only the addresses this scan asked are compared.
    ScanCoverage asked;
    if (!line.discover) {
        asked = [&targets](std::uint32_t address) { return targets.contains(address); };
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

// One run of the scan, phase by phase; each phase returns the exit status to end with, or
// nothing to go on.
class ScanRun {
public:
    ScanRun(const CommandLine& line, const Console& console, const Resources& resources)
        : line_(line),
          console_(console),
          resources_(resources),
          clock_(resources.clock != nullptr ? *resources.clock : systemClock_) {}

    std::optional<int> readTargets();
    std::optional<int> readPreviousScan();
    void chooseCodePage();
    std::optional<int> discover();
    std::optional<int> scanTargets();
    void askRegisteredAddresses();
    int writeCollected();

private:
    void clearProgress() {
        if (progress_) {
            progress_->clear();
        }
    }
    const std::function<void(const QString&)>* dumpTo() const {
        return line_.dump ? &dump_ : nullptr;
    }
    void prepareOutput();
    void takeResult(const HostResult& host);
    int outputFailed() { return cli::outputFailed(out_, console_.err); }

    const CommandLine& line_;
    const Console& console_;
    const Resources& resources_;
    SteadyClock systemClock_;
    ScanClock& clock_;
    TargetList targets_;
    std::optional<ScanFile> previous_;
    ScanOptions options_ = line_.scan;
    std::optional<NameDecoder> decoder_;
    std::optional<ProgressLine> progress_;
    const std::function<void(const QString&)> dump_ = [this](const QString& text) {
        clearProgress();
        std::fputs(text.toLocal8Bit().constData(), console_.err);
    };
    std::optional<PhaseSocket> socket_;
    OutputSink out_{console_.out};
    std::optional<VendorRegistry> vendors_;
    OutputSettings settings_;
    std::unique_ptr<ResultWriter> writer_;
    // The address queries and the comparison need every host first; otherwise each host
    // is written as soon as it has its outcome.
    bool collect_ = line_.addresses || !line_.diffFile.isEmpty();
    std::vector<HostResult> results_;
    ScanCounters counters_;
};

std::optional<int> ScanRun::readTargets() {
    targets_.setKeepBlockEnds(line_.keepBlockEnds);
    for (const QString& word : line_.targets) {
        if (const QString fault = targets_.add(word); !fault.isEmpty()) {
            return usageError(console_.err, fault);
        }
    }
    for (const QString& path : line_.files) {
        if (const QString fault = targets_.addFile(path); !fault.isEmpty()) {
            return usageError(console_.err, fault);
        }
    }
    if (targets_.size() == 0 && !line_.discover) {
        return usageError(console_.err, QStringLiteral("no targets given"));
    }
    return std::nullopt;
}

std::optional<int> ScanRun::readPreviousScan() {
    if (line_.diffFile.isEmpty()) {
        return std::nullopt;
    }
    // Only the hosts this scan asks are compared, so only they are kept: an earlier file
    // of a whole network costs nothing beside a scan of one subnet. Discovery finds its
    // targets later and compares every address.
    ScanCoverage asked;
    if (!line_.discover) {
        asked = [this](std::uint32_t address) { return targets_.contains(address); };
    }
    previous_ = previousScan(line_.diffFile, asked, console_.err);
    return previous_ ? std::nullopt : std::optional<int>(kCannotScan);
}

void ScanRun::chooseCodePage() {
    if (line_.codePage != QLatin1StringView(kDefaultCodePage)) {
        decoder_ = NameDecoder::forCodePage(line_.codePage, nullptr);
    }
}

// --discover: who answers the broadcast is scanned as well.
std::optional<int> ScanRun::discover() {
    if (!line_.discover) {
        return std::nullopt;
    }
    PhaseSocket discovery(resources_, true, dumpTo());
    if (const QString fault = discovery.get().open(line_.scan.sourcePort); !fault.isEmpty()) {
        say(console_.err, QStringLiteral("cannot discover: %1").arg(fault));
        return kCannotScan;
    }
    const Discovery found =
        DiscoverNodes(discovery.get(), clock_, *line_.discover, probeOptions(line_.scan));
    if (!found.error.isEmpty()) {
        say(console_.err, QStringLiteral("cannot discover: %1").arg(found.error));
        return kCannotScan;
    }
    for (const std::uint32_t node : found.nodes) {
        if (const QString fault = targets_.add(addressText(node)); !fault.isEmpty()) {
            say(console_.err, QStringLiteral("discovered node left out: %1").arg(fault));
        }
    }
    if (found.nodes.empty()) {
        say(console_.err, QStringLiteral("no node answered the discovery query to %1")
                              .arg(addressText(*line_.discover)));
    }
    if (targets_.size() == 0 && !previous_) {
        return kSomeUnanswered;
    }
    return std::nullopt;
}

void ScanRun::prepareOutput() {
    vendors_.emplace(resources_.ieeeDataDirectory, [this](const QString& warning) {
        clearProgress();
        say(console_.err, warning);
    });
    // On a terminal each host shows as it is done; into a file or pipe the records go in
    // large writes, at least five times a second (with the progress) and at the end.
    out_.setBuffered(::isatty(console_.out) != 1);
    settings_.mac = line_.mac;
    settings_.hostName = [this](std::uint32_t address) { return targets_.hostName(address); };
    settings_.vendor = [this](const QString& mac) { return vendors_->vendorOf(mac); };
    if (decoder_) {
        settings_.nameText = [this](std::span<const std::uint8_t, 15> bytes) {
            return decoder_->decode(bytes);
        };
    }
    writer_ = makeWriter(line_.format, out_, settings_);
    if (!line_.quiet && console_.errIsTerminal && targets_.size() > kProgressAbove) {
        progress_.emplace(console_.err);
    }
}

void ScanRun::takeResult(const HostResult& host) {
    if (collect_) {
        results_.push_back(host);
        return;
    }
    clearProgress();
    if (!writer_->write(host)) {
        throw OutputFailed{};
    }
}

// The node status scan of every target.
std::optional<int> ScanRun::scanTargets() {
    socket_.emplace(resources_, false, dumpTo());
    ScanEngine engine(targets_, options_, socket_->get(), clock_);
    if (const QString fault = engine.open(); !fault.isEmpty()) {
        say(console_.err, QStringLiteral("cannot scan: %1").arg(fault));
        return kCannotScan;
    }
    prepareOutput();
    try {
        counters_ = engine.run([this](const HostResult& host) { takeResult(host); },
                               [this](const ScanCounters& now) {
                                   if (!out_.flush()) {
                                       throw OutputFailed{};
                                   }
                                   if (progress_) {
                                       progress_->show(now);
                                   }
                               });
        if (!out_.flush()) {
            throw OutputFailed{};
        }
    } catch (const OutputFailed&) {
        progress_.reset();
        return outputFailed();
    }
    progress_.reset();
    return std::nullopt;
}

// --addresses: the NAME QUERY for each answering host's computer name, on the scan's
// socket.
void ScanRun::askRegisteredAddresses() {
    if (!line_.addresses) {
        return;
    }
    std::vector<NameQueryTarget> asked;
    std::vector<HostResult*> askedFor;
    for (HostResult& result : results_) {
        if (result.outcome != Outcome::Answered) {
            continue;
        }
        const nbns::NameEntry* computer = result.reply.computer();
        if (computer == nullptr) {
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
    const std::vector<RegisteredAddresses> found =
        AskRegisteredAddresses(socket_->get(), clock_, asked, probeOptions(options_));
    for (std::size_t i = 0; i < found.size(); ++i) {
        askedFor[i]->registered = found[i];
    }
}

// The hosts held back for the address queries or the comparison, and the exit status.
int ScanRun::writeCollected() {
    if (previous_) {
        const int status =
            writeDiff(line_, *previous_, results_, targets_, settings_, out_, console_.err);
        if (status != kOutputFailed && !out_.flush()) {
            return outputFailed();
        }
        return status;
    }
    for (const HostResult& host : results_) {
        if (!writer_->write(host)) {
            return outputFailed();
        }
    }
    if (!out_.flush()) {
        return outputFailed();
    }
    return counters_.answered == counters_.total ? kAllAnswered : kSomeUnanswered;
}

int scan(const CommandLine& line, const Console& console, const Resources& resources) {
    ScanRun run(line, console, resources);
    if (const auto stop = run.readTargets()) {
        return *stop;
    }
    if (const auto stop = run.readPreviousScan()) {
        return *stop;
    }
    run.chooseCodePage();
    if (const auto stop = run.discover()) {
        return *stop;
    }
    if (const auto stop = run.scanTargets()) {
        return *stop;
    }
    run.askRegisteredAddresses();
    return run.writeCollected();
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
