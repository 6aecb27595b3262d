#pragma once

// The scan's results on standard output, one host at a time, in one of six forms.

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "report/output_sink.h"
#include "scan/scan_engine.h"

namespace cli {

enum class OutputFormat { Table, Summary, Json, Csv, Hosts, Lmhosts };
// 00:1a:2b:3c:4d:5e as nbtscan writes it, 00-1A-2B-3C-4D-5E as nmblookup does, or
// 001A2B3C4D5E as the window does.
enum class MacFormat { Colon, Dash, Plain };

struct OutputSettings {
    MacFormat mac = MacFormat::Colon;
    // The host name a target was given by, "" for one given as an address.
    std::function<QString(std::uint32_t address)> hostName = [](std::uint32_t) {
        return QString();
    };
    // The vendor of a MAC (12 hexadecimal digits), "" when unknown or none.
    std::function<QString(const QString& mac)> vendor = [](const QString&) { return QString(); };
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // One host's record; false when standard output failed (the sink tells why).
    virtual bool write(const HostResult& host) = 0;
};

std::unique_ptr<ResultWriter> makeTableWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeSummaryWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeJsonWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeCsvWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeHostsWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeLmhostsWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeWriter(OutputFormat format, OutputSink& out,
                                         const OutputSettings& settings);

// Every decoded field of one host under the names the JSON lines use.
QJsonObject hostJson(const HostResult& host, const OutputSettings& settings);
// The same as one JSON line with its line end, appended to `out`: byte for byte what
// QJsonDocument writes of hostJson in compact form, at a fraction of the cost. A field added
// to one goes into the other too, at its key's place in sorted order (a test compares them).
void writeHostJson(std::string& out, const HostResult& host, const OutputSettings& settings);

// The reported MAC in the chosen form; "" when the host reported none.
QString macText(const basNetBios::NodeStatusReply& reply, MacFormat format);
// Every state bit a name has set, as words: "Active", "Permanent", "Conflict",
// "Deregistering", in this order and separated by spaces; "" for none.
QString stateWords(const basNetBios::DecodedName& name);
// The host's decoding fault and note in one phrase ("" for neither), e.g.
// "NUM_NAMES entries do not fit: NUM_NAMES claims 8 names; ...".
QString replyProblem(const HostResult& host);
// A reply or an ICMP error came back (JSON reply_ms and rtt_ms say when).
bool hasRoundTrip(const HostResult& host);
// Milliseconds as the text forms show a round trip: "0.31 ms", "4.2 ms", "1235 ms".
QString millisecondsText(double ms);

}  // namespace cli
