#include "inventory/code_page.h"

#include <algorithm>
#include <array>

#include "nbns/nbns.h"

namespace cli {

namespace {

struct CodePageEntry {
    const char* name;       // ours, as the user types it
    const char* converter;  // the toolkit's (ICU's) name for it
};

// The OEM code pages of Windows and DOS, the Windows ANSI code pages a Samba host may be
// set to send, and UTF-8. For 874, 936, 949 and 950 only the Windows variants of ICU hold
// the characters Windows puts at 0x80 and above where the plain names lack them; 932 is
// the window's converter. Each reads the printable ASCII bytes (0x20 to 0x7E) as
// themselves, so that a name of those alone needs no converter at all.
constexpr CodePageEntry kCodePages[] = {
    {"cp437", "IBM437"},        {"cp737", "IBM737"},        {"cp775", "IBM775"},
    {"cp850", "IBM850"},        {"cp852", "IBM852"},        {"cp855", "IBM855"},
    {"cp857", "IBM857"},        {"cp860", "IBM860"},        {"cp861", "IBM861"},
    {"cp862", "IBM862"},        {"cp863", "IBM863"},        {"cp864", "IBM864"},
    {"cp865", "IBM865"},        {"cp866", "IBM866"},        {"cp869", "IBM869"},
    {"cp874", "windows-874"},   {"cp932", "windows-31j"},   {"cp936", "windows-936"},
    {"cp949", "windows-949"},   {"cp950", "windows-950"},   {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"cp1252", "windows-1252"}, {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"cp1255", "windows-1255"}, {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"cp1258", "windows-1258"}, {"utf-8", "UTF-8"},
};

// "CP-850", "ibm850", "Windows-1252" and "850" all become "850"; "UTF_8" becomes "utf8".
QString spellingKey(const QString& name) {
    QString key = name.toLower();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char('_'));
    for (const char* prefix : {"windows", "ibm", "cp"}) {
        if (key.startsWith(QLatin1StringView(prefix))) {
            key.remove(0, static_cast<qsizetype>(qstrlen(prefix)));
            break;
        }
    }
    return key;
}

bool available(const CodePageEntry& entry) {
    return QStringDecoder(entry.converter).isValid();
}

const CodePageEntry* entryFor(const QString& name) {
    const QString key = spellingKey(name);
    for (const CodePageEntry& entry : kCodePages) {
        if (!key.isEmpty() && key == spellingKey(QLatin1StringView(entry.name))) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

QStringList supportedCodePages() {
    QStringList names;
    for (const CodePageEntry& entry : kCodePages) {
        if (available(entry)) {
            names.append(QLatin1StringView(entry.name));
        }
    }
    return names;
}

std::optional<NameDecoder> NameDecoder::forCodePage(const QString& name, QString* error) {
    if (const CodePageEntry* entry = entryFor(name); entry != nullptr && available(*entry)) {
        return NameDecoder(QLatin1StringView(entry->name), entry->converter);
    }
    if (error != nullptr) {
        *error = QStringLiteral("unknown code page \"%1\"; supported: %2")
                     .arg(name, supportedCodePages().join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

NameDecoder::NameDecoder(QString codePage, const char* converter)
    : codePage_(std::move(codePage)), converterName_(converter) {}

QStringDecoder& NameDecoder::converter() const {
    if (!converter_) {
        converter_.emplace(converterName_, QStringDecoder::Flag::Stateless);
    }
    return *converter_;
}

QString NameDecoder::decode(std::span<const std::uint8_t, 15> nameBytes) const {
    Room room;
    return decode(nameBytes, room).toString();
}

QStringView NameDecoder::decode(std::span<const std::uint8_t, 15> nameBytes, Room& room) const {
    bool ascii = true;
    for (std::size_t i = 0; i < nameBytes.size(); ++i) {
        room[i] = nameBytes[i];
        ascii = ascii && nameBytes[i] < 0x7F;
    }
    if (ascii) {
        return {room.data(), std::ssize(nameBytes)};
    }
    // The bytes between control bytes go through the converter, each run followed by a NUL
    // that cannot continue a multibyte character, so that a character cut short by a
    // control byte or by the end of the name is reported by the converter instead of being
    // held back for bytes that never come. No control byte reaches the converter, so every
    // SUB (0x1A) it gives is its substitute for a byte it cannot decode. Each run is
    // decoded into a room of its own, which holds what any run can make.
    std::array<char, nbns::kNameBytes + 1> run{};
    Room part;
    std::size_t length = 0;
    std::size_t size = 0;
    QStringDecoder& decoder = converter();
    const auto decodeRun = [&] {
        if (length == 0) {
            return;
        }
        run[length] = '\0';
        decoder.resetState();
        const QByteArrayView input(run.data(), static_cast<qsizetype>(length + 1));
        Q_ASSERT(decoder.requiredSpace(input.size()) <= std::ssize(part));
        QChar* const begin = reinterpret_cast<QChar*>(part.data());
        QChar* end = decoder.appendToBuffer(begin, input);
        if (end != begin && *(end - 1) == QChar(u'\0')) {
            --end;
        }
        for (const QChar* c = begin; c != end && size < room.size(); ++c) {
            room[size++] =
                c->unicode() == 0x1A ? char16_t(QChar::ReplacementCharacter) : c->unicode();
        }
        length = 0;
    };
    for (const std::uint8_t byte : nameBytes) {
        if (byte < 0x20) {
            decodeRun();
            if (size < room.size()) {
                room[size++] = byte;
            }
        } else {
            run[length++] = static_cast<char>(byte);
        }
    }
    decodeRun();
    return {room.data(), static_cast<qsizetype>(size)};
}

QString WindowText(QStringView decoded) {
    NameDecoder::Room room;
    return WindowText(decoded, room).toString();
}

QStringView WindowText(QStringView decoded, NameDecoder::Room& room) {
    const auto size = std::min(static_cast<std::size_t>(decoded.size()), room.size());
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = decoded.utf16()[i];
        room[i] = c < 0x20 ? u'.' : c;
    }
    return {room.data(), static_cast<qsizetype>(size)};
}

const NameDecoder& defaultNameDecoder() {
    // Not asked whether the toolkit has it: the window reads every name with it.
    thread_local const NameDecoder decoder(
        QLatin1StringView(kDefaultCodePage),
        entryFor(QLatin1StringView(kDefaultCodePage))->converter);
    return decoder;
}

}  // namespace cli
