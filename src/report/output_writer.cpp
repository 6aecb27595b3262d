#include <QLocale>
#include <array>

#include "inventory/code_page.h"
#include "report/lookup_output.h"
#include "report/output.h"
#include "report/terminal_text.h"
#include "scan/target_list.h"

namespace cli {

UseLanguage useLanguageOfLocale() {
    // The languages of messages, from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && QLocale(languages.front()).language() == QLocale::Japanese
               ? UseLanguage::Japanese
               : UseLanguage::English;
}

QString useText(const nbns::NameUse* use, UseLanguage language) {
    if (use == nullptr) {
        return QStringLiteral("unknown");
    }
    return language == UseLanguage::Japanese ? QString::fromUtf8(use->japanese)
                                             : QString::fromLatin1(use->english);
}

NameTexts nameTexts(const nbns::NodeStatusReply& reply, const nbns::NameEntry& name,
                    const OutputSettings& settings) {
    NameTexts texts;
    const QString decoded = settings.names->decode(name.rawName);
    texts.text = WindowText(decoded);
    texts.name = nbns::TrimName(decoded);
    const std::uint8_t suffix = name.suffix;
    texts.suffix = u'<' + nbns::BytesToHex(std::span(&suffix, 1)) + u'>';
    texts.type = name.group() ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE");
    static const QString kStates[] = {{},
                                      QStringLiteral("DeRegistering"),
                                      QStringLiteral("Name Conflict"),
                                      QStringLiteral("Registered"),
                                      QStringLiteral("Permanent Name")};
    texts.state = kStates[static_cast<std::size_t>(name.state())];
    texts.use = useText(nbns::DescribeName(name, reply.isMachineName(name)), settings.uses);
    return texts;
}

QString nameAt(const nbns::NodeStatusReply& reply, std::optional<std::size_t> index,
               const OutputSettings& settings) {
    return index ? nbns::TrimName(settings.names->decode(reply.names[*index].rawName)) : QString();
}

QStringList aliasNames(const nbns::NodeStatusReply& reply, const OutputSettings& settings) {
    QStringList names;
    for (const std::size_t index : reply.aliases) {
        names << nameAt(reply, index, settings);
    }
    return names;
}

QString shownNameAt(const nbns::NodeStatusReply& reply, std::optional<std::size_t> index,
                    const OutputSettings& settings) {
    return terminalText(nameAt(reply, index, settings));
}

QStringList shownAliasNames(const nbns::NodeStatusReply& reply, const OutputSettings& settings) {
    QStringList names;
    for (const std::size_t index : reply.aliases) {
        names << shownNameAt(reply, index, settings);
    }
    return names;
}

QString macDigits(const nbns::NodeStatusReply& reply) {
    if (!reply.mac) {
        return {};
    }
    // Once for every host that reports a MAC: made in one piece.
    constexpr char16_t kUpperHex[] = u"0123456789ABCDEF";
    std::array<char16_t, 12> digits{};
    for (std::size_t i = 0; i < reply.mac->size(); ++i) {
        digits[2 * i] = kUpperHex[(*reply.mac)[i] >> 4];
        digits[2 * i + 1] = kUpperHex[(*reply.mac)[i] & 0x0F];
    }
    return QString(reinterpret_cast<const QChar*>(digits.data()), std::ssize(digits));
}

QString macText(const nbns::NodeStatusReply& reply, MacFormat format) {
    if (!reply.mac) {
        return {};
    }
    switch (format) {
        case MacFormat::Colon:
            return nbns::BytesToHex(*reply.mac, ':').toLower();
        case MacFormat::Dash:
            return nbns::BytesToHex(*reply.mac, '-');
        case MacFormat::Plain:
            break;
    }
    return macDigits(reply);
}

bool writeDuplicateLines(OutputSink& out, const NameHolders& holders,
                         const OutputSettings& settings) {
    QString text;
    for (const NameHolders::Conflict& conflict : holders.conflicts()) {
        const std::span<const std::uint8_t, nbns::kNameBytes> bytes(conflict.name.data(),
                                                                    nbns::kNameBytes);
        QStringList addresses;
        for (const std::uint32_t address : conflict.addresses) {
            addresses << addressText(address);
        }
        text += QStringLiteral("Duplicate name: %1 is held by %2\n")
                    .arg(nameWithSuffix(terminalText(nbns::TrimName(settings.names->decode(bytes))),
                                        conflict.name.back()),
                         addresses.join(QStringLiteral(", ")));
    }
    return text.isEmpty() || out.write(text);
}

QString stateWords(const nbns::NameEntry& name) {
    QStringList words;
    for (const auto& [set, word] : {std::pair{name.active(), "Active"},
                                    {name.permanent(), "Permanent"},
                                    {name.conflict(), "Conflict"},
                                    {name.deregistering(), "Deregistering"}}) {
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
