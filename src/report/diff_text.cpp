#include "report/diff_text.h"

#include "report/terminal_text.h"
#include "scan/target_list.h"

namespace cli {

namespace {

QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("(none)") : terminalText(text);
}

QString lineStart(const char* kind, std::uint32_t address, const QString& computerName) {
    return QStringLiteral("%1 %2 %3  ")
        .arg(QString::fromLatin1(kind).leftJustified(8), addressText(address).leftJustified(15),
             orNone(computerName));
}

// "no reply", "refused: ICMP port unreachable", "malformed: NUM_NAMES entries do not
// fit"; "no reply" too when this scan has no line for the host.
QString nowText(const std::optional<ScanHost>& after) {
    if (!after || after->outcome.isEmpty()) {
        return QStringLiteral("no reply");
    }
    QString text = after->outcome;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return terminalText(after->detail.isEmpty() ? text
                                                : text + QStringLiteral(": ") + after->detail);
}

}  // namespace

QStringList DiffText(const std::vector<HostChange>& changes) {
    QStringList lines;
    for (const HostChange& c : changes) {
        if (c.kind == ChangeKind::New) {
            QString line = lineStart("new", c.address, c.after->computerName);
            line += QStringLiteral("workgroup %1  mac %2")
                        .arg(orNone(c.after->workgroup), orNone(c.after->mac));
            lines.append(line);
            continue;
        }
        if (c.kind == ChangeKind::Gone) {
            lines.append(lineStart("gone", c.address, c.before->computerName) +
                         QStringLiteral("now ") + nowText(c.after));
            continue;
        }
        const QString start = lineStart("changed", c.address, c.after->computerName);
        if (c.fields.contains(QStringLiteral("computer_name"))) {
            lines.append(start +
                         QStringLiteral("computer name %1 -> %2")
                             .arg(orNone(c.before->computerName), orNone(c.after->computerName)));
        }
        if (c.fields.contains(QStringLiteral("workgroup"))) {
            lines.append(start + QStringLiteral("workgroup %1 -> %2")
                                     .arg(orNone(c.before->workgroup), orNone(c.after->workgroup)));
        }
        if (c.fields.contains(QStringLiteral("mac"))) {
            lines.append(
                start +
                QStringLiteral("mac %1 -> %2").arg(orNone(c.before->mac), orNone(c.after->mac)));
        }
        for (const ScanName& name : c.namesAdded) {
            lines.append(start + QStringLiteral("name added ") + terminalText(name.display()));
        }
        for (const ScanName& name : c.namesRemoved) {
            lines.append(start + QStringLiteral("name removed ") + terminalText(name.display()));
        }
        for (const NameStateChange& name : c.namesChanged) {
            lines.append(start + QStringLiteral("name %1 %2 -> %3")
                                     .arg(terminalText(name.after.display()),
                                          orNone(name.before.state), orNone(name.after.state)));
        }
    }
    return lines;
}

}  // namespace cli
