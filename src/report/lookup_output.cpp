#include "report/lookup_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "scan/target_list.h"

namespace cli {

namespace {

QString jsonLine(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
}

QString typeWord(const nbns::NameQueryAddress& entry) {
    return entry.group() ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE");
}

QString padded(const QString& text, int width) {
    return text.leftJustified(width) + u' ';
}

}  // namespace

QString nameWithSuffix(const QString& name, std::uint8_t suffix) {
    return QStringLiteral("%1<%2>").arg(
        name, QStringLiteral("%1").arg(suffix, 2, 16, QLatin1Char('0')).toUpper());
}

QString lookupText(OutputFormat format, const QString& name, std::uint8_t suffix,
                   const NameLookup& found) {
    const QString named = nameWithSuffix(name, suffix);
    QString text;
    if (format == OutputFormat::Csv) {
        text = QStringLiteral("name,suffix,address,type,node_type,flags,answered_by\r\n");
    } else if (format == OutputFormat::Table && !found.holders.empty()) {
        text = named + u'\n';
    }
    for (const NameHolder& holder : found.holders) {
        for (const nbns::NameQueryAddress& entry : holder.addresses) {
            const QString address = addressText(entry.address);
            const QString from = addressText(holder.from);
            const QString node = QString(QLatin1Char(entry.ownerNodeType()));
            switch (format) {
                case OutputFormat::Json:
                    text += jsonLine({{"name", name},
                                      {"suffix", suffix},
                                      {"suffix_text", nameWithSuffix({}, suffix)},
                                      {"address", address},
                                      {"type", typeWord(entry)},
                                      {"group", entry.group()},
                                      {"node_type", node},
                                      {"flags", entry.flags},
                                      {"ttl", static_cast<qint64>(holder.ttl)},
                                      {"answered_by", from}});
                    break;
                case OutputFormat::Csv:
                    text +=
                        QStringList{name, QString::number(suffix),      address, typeWord(entry),
                                    node, QString::number(entry.flags), from}
                            .join(u',') +
                        QStringLiteral("\r\n");
                    break;
                case OutputFormat::Summary:
                    text += padded(address, 15) + padded(named, 20) + padded(typeWord(entry), 6) +
                            node + u' ' + from + u'\n';
                    break;
                default:
                    text += QStringLiteral("  ") + padded(address, 15) +
                            padded(typeWord(entry), 6) + node + QStringLiteral("-node") +
                            QStringLiteral("  answered by ") + from + u'\n';
                    break;
            }
        }
    }
    return text;
}

QString spooferText(OutputFormat format, const std::vector<Spoofer>& spoofers, MacFormat mac) {
    QString text =
        format == OutputFormat::Csv ? QStringLiteral("address,mac,claimed\r\n") : QString();
    for (const Spoofer& spoofer : spoofers) {
        const QString address = addressText(spoofer.address);
        const bool answered = spoofer.node.outcome == Outcome::Answered;
        const QString shownMac = answered ? macText(spoofer.node.reply, mac) : QString();
        switch (format) {
            case OutputFormat::Json:
                text += jsonLine(
                    {{"address", address},
                     {"mac", answered && spoofer.node.reply.mac
                                 ? QJsonValue(macText(spoofer.node.reply, MacFormat::Plain))
                                 : QJsonValue()},
                     {"claimed", QJsonArray::fromStringList(spoofer.claimed)}});
                break;
            case OutputFormat::Csv:
                text += QStringList{address, shownMac, spoofer.claimed.join(u' ')}.join(u',') +
                        QStringLiteral("\r\n");
                break;
            case OutputFormat::Summary:
                text += padded(address, 15) +
                        padded(shownMac.isEmpty() ? QStringLiteral("-") : shownMac, 18) +
                        spoofer.claimed.join(QStringLiteral(", ")) + u'\n';
                break;
            default:
                text += address + QStringLiteral("  answers for names nobody holds: ") +
                        spoofer.claimed.join(QStringLiteral(", ")) + u'\n' +
                        QStringLiteral("  MAC: ") +
                        (!shownMac.isEmpty() ? shownMac
                         : answered          ? QStringLiteral("not reported")
                                             : QStringLiteral("no node status answer")) +
                        u'\n';
                break;
        }
    }
    return text;
}

}  // namespace cli
