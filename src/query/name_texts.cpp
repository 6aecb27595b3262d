#include "query/name_texts.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>

namespace basNetBios {

namespace {

QString decodedName(std::span<const std::uint8_t, 15> nameBytes) {
    // One byte more than the name: a NUL that cannot be the second byte of a double-byte
    // character, so that a lead byte standing last is reported by the decoder instead of
    // being held back as the start of a character that never completes.
    std::array<char, nbns::kNameBytes + 1> bytes{};
    // Most names are ASCII short of DEL (which code page 932 lacks), and code page 932
    // leaves those bytes as they are: they need no converter. The largest byte says so,
    // found in the same pass.
    std::uint8_t largest = 0;
    for (std::size_t i = 0; i < nameBytes.size(); ++i) {
        const std::uint8_t byte = nameBytes[i];
        bytes[i] = static_cast<char>(byte < 0x20 ? '.' : byte);
        largest = std::max(largest, byte);
    }
    if (largest < 0x7F) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(nameBytes.size()));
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

}  // namespace

QString NameText(std::span<const std::uint8_t, 15> nameBytes) {
    // A table lists a name once for each of its suffixes, one after another: the text of
    // the last name read is kept, and the same bytes again share it.
    thread_local std::array<std::uint8_t, nbns::kNameBytes> lastBytes{};
    thread_local QString lastText;
    if (lastText.isNull() ||
        std::memcmp(nameBytes.data(), lastBytes.data(), lastBytes.size()) != 0) {
        lastText = decodedName(nameBytes);
        std::memcpy(lastBytes.data(), nameBytes.data(), lastBytes.size());
    }
    return lastText;
}

QString SuffixText(std::uint8_t suffix) {
    // Made once and shared: a name table repeats the same few suffixes.
    static const std::array<QString, 256> kTexts = [] {
        std::array<QString, 256> texts;
        for (std::size_t byte = 0; byte < texts.size(); ++byte) {
            const std::uint8_t value = static_cast<std::uint8_t>(byte);
            texts[byte] = u'<' + nbns::BytesToHex(std::span(&value, 1)) + u'>';
        }
        return texts;
    }();
    return kTexts[suffix];
}

QString TypeText(const nbns::NameEntry& name) {
    return name.group() ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE");
}

QString StateText(const nbns::NameEntry& name) {
    switch (name.state()) {
        case nbns::NameState::Deregistering:
            return QStringLiteral("DeRegistering");
        case nbns::NameState::Conflict:
            return QStringLiteral("Name Conflict");
        case nbns::NameState::Registered:
            return QStringLiteral("Registered");
        case nbns::NameState::Permanent:
            return QStringLiteral("Permanent Name");
        case nbns::NameState::None:
            break;
    }
    return {};
}

NameRow RowOf(const nbns::NameEntry& name) {
    return {NameText(name.rawName), SuffixText(name.suffix), TypeText(name), StateText(name)};
}

}  // namespace basNetBios
