#include <QStringList>

#include "cli/output.h"
#include "query/name_entry.h"

namespace cli {

namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r')) {
        return text;
    }
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// One row per name; a host without names still gets one row, so that no target is
// missing from the file.
class CsvWriter : public ResultWriter {
public:
    explicit CsvWriter(QTextStream& out) : out_(out) {
        out_ << "address,outcome,computer_name,workgroup,user,mac,name,suffix,type,status,"
                "node_type,flags,description\r\n";
    }

    void write(const HostResult& host) override {
        const basNetBios::NodeStatusReply& r = host.reply;
        const QStringList common{addressText(host.address),
                                 outcomeKey(host.outcome),
                                 r.computerName,
                                 r.workgroup,
                                 r.user,
                                 r.macAddress};
        if (r.names.empty()) {
            row(common + QStringList(7, QString()));
        }
        for (const basNetBios::DecodedName& n : r.names) {
            row(common + QStringList{basNetBios::ComputerNameOf(n.row), n.row.suffix, n.row.type,
                                     n.row.state, QString(QLatin1Char(n.ownerNodeType)),
                                     QStringLiteral("0x%1").arg(n.flags, 4, 16, QLatin1Char('0')),
                                     n.description});
        }
        out_.flush();
    }

private:
    void row(const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields) {
            quoted << csvField(field);
        }
        out_ << quoted.join(u',') << "\r\n";
    }

    QTextStream& out_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeCsvWriter(QTextStream& out) {
    return std::make_unique<CsvWriter>(out);
}

}  // namespace cli
