#include "cli/output.h"

namespace cli {

namespace {

// One line per host, blank-separated columns: address, computer name, workgroup, user,
// MAC. An empty field shows "-" so that every line has the same columns; a host that did
// not answer shows its outcome in place of the four.
class SummaryWriter : public ResultWriter {
public:
    explicit SummaryWriter(QTextStream& out) : out_(out) {}

    void write(const HostResult& host) override {
        out_ << addressText(host.address).leftJustified(16);
        if (host.outcome == Outcome::Answered) {
            const basNetBios::NodeStatusReply& r = host.reply;
            out_ << field(r.computerName) << field(r.workgroup) << field(r.user)
                 << (r.macAddress.isEmpty() ? QStringLiteral("-") : r.macAddress);
        } else {
            out_ << '(' << outcomeKey(host.outcome) << ')';
        }
        out_ << '\n';
        out_.flush();
    }

private:
    static QString field(const QString& text) {
        return (text.isEmpty() ? QStringLiteral("-") : text).leftJustified(16) + u' ';
    }

    QTextStream& out_;
};

}  // namespace

std::unique_ptr<ResultWriter> makeSummaryWriter(QTextStream& out) {
    return std::make_unique<SummaryWriter>(out);
}

}  // namespace cli
