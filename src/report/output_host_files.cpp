#include "inventory/host_files.h"
#include "report/output.h"

namespace cli {

namespace {

// Lines for /etc/hosts or lmhosts from each host that answered; a host without an answer
// has nothing to add to either file and writes nothing.
class HostFileWriter : public ResultWriter {
public:
    using Lines = QStringList (*)(const HostEntry&);
    HostFileWriter(OutputSink& out, Lines lines) : out_(out), lines_(lines) {}

    bool write(const HostResult& host) override {
        if (host.outcome != Outcome::Answered) {
            return true;
        }
        HostEntry entry = HostEntryOf(host.address, host.reply);
        entry.aliases = host.reply.aliases;
        const QStringList lines = lines_(entry);
        return lines.isEmpty() || out_.write(lines.join(u'\n') + u'\n');
    }

private:
    OutputSink& out_;
    Lines lines_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeHostsWriter(OutputSink& out, const OutputSettings&) {
    return std::make_unique<HostFileWriter>(out, &HostsLines);
}

std::unique_ptr<ResultWriter> makeLmhostsWriter(OutputSink& out, const OutputSettings&) {
    return std::make_unique<HostFileWriter>(out, &LmhostsLines);
}

}  // namespace cli
