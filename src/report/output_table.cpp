#include <QStringList>
#include <algorithm>

#include "report/display_width.h"
#include "report/output.h"
#include "report/terminal_text.h"
#include "scan/target_list.h"

namespace cli {

namespace {

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Per host: a line of who answered what, the names' meaning, the header's facts, and the
// name list: name and suffix, type, every state bit, owner node type, what the name is
// used for. Columns are as wide as their widest cell in display columns, so that the
// header stands over its column and Japanese names keep the columns in line.
class TableWriter : public ResultWriter {
public:
    TableWriter(OutputSink& out, const OutputSettings& settings) : out_(out), settings_(settings) {}

    bool write(const HostResult& host) override {
        QString text = addressText(host.address);
        if (const QString name = settings_.hostName(host.address); !name.isEmpty()) {
            text += QStringLiteral(" (%1)").arg(name);
        }
        text += QStringLiteral("  ") + outcomeKey(host.outcome);
        if (!host.detail.isEmpty()) {
            text += QStringLiteral(" (%1)").arg(host.detail);
        }
        text += u'\n';
        if (host.answeredFrom != 0) {
            text += QStringLiteral("  Answered from %1, another address of this host\n")
                        .arg(addressText(host.answeredFrom));
        }
        if (host.lateReplyMs) {
            text += QStringLiteral("  Late answer: %1 after the first request, past the deadline\n")
                        .arg(millisecondsText(*host.lateReplyMs));
        }
        if (host.outcome == Outcome::Answered || host.outcome == Outcome::Malformed) {
            text += replyText(host);
            holders_.add(host.address, host.reply);
        }
        if (host.registered) {
            QStringList list;
            for (const std::uint32_t address : host.registered->addresses) {
                list << addressText(address);
            }
            text +=
                QStringLiteral("  Addresses: %1\n")
                    .arg(list.isEmpty() ? QStringLiteral("none (%1)").arg(host.registered->problem)
                                        : list.join(QStringLiteral(", ")));
        }
        return out_.write(text + u'\n');
    }

    bool finish() override { return writeDuplicateLines(out_, holders_, settings_); }

private:
    QString replyText(const HostResult& host) const {
        const nbns::NodeStatusReply& reply = host.reply;
        const QString mac = macText(reply, settings_.mac);
        QString text =
            QStringLiteral("  Computer name: %1   Workgroup: %2   User: %3   MAC: %4\n")
                .arg(orDash(shownNameAt(reply, reply.computerName, settings_)),
                     orDash(shownNameAt(reply, reply.workgroup, settings_)),
                     orDash(shownNameAt(reply, reply.user, settings_)),
                     mac.isEmpty() ? QStringLiteral("not reported") : macWithVendor(reply, mac));
        if (!reply.aliases.empty()) {
            text += QStringLiteral("  Aliases: %1\n")
                        .arg(shownAliasNames(reply, settings_).join(QStringLiteral(", ")));
        }
        if (!reply.note.isEmpty()) {
            text += QStringLiteral("  Note: %1\n").arg(reply.note);
        }
        if (reply.header) {
            const nbns::Header& h = *reply.header;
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
            text += QStringLiteral("  Transaction %1, opcode %2, rcode %3, flags %4")
                        .arg(h.transactionId)
                        .arg(h.opcode)
                        .arg(h.rcode)
                        .arg(flags.isEmpty() ? QStringLiteral("none") : flags.join(u' '));
            if (reply.record && reply.record->ttl) {
                text += QStringLiteral(", TTL %1").arg(*reply.record->ttl);
            }
            if (reply.record && reply.record->numNames) {
                text += QStringLiteral(", %1 names").arg(*reply.record->numNames);
            }
            text += u'\n';
        }
        text += QStringLiteral("  Round trip: %1 from the first request")
                    .arg(millisecondsText(host.rttMs));
        if (host.requests > 1) {
            text += QStringLiteral(", %1 from the last of %2")
                        .arg(millisecondsText(host.replyMs))
                        .arg(host.requests);
        }
        text += u'\n';
        if (!reply.names.empty()) {
            text += nameList(reply);
        }
        return text;
    }

    QString macWithVendor(const nbns::NodeStatusReply& reply, const QString& mac) const {
        const QString vendor = settings_.vendor(macDigits(reply));
        return vendor.isEmpty() ? mac : QStringLiteral("%1 (%2)").arg(mac, vendor);
    }

    // A name takes at least the 15 columns of its bytes, so that the suffixes stand in one
    // column; one shown wider (escaped characters) widens the column for every row.
    QString nameList(const nbns::NodeStatusReply& reply) const {
        struct Row {
            QString name, suffix, type, status, node, use;
        };
        std::vector<Row> rows{{QStringLiteral("Name"), QString(), QStringLiteral("Type"),
                               QStringLiteral("Status"), QStringLiteral("Node"),
                               QStringLiteral("Use")}};
        for (const nbns::NameEntry& n : reply.names) {
            NameTexts texts = nameTexts(reply, n, settings_);
            rows.push_back({terminalText(texts.name), texts.suffix, texts.type,
                            orDash(stateWords(n)), QString(QLatin1Char(n.ownerNodeType())),
                            texts.use});
        }
        int nameWidth = nbns::kNameBytes;
        int typeWidth = 0;
        int statusWidth = 0;
        for (const Row& row : rows) {
            if (!row.suffix.isEmpty()) {
                nameWidth = std::max(nameWidth, displayWidth(row.name));
            }
            typeWidth = std::max(typeWidth, displayWidth(row.type));
            statusWidth = std::max(statusWidth, displayWidth(row.status));
        }
        const int suffixWidth = displayWidth(rows.back().suffix);
        const int nodeWidth = displayWidth(rows.front().node);
        QString text;
        for (const Row& row : rows) {
            const QString cell = row.suffix.isEmpty()
                                     ? padToWidth(row.name, nameWidth + 1 + suffixWidth)
                                     : padToWidth(row.name, nameWidth) + u' ' + row.suffix;
            text += QStringLiteral("  ") + cell + QStringLiteral("  ") +
                    padToWidth(row.type, typeWidth) + QStringLiteral("  ") +
                    padToWidth(row.status, statusWidth) + QStringLiteral("  ") +
                    padToWidth(row.node, nodeWidth) + QStringLiteral("  ") + row.use + u'\n';
        }
        return text;
    }

    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    NameHolders holders_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeTableWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<TableWriter>(out, settings);
}

}  // namespace cli
