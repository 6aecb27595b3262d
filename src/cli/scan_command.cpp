#include "cli/scan_command.h"

#include <unistd.h>

#include <QCoreApplication>
#include <optional>

#include "cli/output.h"
#include "cli/progress_line.h"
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

int writeOnly(const QString& text, const Console& console) {
    OutputSink out(console.out);
    if (!out.write(text)) {
        say(console.err, out.error());
        return kOutputFailed;
    }
    return kAllAnswered;
}

int scan(const CommandLine& line, const Console& console) {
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
    if (targets.size() == 0) {
        return usageError(console.err, QStringLiteral("no targets given"));
    }

    ScanEngine engine(targets, line.scan);
    if (const QString fault = engine.open(); !fault.isEmpty()) {
        say(console.err, QStringLiteral("cannot scan: %1").arg(fault));
        return kCannotScan;
    }
    OutputSink out(console.out);
    // On a terminal each host shows as it is done; into a file or pipe the records go in
    // large writes, at least five times a second (with the progress) and at the end.
    out.setBuffered(::isatty(console.out) != 1);
    OutputSettings settings;
    settings.mac = line.mac;
    settings.hostName = [&targets](std::uint32_t address) { return targets.hostName(address); };
    const std::unique_ptr<ResultWriter> writer = makeWriter(line.format, out, settings);
    std::optional<ProgressLine> progress;
    if (!line.quiet && console.errIsTerminal && targets.size() > kProgressAbove) {
        progress.emplace(console.err);
    }
    ScanCounters counters;
    try {
        counters = engine.run(
            [&](const HostResult& host) {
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
        say(console.err, out.error());
        return kOutputFailed;
    }
    return counters.answered == counters.total ? kAllAnswered : kSomeUnanswered;
}

}  // namespace

int runCommand(const CommandLine& line, const Console& console) {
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
            return scan(line, console);
    }
    return kUsage;
}

}  // namespace cli
