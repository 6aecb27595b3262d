#pragma once

// The scan's results on standard output, one host at a time, in one of four forms.

#include <QJsonObject>
#include <QTextStream>
#include <memory>

#include "cli/scan_engine.h"

namespace cli {

enum class OutputFormat { Table, Summary, Json, Csv };

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void write(const HostResult& host) = 0;
};

std::unique_ptr<ResultWriter> makeTableWriter(QTextStream& out);
std::unique_ptr<ResultWriter> makeSummaryWriter(QTextStream& out);
std::unique_ptr<ResultWriter> makeJsonWriter(QTextStream& out);
std::unique_ptr<ResultWriter> makeCsvWriter(QTextStream& out);
std::unique_ptr<ResultWriter> makeWriter(OutputFormat format, QTextStream& out);

// Every decoded field of one host under the names the JSON lines use.
QJsonObject hostJson(const HostResult& host);

// The MAC as the text forms show it: 12 digits, or "not reported".
QString macOrNotReported(const basNetBios::NodeStatusReply& reply);

}  // namespace cli
