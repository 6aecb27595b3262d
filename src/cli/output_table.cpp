#include <QStringList>

#include "cli/output.h"

namespace cli {

namespace {

// Per host: a line of who answered what, the header's facts, and the name list with the
// window's columns followed by the owner node type and what the name is used for.
class TableWriter : public ResultWriter {
public:
    explicit TableWriter(QTextStream& out) : out_(out) {}

    void write(const HostResult& host) override {
        const basNetBios::NodeStatusReply& reply = host.reply;
        QString line = addressText(host.address) + QStringLiteral("  ") + outcomeKey(host.outcome);
        if (!host.detail.isEmpty()) {
            line += QStringLiteral(" (%1)").arg(host.detail);
        }
        out_ << line << '\n';
        if (host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed) {
            writeReply(reply);
        }
        out_ << '\n';
        out_.flush();
    }

private:
    void writeReply(const basNetBios::NodeStatusReply& reply) {
        const auto orDash = [](const QString& text) {
            return text.isEmpty() ? QStringLiteral("-") : text;
        };
        out_ << "  Computer name: " << orDash(reply.computerName)
             << "   Workgroup: " << orDash(reply.workgroup) << "   User: " << orDash(reply.user)
             << "   MAC: " << macOrNotReported(reply) << '\n';
        if (reply.header) {
            const basNetBios::NodeStatusHeader& h = *reply.header;
            QStringList flags;
            for (const auto& [set, name] : {std::pair{h.authoritative, "AA"},
                                            {h.truncated, "TC"},
                                            {h.recursionDesired, "RD"},
                                            {h.recursionAvailable, "RA"},
                                            {h.broadcast, "B"}}) {
                if (set) {
                    flags << QLatin1StringView(name);
                }
            }
            out_ << "  Transaction " << h.transactionId << ", opcode " << h.opcode << ", rcode "
                 << h.rcode << ", flags "
                 << (flags.isEmpty() ? QStringLiteral("none") : flags.join(u' '));
            if (reply.record) {
                out_ << ", TTL " << reply.record->ttl << ", " << reply.record->numNames << " names";
            }
            out_ << '\n';
        }
        if (reply.names.empty()) {
            return;
        }
        out_ << "  Name              Type    Status          Node  Use\n";
        for (const basNetBios::DecodedName& name : reply.names) {
            out_ << "  " << name.row.name << ' ' << name.row.suffix << "  "
                 << name.row.type.leftJustified(8) << name.row.state.leftJustified(16)
                 << name.ownerNodeType << "     " << name.description << '\n';
        }
    }

    QTextStream& out_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeTableWriter(QTextStream& out) {
    return std::make_unique<TableWriter>(out);
}

}  // namespace cli
