#include "inventory/host_files.h"
#include "report/output.h"

namespace cli {

namespace {

// Lines for /etc/hosts or lmhosts from each host that answered; a host without an answer
// has nothing to add to either file and writes nothing.
class HostFileWriter : public ResultWriter {
public:
    using Lines = QStringList (*)(const HostEntry&);
    HostFileWriter(OutputSink& out, const OutputSettings& settings, Lines lines)
        : out_(out),
          nameText_([names = settings.names](std::span<const std::uint8_t, 15> bytes) {
              return names->decode(bytes);
          }),
          lines_(lines) {}

    bool write(const HostResult& host) override {
        if (host.outcome != Outcome::Answered) {
            return true;
        }
        const QStringList lines = lines_(HostEntryOf(host.address, host.reply, nameText_));
        return lines.isEmpty() || out_.write(lines.join(u'\n') + u'\n');
    }

private:
    OutputSink& out_;
    const NameTextDecoder nameText_;
    Lines lines_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeHostsWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<HostFileWriter>(out, settings, &HostsLines);
}

std::unique_ptr<ResultWriter> makeLmhostsWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<HostFileWriter>(out, settings, &LmhostsLines);
}

}  // namespace cli
