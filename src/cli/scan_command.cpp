#include "cli/scan_command.h"

#include <unistd.h>

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>

#include "inventory/code_page.h"
#include "inventory/scan_diff.h"
#include "inventory/scan_record.h"
#include "product/application.h"
#include "report/diff_text.h"
#include "report/dumping_socket.h"
#include "report/json_line.h"
#include "report/lookup_output.h"
#include "report/output.h"
#include "report/progress_line.h"
#include "scan/name_query_probes.h"
#include "scan/posix_datagram_socket.h"
#include "scan/stop_signals.h"
#include "scan/target_list.h"

namespace cli {

namespace {

// More hosts than this get a progress line on a terminal.
constexpr std::uint64_t kProgressAbove = 8;

// Thrown from the result callback when standard output has failed: the rest of the scan
// would be lost, so it ends there.
struct OutputFailed {};
// Thrown from the socket when a datagram's dump could not go to standard error: what was
// asked for cannot be given, and nothing can say so.
struct DumpFailed {};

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

// The earlier scan for --diff or --resume, its left-out lines said on standard error;
// nullopt when it cannot serve. Only the hosts `asked` holds are kept. `cannot` says what
// then fails ("cannot compare with"); an empty file serves when it may be empty.
std::optional<ScanFile> previousScan(const QString& path, const ScanCoverage& asked,
                                     const char* cannot, bool mayBeEmpty, std::FILE* err) {
    ScanFile file = ReadScanFile(path, asked);
    if (mayBeEmpty && file.empty) {
        return file;
    }
    if (!file.error.isEmpty()) {
        say(err, QStringLiteral("%1 %2: %3").arg(QLatin1StringView(cannot), path, file.error));
        return std::nullopt;
    }
    for (const QString& problem : file.problems) {
        say(err, QStringLiteral("%1: %2, left out").arg(path, problem));
    }
    if (const int more = file.problemCount - static_cast<int>(file.problems.size()); more > 0) {
        say(err, more == 1 ? QStringLiteral("%1: 1 more line left out").arg(path)
                           : QStringLiteral("%1: %2 more lines left out").arg(path).arg(more));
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
    if (stopSignal() != 0) {
        // A stopped scan did not get to the rest: they are neither gone nor the same.
        asked = [&current](std::uint32_t address) { return current.contains(address); };
    } else if (!line.discover) {
        asked = [&targets](std::uint32_t address) { return targets.contains(address); };
    }
    const std::vector<HostChange> changes = DiffScans(previous.hosts, current, asked);
    QString text;
    if (line.format == OutputFormat::Json) {
        for (const HostChange& change : changes) {
            text += QString::fromUtf8(compactJson(DiffJson(change))) + u'\n';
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

    // Every phase in turn; the exit status.
    int allPhases();
    std::optional<int> readTargets();
    std::optional<int> readPreviousScan();
    void chooseCodePage();
    std::optional<int> discover();
    std::optional<int> leaveOut();
    std::optional<int> scanTargets();
    void askRegisteredAddresses();
    int writeCollected();
    void reportLateAnswers();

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
    bool write(const HostResult& host);
    void sayUnlisted() const;
    int outputFailed() { return cli::outputFailed(out_, console_.err); }

    const CommandLine& line_;
    const Console& console_;
    const Resources& resources_;
    SteadyClock systemClock_;
    ScanClock& clock_;
    TargetList targets_;
    TargetList excluded_;
    std::optional<ScanFile> previous_;
    ScanOptions options_ = line_.scan;
    std::optional<NameDecoder> decoder_;
    std::optional<ProgressLine> progress_;
    const std::function<void(const QString&)> dump_ = [this](const QString& text) {
        clearProgress();
        if (std::fputs(text.toLocal8Bit().constData(), console_.err) < 0 ||
            std::fflush(console_.err) != 0) {
            throw DumpFailed{};
        }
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
    std::map<Outcome, std::uint64_t> unlisted_;  // --answered: hosts left out, by outcome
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
    excluded_.setExclusions(true);
    for (const QString& word : line_.exclusions) {
        if (const QString fault = excluded_.add(word.trimmed()); !fault.isEmpty()) {
            return usageError(console_.err, QStringLiteral("--exclude %1").arg(fault));
        }
    }
    for (const QString& path : line_.exclusionFiles) {
        if (const QString fault = excluded_.addFile(path); !fault.isEmpty()) {
            return usageError(console_.err, QStringLiteral("--exclude-file %1").arg(fault));
        }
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
    previous_ = previousScan(line_.diffFile, asked, "cannot compare with", false, console_.err);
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

// After discovery, which may add targets: the exclusions are taken out, and with --resume
// the hosts the interrupted scan has an outcome for are passed over.
std::optional<int> ScanRun::leaveOut() {
    if (!line_.exclusions.isEmpty() || !line_.exclusionFiles.isEmpty()) {
        const std::uint64_t before = targets_.size();
        const std::uint64_t removed = targets_.exclude(excluded_);
        say(console_.err,
            QStringLiteral("%1 of %2 targets left out by --exclude").arg(removed).arg(before));
    }
    if (line_.seedChosen) {
        say(console_.err,
            QStringLiteral("random order with --seed %1").arg(options_.selection.seed));
    }
    if (line_.resumeFile.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<ScanFile> earlier = previousScan(
        line_.resumeFile, [this](std::uint32_t address) { return targets_.contains(address); },
        "cannot resume from", true, console_.err);
    if (!earlier) {
        return kCannotScan;
    }
    const std::uint64_t before = TargetWalk(targets_, options_.selection).total();
    for (const auto& [address, host] : earlier->hosts) {
        if (!host.outcome.isEmpty()) {
            options_.selection.skipped.push_back(address);  // the map is in address order
        }
    }
    const std::uint64_t left = TargetWalk(targets_, options_.selection).total();
    say(console_.err, QStringLiteral("%1 of %2 targets have an outcome in %3, not asked again")
                          .arg(before - left)
                          .arg(before)
                          .arg(line_.resumeFile));
    return std::nullopt;
}

void ScanRun::prepareOutput() {
    vendors_.emplace(resources_.ieeeDataDirectory, [this](const QString& warning) {
        clearProgress();
        say(console_.err, warning);
    });
    // On a terminal each host shows as it is done; into a file or pipe the records go in
    // large writes, at least five times a second (with the progress) and at the end.
    const bool terminal = ::isatty(console_.out) == 1;
    out_.setBuffered(!terminal);
    settings_.columnHeader = terminal;
    settings_.mac = line_.mac;
    settings_.csvFormulaGuard = !line_.csvRaw;
    settings_.hostName = [this](std::uint32_t address) { return targets_.hostName(address); };
    settings_.vendor = [this](const QString& mac) { return vendors_->vendorOf(mac); };
    if (decoder_) {
        settings_.names = &*decoder_;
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
    if (!write(host)) {
        throw OutputFailed{};
    }
}

// false when standard output failed. With --answered a host without an answer is only
// counted.
bool ScanRun::write(const HostResult& host) {
    if (line_.answeredOnly && host.outcome != Outcome::Answered &&
        host.outcome != Outcome::Malformed) {
        ++unlisted_[host.outcome];
        return true;
    }
    return writer_->write(host);
}

// "12 of 254 hosts not listed, without an answer: 9 no reply, 3 refused".
void ScanRun::sayUnlisted() const {
    if (!line_.answeredOnly) {
        return;
    }
    std::uint64_t count = 0;
    QStringList parts;
    for (const auto& [outcome, hosts] : unlisted_) {
        count += hosts;
        parts << QStringLiteral("%1 %2").arg(hosts).arg(outcomeKey(outcome).replace(u'_', u' '));
    }
    say(console_.err,
        QStringLiteral("%1 of %2 hosts not listed, without an answer%3")
            .arg(count)
            .arg(counters_.total)
            .arg(parts.isEmpty() ? QString()
                                 : QStringLiteral(": ") + parts.join(QStringLiteral(", "))));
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
    // Every host asked has answered the scan: the deadline the scan settled on fits them.
    ProbeOptions asking = probeOptions(options_);
    if (asking.adaptiveTimeout) {
        asking.adaptiveTimeout = false;
        asking.timeoutMs = static_cast<int>(std::ceil(counters_.timeoutMs));
    }
    const std::vector<RegisteredAddresses> found =
        AskRegisteredAddresses(socket_->get(), clock_, asked, asking);
    for (std::size_t i = 0; i < found.size(); ++i) {
        askedFor[i]->registered = found[i];
    }
}

// The hosts held back for the address queries or the comparison, what the form says after
// the last host, and the exit status.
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
        if (!write(host)) {
            return outputFailed();
        }
    }
    if (!writer_->finish() || !out_.flush()) {
        return outputFailed();
    }
    sayUnlisted();
    return counters_.answered == counters_.total ? kAllAnswered : kSomeUnanswered;
}

// Answers after their host's deadline change no outcome; one line says how many came and
// what -t would have waited for them. The latest one seen is only the latest within the
// grace, so the -t given has half as much again, in whole tenths of a second.
void ScanRun::reportLateAnswers() {
    if (counters_.lateHosts == 0) {
        return;
    }
    const double suggested = std::min(60000.0, std::ceil(counters_.latestLateMs * 1.5 / 100) * 100);
    const QString deadline =
        options_.adaptiveTimeout
            ? QStringLiteral("-t auto, %1 at the end").arg(millisecondsText(counters_.timeoutMs))
            : QStringLiteral("-t %1").arg(options_.timeoutMs);
    say(console_.err,
        QStringLiteral("%1 %2 answered after the deadline (%3), the latest %4 after its first "
                       "request; -t %5%6 would have waited for them")
            .arg(counters_.lateHosts)
            .arg(counters_.lateHosts == 1 ? QStringLiteral("host") : QStringLiteral("hosts"),
                 deadline, millisecondsText(counters_.latestLateMs))
            .arg(suggested, 0, 'f', 0)
            .arg(options_.adaptiveTimeout ? QString() : QStringLiteral(" or -t auto")));
}

// After a stop signal: 128 + its number, as a shell reports a death by it, unless the
// results could not be written.
int exitStatus(int status) {
    return stopSignal() == 0 || status == kOutputFailed ? status : 128 + stopSignal();
}

int ScanRun::allPhases() {
    if (const auto stop = readTargets()) {
        return *stop;
    }
    if (const auto stop = readPreviousScan()) {
        return *stop;
    }
    chooseCodePage();
    // From the first datagram on, a signal stops the scan and what it has is written; until
    // then it ends the program as it would.
    const StopOnSignals stopOnSignals;
    if (const auto stop = discover()) {
        return exitStatus(*stop);
    }
    if (const auto stop = leaveOut()) {
        return exitStatus(*stop);
    }
    if (stopSignal() != 0) {
        return exitStatus(kSomeUnanswered);
    }
    if (const auto stop = scanTargets()) {
        return exitStatus(*stop);
    }
    if (stopSignal() == 0) {
        askRegisteredAddresses();
    }
    const int status = writeCollected();
    reportLateAnswers();
    return exitStatus(status);
}

int scan(const CommandLine& line, const Console& console, const Resources& resources) {
    ScanRun run(line, console, resources);
    try {
        return run.allPhases();
    } catch (const DumpFailed&) {
        return kOutputFailed;
    }
}

// The found text on standard output; the status to end with when it went.
int writeFound(const QString& text, const Console& console, int status) {
    const int written = writeOnly(text, console);
    return written == kAllAnswered ? status : written;
}

// --lookup and --master: one NAME QUERY conversation; with --scan, the master browser's
// name table after it.
int lookUp(const CommandLine& line, const Console& console, const Resources& resources) {
    SteadyClock systemClock;
    ScanClock& clock = resources.clock != nullptr ? *resources.clock : systemClock;
    const std::function<void(const QString&)> dump = [&console](const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), console.err);
    };
    PhaseSocket socket(resources, line.serverIsBroadcast, line.dump ? &dump : nullptr);
    if (const QString fault = socket.get().open(line.scan.sourcePort); !fault.isEmpty()) {
        say(console.err, QStringLiteral("cannot look up: %1").arg(fault));
        return kCannotScan;
    }
    const NameToLookUp& wanted = *line.lookup;
    const NameLookup found = LookUpName(socket.get(), clock, line.server, line.serverIsBroadcast,
                                        wanted.bytes, wanted.suffix, probeOptions(line.scan));
    if (!found.error.isEmpty()) {
        say(console.err, QStringLiteral("cannot look up: %1").arg(found.error));
        return kCannotScan;
    }
    const QString named = nameWithSuffix(wanted.name, wanted.suffix);
    if (found.holders.empty()) {
        say(console.err, QStringLiteral("nobody holds %1 (%2 %3: %4)")
                             .arg(named,
                                  line.serverIsBroadcast ? QStringLiteral("broadcast to")
                                                         : QStringLiteral("asked"),
                                  addressText(line.server), found.problem));
        return kSomeUnanswered;
    }
    if (!line.scanMaster) {
        return writeFound(lookupText(line.format, wanted.name, wanted.suffix, found), console,
                          kAllAnswered);
    }
    CommandLine scanning = line;
    scanning.lookup.reset();
    scanning.targets.clear();
    for (const NameHolder& holder : found.holders) {
        for (const nbns::NameQueryAddress& entry : holder.addresses) {
            scanning.targets << addressText(entry.address);
        }
    }
    say(console.err, QStringLiteral("master browser of %1: %2")
                         .arg(wanted.name, scanning.targets.join(QStringLiteral(", "))));
    return scan(scanning, console, resources);
}

// Fifteen letters and digits drawn afresh each run: no host holds such a name.
std::array<std::uint8_t, 15> randomName(std::mt19937& random) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<std::uint8_t, 15> name{};
    for (std::uint8_t& byte : name) {
        byte = static_cast<std::uint8_t>(kLetters[random() % (sizeof kLetters - 1)]);
    }
    return name;
}

// --find-spoofers: a broadcast NAME QUERY for each of a few names nobody holds; whoever
// answers one answers for names it does not own. Each such node is then asked for its
// node status, for its MAC.
int findSpoofers(const CommandLine& line, const Console& console, const Resources& resources) {
    constexpr int kNames = 3;
    SteadyClock systemClock;
    ScanClock& clock = resources.clock != nullptr ? *resources.clock : systemClock;
    PhaseSocket broadcast(resources, true, nullptr);
    if (const QString fault = broadcast.get().open(line.scan.sourcePort); !fault.isEmpty()) {
        say(console.err, QStringLiteral("cannot look for spoofers: %1").arg(fault));
        return kCannotScan;
    }
    std::mt19937 random{std::random_device{}()};
    std::map<std::uint32_t, QStringList> claimed;
    for (int i = 0; i < kNames; ++i) {
        const std::array<std::uint8_t, 15> name = randomName(random);
        const NameLookup found = LookUpName(broadcast.get(), clock, *line.spooferBroadcast, true,
                                            name, 0x00, probeOptions(line.scan));
        if (!found.error.isEmpty()) {
            say(console.err, QStringLiteral("cannot look for spoofers: %1").arg(found.error));
            return kCannotScan;
        }
        for (const NameHolder& holder : found.holders) {
            claimed[holder.from] << nameWithSuffix(
                QString::fromLatin1(reinterpret_cast<const char*>(name.data()), 15), 0x00);
        }
    }
    if (claimed.empty()) {
        say(console.err,
            QStringLiteral("no node answered for %1 names that nobody holds (broadcast "
                           "to %2)")
                .arg(kNames)
                .arg(addressText(*line.spooferBroadcast)));
        return kAllAnswered;
    }
    TargetList answering;
    for (const auto& [address, names] : claimed) {
        answering.add(addressText(address));
    }
    PhaseSocket unicast(resources, false, nullptr);
    std::map<std::uint32_t, HostResult> nodes;
    ScanEngine engine(answering, line.scan, unicast.get(), clock);
    if (engine.open().isEmpty()) {
        engine.run([&nodes](const HostResult& host) { nodes[host.address] = host; });
    }
    std::vector<Spoofer> spoofers;
    for (const auto& [address, names] : claimed) {
        spoofers.push_back({address, names, nodes[address]});
    }
    return writeFound(spooferText(line.format, spoofers, line.mac), console, kSomeUnanswered);
}

}  // namespace

int runCommand(const CommandLine& line, const Console& console, const Resources& resources) {
    switch (line.action) {
        case CommandLine::Action::Usage:
            return usageError(console.err, line.text);
        case CommandLine::Action::Help:
            return writeOnly(line.text, console);
        case CommandLine::Action::Version:
            return writeOnly(QStringLiteral("norvex-cli %1.%2.%3\n")
                                 .arg(norvex::kVersionMajor)
                                 .arg(norvex::kVersionMinor)
                                 .arg(norvex::kVersionRevision),
                             console);
        case CommandLine::Action::Scan:
            if (line.lookup) {
                return lookUp(line, console, resources);
            }
            if (line.spooferBroadcast) {
                return findSpoofers(line, console, resources);
            }
            return scan(line, console, resources);
    }
    return kUsage;
}

}  // namespace cli
