#include <QStringList>
#include <string_view>

#include "report/output.h"
#include "report/terminal_text.h"

namespace cli {

namespace {

// A cell a spreadsheet would take for a formula (OWASP's rule: one starting with "=",
// "+", "-", "@", a tab or a carriage return) with a "'" in front, which the spreadsheet
// shows as text and does not display.
QString guarded(const QString& text) {
    static constexpr char16_t kFormulaStarts[] = u"=+-@\t\r";
    if (!text.isEmpty() && std::u16string_view(kFormulaStarts).find(text.front().unicode()) !=
                               std::u16string_view::npos) {
        return u'\'' + text;
    }
    return text;
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r')) {
        return text;
    }
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString csvRow(const QStringList& fields, bool formulaGuard) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << csvField(formulaGuard ? guarded(field) : field);
    }
    return quoted.join(u',') + QStringLiteral("\r\n");
}

// One row per name; a host without names still gets one row, so that no target is
// missing from the file. Names are shown as on a terminal (terminalText), so that a file
// looked at with cat acts on nothing either; JSON's raw_name keeps the bytes. The header row goes
// out with the first host, so that a failed output is noticed on the first write.
class CsvWriter : public ResultWriter {
public:
    CsvWriter(OutputSink& out, const OutputSettings& settings) : out_(out), settings_(settings) {}

    bool write(const HostResult& host) override {
        QString record;
        if (!headerWritten_) {
            record =
                csvRow({"address",       "host",        "outcome",   "detail",        "note",
                        "computer_name", "aliases",     "workgroup", "user",          "mac",
                        "name",          "suffix",      "type",      "status",        "node_type",
                        "flags",         "description", "vendor",    "answered_from", "addresses"},
                       false);
            headerWritten_ = true;
        }
        const nbns::NodeStatusReply& r = host.reply;
        const bool guard = settings_.csvFormulaGuard;
        const QStringList common{addressText(host.address),
                                 settings_.hostName(host.address),
                                 outcomeKey(host.outcome),
                                 host.detail,
                                 r.note,
                                 shownNameAt(r, r.computerName, settings_),
                                 shownAliasNames(r, settings_).join(u','),
                                 shownNameAt(r, r.workgroup, settings_),
                                 shownNameAt(r, r.user, settings_),
                                 macText(r, settings_.mac)};
        // After the name's columns, so that columns added later leave the earlier ones where
        // scripts expect them.
        QStringList registered;
        if (host.registered) {
            for (const std::uint32_t address : host.registered->addresses) {
                registered << addressText(address);
            }
        }
        const QStringList trailing{
            settings_.vendor(macDigits(r)),
            host.answeredFrom != 0 ? addressText(host.answeredFrom) : QString(),
            registered.join(u',')};
        if (r.names.empty()) {
            record += csvRow(common + QStringList(7, QString()) + trailing, guard);
        }
        for (const nbns::NameEntry& n : r.names) {
            const NameTexts texts = nameTexts(r, n, settings_);
            record +=
                csvRow(common +
                           QStringList{terminalText(texts.name), texts.suffix, texts.type,
                                       stateWords(n), QString(QLatin1Char(n.ownerNodeType())),
                                       QStringLiteral("0x%1").arg(n.flags, 4, 16, QLatin1Char('0')),
                                       texts.use} +
                           trailing,
                       guard);
        }
        return out_.write(record);
    }

private:
    OutputSink& out_;
    const OutputSettings settings_;  // a copy: the caller's settings may be a temporary
    bool headerWritten_ = false;
};

}  // namespace

std::unique_ptr<ResultWriter> makeCsvWriter(OutputSink& out, const OutputSettings& settings) {
    return std::make_unique<CsvWriter>(out, settings);
}

}  // namespace cli
