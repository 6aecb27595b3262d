#include "scan/target_list.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QFile>
#include <QStringTokenizer>
#include <algorithm>
#include <array>

namespace cli {

namespace {

// A single range may cover at most a /8; beyond that a typing slip would mean a scan of
// days.
constexpr std::uint64_t kMaxRangeSize = std::uint64_t{1} << 24;

bool isLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// RFC 952 and RFC 1123 host name: labels of 1 to 63 letters, digits and inner hyphens,
// at most 253 characters without the final dot, the last label not all digits (that
// would be a mistyped address).
bool isHostName(QStringView text) {
    const QStringView name = text.endsWith(u'.') ? text.chopped(1) : text;
    if (name.isEmpty() || name.size() > 253) {
        return false;
    }
    for (const QStringView label : qTokenize(name, u'.')) {
        if (label.isEmpty() || label.size() > 63 || !isLetterOrDigit(label.front()) ||
            !isLetterOrDigit(label.back()) || !std::all_of(label.begin(), label.end(), [](QChar c) {
                return c == u'-' || isLetterOrDigit(c);
            })) {
            return false;
        }
    }
    const QStringView last = name.sliced(name.lastIndexOf(u'.') + 1);
    return !std::all_of(last.begin(), last.end(), isDigit);
}

// Digits, dots and dashes only.
bool isNumeric(QStringView word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return isDigit(c) || c == u'.' || c == u'-';
    });
}

// The bytes escapedText shows as they are, one character each: printable ASCII but the
// backslash. A table, so that the common byte costs one look-up and no chain of comparisons.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t b = 0x20; b < 0x7F; ++b) {
        plain[b] = b != '\\';
    }
    return plain;
}();

// Printable ASCII but the backslash: what escapedText leaves as it is, character by
// character.
bool needsNoEscape(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || !kPlainBytes[c.unicode()]) {
            return false;
        }
    }
    return true;
}

// One octet of a dotted address: one to three ASCII digits of 0..255. On refusal, fault
// (when given) names what is wrong with digits; it is left as it was for anything else.
std::optional<std::uint32_t> parseOctet(QStringView part, QString* fault,
                                        LeadingZeros leadingZeros) {
    const auto refuse = [fault](const QString& why) {
        if (fault != nullptr) {
            *fault = why;
        }
        return std::nullopt;
    };
    if (part.isEmpty() || part.size() > 3) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const QChar c : part) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    if (leadingZeros == LeadingZeros::Refused && part.size() > 1 && part[0] == u'0') {
        return refuse(QStringLiteral("octet with a leading zero"));
    }
    if (value > 255) {
        return refuse(QStringLiteral("octet above 255"));
    }
    return value;
}

// Why no request may go to the range (a single address or more), or "".
QString whyNotForOneHost(AddressRange range) {
    static constexpr const char* kWhat[] = {"0.0.0.0 (this host)", "multicast (224.0.0.0/4)",
                                            "the broadcast address 255.255.255.255"};
    // Made once, for one address and for more: a refusal copies its text into its message.
    static const auto kTexts = [] {
        std::array<std::array<QString, 2>, std::size(kWhat)> texts;
        for (std::size_t i = 0; i < std::size(kWhat); ++i) {
            for (const bool one : {true, false}) {
                texts[i][one ? 0 : 1] =
                    QStringLiteral("%1 %2, not one host (node status asks hosts one by one)")
                        .arg(one ? QStringLiteral("is") : QStringLiteral("includes"),
                             QLatin1StringView(kWhat[i]));
            }
        }
        return texts;
    }();
    const auto overlaps = [&range](std::uint32_t first, std::uint32_t last) {
        return range.first <= last && first <= range.last;
    };
    const std::size_t what = overlaps(0, 0)                       ? 0
                             : overlaps(0xE0000000u, 0xEFFFFFFFu) ? 1
                             : overlaps(0xFFFFFFFFu, 0xFFFFFFFFu) ? 2
                                                                  : std::size(kWhat);
    return what == std::size(kWhat) ? QString() : kTexts[what][range.size() == 1 ? 0 : 1];
}

// Characters that take no room on a terminal or reorder the text around them: zero-width
// spaces and joiners, bidirectional controls, the byte order mark. Printed as they are, a
// message would show a word that looks fine.
bool isInvisibleFormat(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// A character read from UTF-8 and the bytes it took; none (0 bytes) where the bytes are no
// character that may be printed as it is.
struct Sequence {
    qsizetype length = 0;
    char32_t character = 0;
};

// The UTF-8 sequence at `at` (before `end`) when it is one, encodes no control character,
// no invisible format character and no surrogate, and is the shortest form.
Sequence printableSequence(const std::uint8_t* at, const std::uint8_t* end) {
    const std::uint8_t lead = *at;
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F && lead != '\\' ? Sequence{1, lead} : Sequence{};
    }
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || end - at < length) {
        return {};
    }
    char32_t c = lead & (0x7F >> length);
    for (qsizetype k = 1; k < length; ++k) {
        if ((at[k] & 0xC0) != 0x80) {
            return {};
        }
        c = (c << 6) | (at[k] & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ||
        (c >= 0x80 && c <= 0x9F) || isInvisibleFormat(c)) {
        return {};
    }
    return {length, c};
}

// "'word': what", the word shown escaped, in one allocation: most refused words need no
// escape and go in as they are.
QString problem(QStringView word, QStringView what) {
    QString text;
    if (needsNoEscape(word)) {
        text.reserve(word.size() + what.size() + 4);
        text.append(u'\'');
        text.append(word);
    } else {
        const QByteArray bytes = word.toUtf8();
        text.reserve(4 * bytes.size() + what.size() + 4);
        text.append(u'\'');
        appendEscapedText(text, bytes);
    }
    text.append(u"': ");
    text.append(what);
    return text;
}

}  // namespace

std::optional<std::uint32_t> resolveWithSystem(const QString& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.toLocal8Bit().constData(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> address;
    if (found != nullptr && found->ai_family == AF_INET) {
        address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    }
    freeaddrinfo(found);
    return address;
}

QString addressText(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

void appendEscapedText(QString& text, QByteArrayView bytes) {
    static constexpr char16_t kHexDigits[] = u"0123456789abcdef";
    // No byte takes more than four characters: the room is made once and written in place.
    const qsizetype start = text.size();
    text.resize(start + 4 * bytes.size());
    char16_t* const first = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = first + start;
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        if (kPlainBytes[*at]) {
            *out++ = *at++;
            continue;
        }
        if (const Sequence read = printableSequence(at, end); read.length > 0) {
            if (QChar::requiresSurrogates(read.character)) {
                *out++ = QChar::highSurrogate(read.character);
                *out++ = QChar::lowSurrogate(read.character);
            } else {
                *out++ = static_cast<char16_t>(read.character);
            }
            at += read.length;
            continue;
        }
        const std::uint8_t byte = *at++;
        *out++ = u'\\';
        if (byte == '\\') {
            *out++ = u'\\';
        } else {
            *out++ = u'x';
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0x0F];
        }
    }
    text.resize(out - first);
}

QString escapedText(QByteArrayView bytes) {
    QString text;
    if (!bytes.isEmpty()) {
        text.reserve(4 * bytes.size());
        appendEscapedText(text, bytes);
    }
    return text;
}

std::optional<std::uint32_t> parseDotted(QStringView text, QString* fault,
                                         LeadingZeros leadingZeros) {
    if (text.count(u'.') != 3) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (qsizetype start = 0; start <= text.size();) {
        const qsizetype dot = text.indexOf(u'.', start);
        const qsizetype end = dot < 0 ? text.size() : dot;
        const std::optional<std::uint32_t> octet =
            parseOctet(text.sliced(start, end - start), fault, leadingZeros);
        if (!octet) {
            return std::nullopt;
        }
        address = (address << 8) | *octet;
        start = end + 1;
    }
    return address;
}

TargetList::TargetList(HostResolver resolver) : resolver_(std::move(resolver)) {}

QString TargetList::notForOneHost(AddressRange range) const {
    return exclusions_ ? QString() : whyNotForOneHost(range);
}

QString TargetList::hostName(std::uint32_t address) const {
    const auto found = hostNames_.find(address);
    return found == hostNames_.end() ? QString() : found->second;
}

QString TargetList::add(QStringView word) {
    QString fault;
    if (const qsizetype slash = word.indexOf(u'/'); slash >= 0) {
        const auto base = parseDotted(word.first(slash), &fault);
        if (!base) {
            return problem(word,
                           fault.isEmpty()
                               ? QStringLiteral("CIDR block needs a dotted address before '/'")
                               : fault);
        }
        const QStringView lengthText = word.sliced(slash + 1);
        bool ok = false;
        const uint length = lengthText.toUInt(&ok);
        const uint shortest = exclusions_ ? 0 : 8;
        if (!ok || lengthText.startsWith(u'+') || length < shortest || length > 32) {
            return problem(word, exclusions_ ? u"prefix length must be 0 to 32"
                                             : u"prefix length must be 8 to 32");
        }
        // Host bits given are ignored: 192.0.2.77/24 is the block 192.0.2.0/24.
        const std::uint32_t mask = length == 0    ? 0
                                   : length == 32 ? 0xFFFFFFFFu
                                                  : ~(0xFFFFFFFFu >> length);
        AddressRange block{*base & mask, (*base & mask) | ~mask};
        if (const QString why = notForOneHost(block); !why.isEmpty()) {
            return problem(word, why);
        }
        if (length <= 30 && !keepBlockEnds_ && !exclusions_) {
            block = {block.first + 1, block.last - 1};
        }
        addRange(block);
        return {};
    }
    if (const qsizetype dash = word.indexOf(u'-'); dash >= 0) {
        if (const auto first = parseDotted(word.first(dash), &fault)) {
            const QStringView endText = word.sliced(dash + 1);
            std::optional<std::uint32_t> last = parseDotted(endText, &fault);
            if (!last && fault.isEmpty() && !endText.contains(u'.')) {
                // "192.0.2.1-40": the end replaces the last octet.
                if (const auto octet = parseOctet(endText, &fault, LeadingZeros::Refused)) {
                    last = (*first & 0xFFFFFF00u) | *octet;
                }
            }
            if (!last) {
                return problem(
                    word, fault.isEmpty()
                              ? QStringLiteral("range end must be an octet or a dotted address")
                              : fault);
            }
            if (*last < *first) {
                return problem(word, QStringLiteral("range end lies before its start"));
            }
            if (AddressRange{*first, *last}.size() > kMaxRangeSize && !exclusions_) {
                return problem(word, QStringLiteral("range larger than a /8"));
            }
            if (const QString why = notForOneHost({*first, *last}); !why.isEmpty()) {
                return problem(word, why);
            }
            addRange({*first, *last});
            return {};
        }
    }
    if (const auto address = parseDotted(word, &fault)) {
        if (const QString why = notForOneHost({*address, *address}); !why.isEmpty()) {
            return problem(word, why);
        }
        addRange({*address, *address});
        return {};
    }
    // Digits, dots and dashes only: a mistyped address or range, never a name to look up.
    if (isNumeric(word)) {
        return problem(word,
                       fault.isEmpty() ? QStringLiteral("not a dotted address or range") : fault);
    }
    if (!isHostName(word)) {
        return problem(word, QStringLiteral("not an address, CIDR block, range or host name"));
    }
    const QString name = word.toString();
    const auto address = resolver_(name);
    if (!address) {
        return problem(word, QStringLiteral("host name has no IPv4 address"));
    }
    if (const QString why = notForOneHost({*address, *address}); !why.isEmpty()) {
        return problem(word,
                       QStringLiteral("resolves to %1, which %2").arg(addressText(*address), why));
    }
    hostNames_.try_emplace(*address, name);
    addRange({*address, *address});
    return {};
}

QString TargetList::addFile(const QString& path) {
    QFile file;
    const bool opened = path == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString shownPath = escapedText(path.toUtf8());
    if (!opened) {
        return QStringLiteral("%1: %2").arg(shownPath, file.errorString());
    }
    for (int number = 1;; ++number) {
        // One byte more than a line may hold tells a long line from one that fits.
        QByteArray line = file.readLine(kMaxLineBytes + 2);
        if (line.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                return QStringLiteral("%1:%2: %3")
                    .arg(shownPath)
                    .arg(number)
                    .arg(file.errorString());
            }
            return {};
        }
        // Without its line break a line ended at the file's end or at the limit.
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        // Editors on Windows start a UTF-8 file with a byte order mark.
        if (number == 1 && line.startsWith("\xEF\xBB\xBF")) {
            line.remove(0, 3);
        }
        if (line.size() > kMaxLineBytes) {
            return QStringLiteral("%1:%2: line longer than %3 bytes")
                .arg(shownPath)
                .arg(number)
                .arg(kMaxLineBytes);
        }
        if (const qsizetype hash = line.indexOf('#'); hash >= 0) {
            line.truncate(hash);
        }
        for (const QByteArray& word : line.replace(',', ' ').simplified().split(' ')) {
            if (word.isEmpty()) {
                continue;
            }
            const auto where = [&](const QString& what) {
                return QStringLiteral("%1:%2: %3").arg(shownPath).arg(number).arg(what);
            };
            if (word.size() > kMaxWordBytes) {
                return where(QStringLiteral("word longer than %1 bytes").arg(kMaxWordBytes));
            }
            // Every valid target is printable ASCII; anything else is shown escaped.
            const bool ascii =
                std::all_of(word.begin(), word.end(), [](char c) { return c > 0x20 && c < 0x7F; });
            const QString fault =
                ascii ? add(QString::fromLatin1(word))
                      : QStringLiteral("'%1': not an address, CIDR block, range or host name")
                            .arg(escapedText(word));
            if (!fault.isEmpty()) {
                return where(fault);
            }
        }
    }
}

std::uint64_t TargetList::exclude(const TargetList& excluded) {
    RangeSequence kept;
    AddressSet covered;
    std::uint64_t keptSize = 0;
    for (const AddressRange& range : ranges_) {
        excluded.covered_.forEachAbsent(range, [&](AddressRange piece) {
            covered.add(piece, [&](AddressRange added) {
                kept.append(added);
                keptSize += added.size();
            });
        });
    }
    const std::uint64_t removed = size_ - keptSize;
    ranges_ = std::move(kept);
    covered_ = std::move(covered);
    size_ = keptSize;
    return removed;
}

std::vector<std::uint32_t> TargetList::addresses() const {
    std::vector<std::uint32_t> all;
    all.reserve(static_cast<std::size_t>(size_));
    for (const AddressRange& range : ranges_) {
        for (std::uint64_t a = range.first; a <= range.last; ++a) {
            all.push_back(static_cast<std::uint32_t>(a));
        }
    }
    return all;
}

void TargetList::addRange(AddressRange range) {
    covered_.add(range, [this](AddressRange piece) {
        ranges_.append(piece);
        size_ += piece.size();
    });
}

}  // namespace cli
