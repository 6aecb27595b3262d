#include "cli/output.h"

namespace cli {

QString macOrNotReported(const basNetBios::NodeStatusReply& reply) {
    return reply.macAddress.isEmpty() ? QStringLiteral("not reported") : reply.macAddress;
}

std::unique_ptr<ResultWriter> makeWriter(OutputFormat format, QTextStream& out) {
    switch (format) {
        case OutputFormat::Table:
            return makeTableWriter(out);
        case OutputFormat::Summary:
            return makeSummaryWriter(out);
        case OutputFormat::Json:
            return makeJsonWriter(out);
        case OutputFormat::Csv:
            return makeCsvWriter(out);
    }
    return makeTableWriter(out);
}

}  // namespace cli
