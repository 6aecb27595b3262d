#include "inventory/host_files.h"
#include "report/output.h"
#include "report/terminal_text.h"

namespace cli {

namespace {

// Lines for /etc/hosts or lmhosts from each host that answered; a host without an answer
// has nothing to add to either file and writes nothing. The names given so far are kept
// across hosts, so that a name a second address gives becomes a comment.
class HostFileWriter : public ResultWriter {
public:
    using Lines = QStringList (*)(const HostEntry&, NamesGiven&);
    HostFileWriter(OutputSink& out, const OutputSettings& settings, Lines lines)
        : out_(out), settings_(settings), lines_(lines) {}

    bool write(const HostResult& host) override {
        if (host.outcome != Outcome::Answered) {
            return true;
        }
        const ShownName shown = [this](const nbns::NameEntry& name) {
            return terminalText(nbns::TrimName(settings_.names->decode(name.rawName)));
        };
        const QStringList lines = lines_(HostEntryOf(host.address, host.reply, shown), given_);
        return lines.isEmpty() || out_.write(lines.join(u'\n') + u'\n');
    }

private:
    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    Lines lines_;
    NamesGiven given_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeHostsWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<HostFileWriter>(out, settings, &HostsLines);
}

std::unique_ptr<ResultWriter> makeLmhostsWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<HostFileWriter>(out, settings, &LmhostsLines);
}

}  // namespace cli
