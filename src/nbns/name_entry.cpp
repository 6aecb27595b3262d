#include "nbns/name_entry.h"

#include <QStringDecoder>
#include <array>

#include "nbns/nbns.h"

namespace basNetBios {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(QString& text, std::uint8_t byte) {
    text += QLatin1Char(kHexDigits[byte >> 4]);
    text += QLatin1Char(kHexDigits[byte & 0x0F]);
}

}  // namespace

QString BytesToHex(std::span<const std::uint8_t> bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('-');
        }
        appendHex(text, bytes[i]);
    }
    return text;
}

QString NameText(std::span<const std::uint8_t, 15> nameBytes) {
    // One byte more than the name: a NUL that cannot be the second byte of a double-byte
    // character, so that a lead byte standing last is reported by the decoder instead of
    // being held back as the start of a character that never completes.
    std::array<char, nbns::kNameBytes + 1> bytes{};
    for (std::size_t i = 0; i < nameBytes.size(); ++i) {
        const std::uint8_t byte = nameBytes[i];
        bytes[i] = static_cast<char>(byte < 0x20 ? '.' : byte);
    }
    // Opening a converter costs more than decoding a name: one per thread serves them all,
    // each call on its own (stateless, and reset before use).
    thread_local QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    decoder.resetState();
    QString text = decoder.decode(QByteArrayView(bytes.data(), std::ssize(bytes)));
    if (text.endsWith(QChar(u'\0'))) {
        text.chop(1);
    }
    // ICU substitutes SUB (0x1A) for a byte that code page 932 cannot decode. No control
    // character is left in the name bytes by now, so every SUB is such a substitute; it is
    // shown as the replacement character rather than as an invisible control character.
    text.replace(QChar(u'\x1A'), QChar::ReplacementCharacter);
    return text;
}

QString SuffixText(std::uint8_t suffix) {
    // Made once and shared: a name table repeats the same few suffixes.
    static const std::array<QString, 256> kTexts = [] {
        std::array<QString, 256> texts;
        for (std::size_t byte = 0; byte < texts.size(); ++byte) {
            QString& text = texts[byte];
            text = QStringLiteral("<");
            appendHex(text, static_cast<std::uint8_t>(byte));
            text += QLatin1Char('>');
        }
        return texts;
    }();
    return kTexts[suffix];
}

QString TypeText(std::uint8_t flagByte) {
    return (flagByte & nbns::kGroupBit) != 0 ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE");
}

QString StateText(std::uint8_t flagByte) {
    // Tested in this order, each match replacing the one before: the last one wins.
    static const struct {
        std::uint8_t bit;
        QString text;
    } kStates[] = {
        {nbns::kDeregisteringBit, QStringLiteral("DeRegistering")},
        {nbns::kConflictBit, QStringLiteral("Name Conflict")},
        {nbns::kActiveBit, QStringLiteral("Registered")},
        {nbns::kPermanentBit, QStringLiteral("Permanent Name")},
    };
    QString text;
    for (const auto& state : kStates) {
        if ((flagByte & state.bit) != 0) {
            text = state.text;
        }
    }
    return text;
}

NameRow DecodeEntry(std::span<const std::uint8_t, 18> entry) {
    const std::uint8_t flagByte = entry[nbns::kNameBytes + 1];
    return {NameText(entry.first<nbns::kNameBytes>()), SuffixText(entry[nbns::kNameBytes]),
            TypeText(flagByte), StateText(flagByte)};
}

bool NamesComputer(const NameRow& row) {
    return row.suffix == QLatin1StringView("<00>") && row.type == QLatin1StringView("UNIQUE") &&
           !row.name.startsWith(QLatin1StringView("IS~"), Qt::CaseSensitive);
}

QString ComputerNameOf(const NameRow& row) {
    // Only spaces are trimmed: the name may hold other characters that QString::trimmed
    // would take for white space.
    qsizetype first = 0;
    qsizetype end = row.name.size();
    while (first < end && row.name[first] == QLatin1Char(' ')) {
        ++first;
    }
    while (end > first && row.name[end - 1] == QLatin1Char(' ')) {
        --end;
    }
    return row.name.sliced(first, end - first);
}

}  // namespace basNetBios
