#include <algorithm>
#include <utility>

#include "report/display_width.h"
#include "report/output.h"

namespace cli {

namespace {

constexpr std::uint8_t kFileServer = 0x20;

// One line per host, blank-separated columns: address, computer name, workgroup, user,
// MAC, aliases (comma-separated), and "<server>" for a host with a <20> unique name (the
// file server's, as nbtscan marks it), last so that scripts reading the earlier columns by
// their place find them where they were. An empty field shows "-" so that every line has
// the same columns, padded by display width so that Japanese names keep them in line. A
// host that did not answer shows its outcome in place of the columns; a malformed answer
// shows what was decoded and then why it is malformed, an answer with a note the note, and
// last the round trip from the first request; a host whose answer came too late says so.
// After the last host, a line for each unique name that more than one machine holds.
class SummaryWriter : public ResultWriter {
public:
    SummaryWriter(OutputSink& out, const OutputSettings& settings)
        : out_(out), settings_(settings), headerDue_(settings.columnHeader) {}

    bool write(const HostResult& host) override {
        QString line;
        if (std::exchange(headerDue_, false)) {
            line = padToWidth(QStringLiteral("Address"), 16) +
                   field(QStringLiteral("Computer name"), 16) +
                   field(QStringLiteral("Workgroup"), 16) + field(QStringLiteral("User"), 16) +
                   field(QStringLiteral("MAC"), 18) + field(QStringLiteral("Aliases"), 16) +
                   QStringLiteral("Server\n");
        }
        line += padToWidth(addressText(host.address), 16);
        if (host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed) {
            const nbns::NodeStatusReply& r = host.reply;
            const bool server = std::ranges::any_of(r.names, [](const nbns::NameEntry& n) {
                return n.suffix == kFileServer && !n.group();
            });
            line += field(shownNameAt(r, r.computerName, settings_), 16) +
                    field(shownNameAt(r, r.workgroup, settings_), 16) +
                    field(shownNameAt(r, r.user, settings_), 16) +
                    field(macText(r, settings_.mac), 18) +
                    field(shownAliasNames(r, settings_).join(u','), 16) +
                    (server ? QStringLiteral("<server>") : QStringLiteral("-"));
            holders_.add(host.address, r);
            if (const QString problem = replyProblem(host); !problem.isEmpty()) {
                line += QStringLiteral("  (%1: %2)")
                            .arg(host.outcome == Outcome::Malformed ? QStringLiteral("malformed")
                                                                    : QStringLiteral("note"),
                                 problem);
            }
            line += QStringLiteral("  (rtt %1)").arg(millisecondsText(host.rttMs));
        } else if (host.lateReplyMs) {
            line += QStringLiteral("(%1, late answer after %2)")
                        .arg(outcomeKey(host.outcome), millisecondsText(*host.lateReplyMs));
        } else {
            line += u'(' + outcomeKey(host.outcome) + u')';
        }
        return out_.write(line + u'\n');
    }

    bool finish() override { return writeDuplicateLines(out_, holders_, settings_); }

private:
    static QString orDash(const QString& text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    }
    static QString field(const QString& text, int width) {
        return padToWidth(orDash(text), width) + u' ';
    }

    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    bool headerDue_;
    NameHolders holders_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeSummaryWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<SummaryWriter>(out, settings);
}

}  // namespace cli
