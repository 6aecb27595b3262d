#include "report/output.h"

namespace cli {

QString macText(const basNetBios::NodeStatusReply& reply, MacFormat format) {
    const QString& digits = reply.macAddress;
    if (digits.isEmpty() || format == MacFormat::Plain) {
        return digits;
    }
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        pairs << digits.mid(i, 2);
    }
    return format == MacFormat::Colon ? pairs.join(u':').toLower() : pairs.join(u'-');
}

QString stateWords(const basNetBios::DecodedName& name) {
    QStringList words;
    for (const auto& [set, word] : {std::pair{name.active, "Active"},
                                    {name.permanent, "Permanent"},
                                    {name.conflict, "Conflict"},
                                    {name.deregistering, "Deregistering"}}) {
        if (set) {
            words << QLatin1StringView(word);
        }
    }
    return words.join(u' ');
}

QString replyProblem(const HostResult& host) {
    const QString& note = host.reply.note;
    if (host.outcome != Outcome::Malformed) {
        return host.outcome == Outcome::Answered ? note : QString();
    }
    if (note.isEmpty() || host.detail.isEmpty()) {
        return host.detail + note;
    }
    return host.detail + QStringLiteral(": ") + note;
}

bool hasRoundTrip(const HostResult& host) {
    return host.outcome != Outcome::NoReply;
}

QString millisecondsText(double ms) {
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', ms < 1 ? 2 : ms < 10 ? 1 : 0);
}

std::unique_ptr<ResultWriter> makeWriter(OutputFormat format, OutputSink& out,
                                         const OutputSettings& settings) {
    switch (format) {
        case OutputFormat::Table:
            return makeTableWriter(out, settings);
        case OutputFormat::Summary:
            return makeSummaryWriter(out, settings);
        case OutputFormat::Json:
            return makeJsonWriter(out, settings);
        case OutputFormat::Csv:
            return makeCsvWriter(out, settings);
        case OutputFormat::Hosts:
            return makeHostsWriter(out, settings);
        case OutputFormat::Lmhosts:
            return makeLmhostsWriter(out, settings);
    }
    return makeTableWriter(out, settings);
}

}  // namespace cli
