#pragma once

// The scan's results on standard output, one host at a time, in one of six forms.

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "inventory/code_page.h"
#include "inventory/name_holders.h"
#include "nbns/name_uses.h"
#include "report/output_sink.h"
#include "scan/scan_engine.h"

namespace cli {

enum class OutputFormat { Table, Summary, Json, Csv, Hosts, Lmhosts };
// 00:1a:2b:3c:4d:5e as nbtscan writes it, 00-1A-2B-3C-4D-5E as nmblookup does, or
// 001A2B3C4D5E as the window does.
enum class MacFormat { Colon, Dash, Plain };
// The language of a name's use ("description").
enum class UseLanguage { English, Japanese };

// Japanese when the locale of messages (LC_ALL, LC_MESSAGES, LANG) is Japanese.
UseLanguage useLanguageOfLocale();

struct OutputSettings {
    MacFormat mac = MacFormat::Colon;
    // The host name a target was given by, "" for one given as an address.
    std::function<QString(std::uint32_t address)> hostName = [](std::uint32_t) {
        return QString();
    };
    // The vendor of a MAC (12 hexadecimal digits), "" when unknown or none.
    std::function<QString(const QString& mac)> vendor = [](const QString&) { return QString(); };
    // The code page names are read in; the decoder outlives the settings.
    const NameDecoder* names = &defaultNameDecoder();
    UseLanguage uses = useLanguageOfLocale();
    // CSV: a cell that a spreadsheet would read as a formula starts with "'" (--csv-raw
    // turns it off, for tools that read CSV as data).
    bool csvFormulaGuard = true;
    // --summary: a line naming the columns first. Only for a terminal, where no script
    // reads the columns.
    bool columnHeader = false;
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // One host's record; false when standard output failed (the sink tells why).
    virtual bool write(const HostResult& host) = 0;
    // After the last host, what the form says of the scan as a whole; false when standard
    // output failed.
    virtual bool finish() { return true; }
};

std::unique_ptr<ResultWriter> makeTableWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeSummaryWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeJsonWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeCsvWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeHostsWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeLmhostsWriter(OutputSink& out, const OutputSettings& settings);
std::unique_ptr<ResultWriter> makeWriter(OutputFormat format, OutputSink& out,
                                         const OutputSettings& settings);

// Every decoded field of one host as one JSON line with its line end, appended to `out`;
// without "duplicates", which only the writer of a whole scan knows.
void writeHostJson(std::string& out, const HostResult& host, const OutputSettings& settings);

// The texts of one name: its 15 characters as the window shows them (name_text), its
// characters without padding (name; control characters kept, for each output to show in
// its way), "<1C>", "GROUP" or "UNIQUE", the window's state text, and what it is used for.
struct NameTexts {
    QString text;
    QString name;
    QString suffix;
    QString type;
    QString state;
    QString use;
};
NameTexts nameTexts(const nbns::NodeStatusReply& reply, const nbns::NameEntry& name,
                    const OutputSettings& settings);
// The text of the reply's name at `index` without padding, control characters kept; ""
// for none.
QString nameAt(const nbns::NodeStatusReply& reply, std::optional<std::size_t> index,
               const OutputSettings& settings);
QStringList aliasNames(const nbns::NodeStatusReply& reply, const OutputSettings& settings);
// The same as a terminal, a CSV cell or a comment may show them: through terminalText().
QString shownNameAt(const nbns::NodeStatusReply& reply, std::optional<std::size_t> index,
                    const OutputSettings& settings);
QStringList shownAliasNames(const nbns::NodeStatusReply& reply, const OutputSettings& settings);
// The use in the settings' language; "unknown" for none.
QString useText(const nbns::NameUse* use, UseLanguage language);
// The MAC as 12 hexadecimal digits, as the vendor registry and JSON take it; "" for none.
QString macDigits(const nbns::NodeStatusReply& reply);

// After the text forms' last host: "Duplicate name: WEB<20> is held by 192.0.2.5,
// 192.0.2.9", a line for each unique name that more than one machine holds, none when
// there is none; false when standard output failed.
bool writeDuplicateLines(OutputSink& out, const NameHolders& holders,
                         const OutputSettings& settings);

// The reported MAC in the chosen form; "" when the host reported none.
QString macText(const nbns::NodeStatusReply& reply, MacFormat format);
// Every state bit a name has set, as words: "Active", "Permanent", "Conflict",
// "Deregistering", in this order and separated by spaces; "" for none.
QString stateWords(const nbns::NameEntry& name);
// The host's decoding fault and note in one phrase ("" for neither), e.g.
// "NUM_NAMES entries do not fit: NUM_NAMES claims 8 names; ...".
QString replyProblem(const HostResult& host);
// A reply or an ICMP error came back (JSON reply_ms and rtt_ms say when).
bool hasRoundTrip(const HostResult& host);
// Milliseconds as the text forms show a round trip: "0.31 ms", "4.2 ms", "1235 ms".
QString millisecondsText(double ms);

}  // namespace cli
