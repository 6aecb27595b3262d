#include "inventory/scan_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <charconv>
#include <iterator>

#include "nbns/name_entry.h"
#include "scan/target_list.h"

namespace cli {

namespace {

constexpr int kProblemsKept = 10;

// A number's digits appended without a string of their own.
void appendNumber(QString& text, int number) {
    char digits[16];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
    text.append(QLatin1StringView(digits, written.ptr));
}

// A string or null (or missing) key: its text, "" for null; false for another kind.
bool readText(const QJsonObject& object, const char* key, QString& text, QString* problem) {
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isString()) {
        text = value.toString();
        return true;
    }
    if (value.isNull() || value.isUndefined()) {
        text.clear();
        return true;
    }
    *problem = QStringLiteral("\"%1\" is not a string").arg(QLatin1StringView(key));
    return false;
}

// "suffix" as a number, else "suffix_text" as "<1C>".
std::optional<int> suffixOf(const QJsonObject& object) {
    const QJsonValue number = object.value(QLatin1StringView("suffix"));
    if (number.isDouble()) {
        const double value = number.toDouble();
        if (value >= 0 && value <= 255 && value == static_cast<int>(value)) {
            return static_cast<int>(value);
        }
        return std::nullopt;
    }
    const QString text = object.value(QLatin1StringView("suffix_text")).toString();
    const auto hexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    if (text.size() != 4 || text[0] != u'<' || text[3] != u'>' || !hexDigit(text[1]) ||
        !hexDigit(text[2])) {
        return std::nullopt;
    }
    return text.mid(1, 2).toInt(nullptr, 16);
}

bool readName(const QJsonValue& value, ScanName& name, QString* problem) {
    if (!value.isObject()) {
        *problem = QStringLiteral("a \"names\" entry is not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    QString nameText;
    if (!readText(object, "name", name.name, problem) ||
        !readText(object, "raw_name", name.rawName, problem) ||
        !readText(object, "state", name.state, problem) ||
        !readText(object, "name_text", nameText, problem)) {
        return false;
    }
    if (name.name.isEmpty()) {
        // Only spaces pad a name; other white space belongs to it.
        name.name = nbns::TrimSpaces(nameText);
    }
    const std::optional<int> suffix = suffixOf(object);
    if (!suffix) {
        *problem = QStringLiteral("a \"names\" entry has no suffix from 0 to 255");
        return false;
    }
    name.suffix = *suffix;
    const QJsonValue group = object.value(QLatin1StringView("group"));
    if (group.isBool()) {
        name.group = group.toBool();
    } else {
        name.group =
            object.value(QLatin1StringView("type")).toString() == QLatin1StringView("GROUP");
    }
    return true;
}

// Counts a line left out; its text is made only for the first few, which are kept, each
// "line N: " and what appendText appends to it, in one piece.
template <typename AppendText>
void addProblem(ScanFile& file, int line, const AppendText& appendText) {
    if (file.problemCount++ >= kProblemsKept) {
        return;
    }
    if (file.problems.isEmpty()) {
        file.problems.reserve(kProblemsKept);
    }
    QString text;
    text.reserve(64);
    text.append(u"line ");
    appendNumber(text, line);
    text.append(u": ");
    appendText(text);
    file.problems.append(std::move(text));
}

// Splits a stream into lines by reading it to its end, never asking it where its end is:
// a pipe, a FIFO or a terminal says it is at its end whenever nothing waits in it. A line
// longer than kMaxScanLineBytes is passed over as it streams by, so memory stays within
// one read and one line.
class LineReader {
public:
    enum class Read { Line, TooLong, End };

    // The room for one read is taken once, at its size (a resize from empty would round it
    // up to twice the chunk). A file or buffer that says how much it holds gets no more room
    // than that and a byte to find its end by; a stream gets a whole chunk.
    explicit LineReader(QIODevice& in) : in_(in) {
        const qint64 left = in.isSequential() ? 0 : in.bytesAvailable();
        chunk_ = left > 0 && left < kChunk ? static_cast<qsizetype>(left) + 1 : kChunk;
        buffer_.reserve(chunk_);
    }

    // The next line without its line feed. The line keeps its room from one to the next.
    Read next(QByteArray& line) {
        line.resize(0);
        bool tooLong = false;
        while (true) {
            const qsizetype end = buffer_.indexOf('\n', start_);
            const qsizetype stop = end >= 0 ? end : buffer_.size();
            if (!tooLong) {
                line.append(buffer_.constData() + start_, stop - start_);
                tooLong = line.size() > kMaxScanLineBytes;
                if (tooLong) {
                    line.clear();
                }
            }
            start_ = stop;
            if (end >= 0) {
                ++start_;
                return tooLong ? Read::TooLong : Read::Line;
            }
            if (!fill()) {
                if (tooLong) {
                    return Read::TooLong;
                }
                return line.isEmpty() ? Read::End : Read::Line;
            }
        }
    }

    // Why the stream could not be read to its end; "" when it was.
    const QString& error() const { return error_; }

private:
    static constexpr qsizetype kChunk = 64 * 1024;

    bool fill() {
        buffer_.resize(chunk_);
        start_ = 0;
        const qint64 got = in_.read(buffer_.data(), chunk_);
        if (got < 0) {
            error_ = QStringLiteral("cannot read: %1").arg(in_.errorString());
        }
        buffer_.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
        return got > 0;
    }

    QIODevice& in_;
    qsizetype chunk_ = kChunk;
    QByteArray buffer_;
    qsizetype start_ = 0;
    QString error_;
};

// The keys that a line's text holds, in all its objects: a colon outside a string follows
// each key. More than the parsed objects hold means a key stood twice, where the parser
// keeps only the last.
qsizetype keysInText(QByteArrayView text) {
    qsizetype keys = 0;
    bool inString = false;
    for (const char* c = text.begin(); c < text.end(); ++c) {
        if (inString) {
            if (*c == '\\') {
                ++c;
            } else if (*c == '"') {
                inString = false;
            }
        } else if (*c == '"') {
            inString = true;
        } else if (*c == ':') {
            ++keys;
        }
    }
    return keys;
}

qsizetype keysParsed(const QJsonValue& value) {
    qsizetype keys = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        keys += object.size();
        for (const QJsonValue& member : object) {
            keys += keysParsed(member);
        }
    } else if (value.isArray()) {
        // Read through a const array: a loop over the temporary would copy it first.
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array) {
            keys += keysParsed(element);
        }
    }
    return keys;
}

// Why a line is left out. A line that is no JSON keeps the parser's error alone: its text
// is made only where it is shown.
struct LineProblem {
    QJsonParseError parseError{};
    QString text;

    void appendTo(QString& out) const {
        if (parseError.error != QJsonParseError::NoError) {
            out.append(u"not JSON (");
            out.append(parseError.errorString());
            out.append(u')');
        } else {
            out.append(text);
        }
    }
};

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the parser refuses the line at its first character, as it does every text that
// does not open with an object or an array after its white space: it is told so without
// the parser. A line that opens with a byte order mark's first byte goes to the parser.
bool refusedAtStart(QByteArrayView line, QJsonParseError& error) {
    if (line.isEmpty() || static_cast<std::uint8_t>(line.front()) == 0xEF) {
        return false;
    }
    qsizetype at = 0;
    while (at < line.size() && isJsonSpace(line[at])) {
        ++at;
    }
    if (at == line.size() || line[at] == '{' || line[at] == '[') {
        return false;
    }
    error.offset = static_cast<int>(at + 1);
    error.error = QJsonParseError::IllegalValue;
    return true;
}

// Whether the line cannot be one object whatever the parser would say of it: it opens
// with an array, or it does not end with an object's closing brace before its white space.
// Only for lines whose reason is not shown: why such a line fails is the parser's to say.
bool cannotBeObject(QByteArrayView line) {
    qsizetype last = line.size() - 1;
    while (last >= 0 && isJsonSpace(line[last])) {
        --last;
    }
    if (last < 0 || line[last] != '}') {
        return true;
    }
    qsizetype first = 0;
    while (first < last && isJsonSpace(line[first])) {
        ++first;
    }
    return line[first] == '[';
}

// The host a line holds; why it holds none in `why`, left empty where `shown` is false and
// the line cannot be a host.
std::optional<ScanHost> hostOfLine(const QByteArray& line, bool shown, LineProblem& why) {
    if (refusedAtStart(line, why.parseError) || (!shown && cannotBeObject(line))) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(line, &why.parseError);
    if (why.parseError.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    if (!document.isObject()) {
        why.text = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (keysInText(line) != keysParsed(object)) {
        why.text = QStringLiteral("a key stands twice in one object");
        return std::nullopt;
    }
    return ScanHostFromJson(object, &why.text);
}

}  // namespace

QString ScanName::key(bool byRawName) const {
    // Multi-argument arg(): a name holding "%1" stays as it is.
    return QStringLiteral("%1/%2/%3")
        .arg(byRawName ? rawName.toUpper() : name, QString::number(suffix),
             group ? QStringLiteral("G") : QStringLiteral("U"));
}

QString ScanName::display() const {
    return QStringLiteral("%1<%2> %3")
        .arg(name, QStringLiteral("%1").arg(suffix, 2, 16, QLatin1Char('0')).toUpper(),
             group ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE"));
}

std::optional<ScanHost> ScanHostFromJson(const QJsonObject& object, QString* problem) {
    QString unused;
    QString& why = problem != nullptr ? *problem : unused;
    ScanHost host;
    const std::optional<std::uint32_t> address = parseDotted(
        object.value(QLatin1StringView("address")).toString(), nullptr, LeadingZeros::Decimal);
    if (!address) {
        why = QStringLiteral("no dotted \"address\"");
        return std::nullopt;
    }
    host.address = *address;
    if (!readText(object, "outcome", host.outcome, &why) ||
        !readText(object, "detail", host.detail, &why) ||
        !readText(object, "computer_name", host.computerName, &why) ||
        !readText(object, "workgroup", host.workgroup, &why) ||
        !readText(object, "mac", host.mac, &why)) {
        return std::nullopt;
    }
    host.mac = host.mac.toUpper().remove(u':').remove(u'-');
    const QJsonValue names = object.value(QLatin1StringView("names"));
    if (!names.isArray() && !names.isNull() && !names.isUndefined()) {
        why = QStringLiteral("\"names\" is not a list");
        return std::nullopt;
    }
    const QJsonArray entries = names.toArray();
    host.names.reserve(static_cast<std::size_t>(entries.size()));
    for (const QJsonValue& value : entries) {
        ScanName name;
        if (!readName(value, name, &why)) {
            return std::nullopt;
        }
        host.names.push_back(std::move(name));
    }
    return host;
}

ScanFile ReadScanFile(QIODevice& in, const ScanCoverage& kept) {
    ScanFile file;
    LineReader reader(in);
    int lineNumber = 0;
    int lines = 0;
    bool anyHost = false;
    QByteArray line;
    for (LineReader::Read read; (read = reader.next(line)) != LineReader::Read::End;) {
        ++lineNumber;
        if (read == LineReader::Read::TooLong) {
            ++lines;
            addProblem(file, lineNumber, [](QString& text) {
                text.append(QStringLiteral("longer than %1 bytes").arg(kMaxScanLineBytes));
            });
            continue;
        }
        if (QByteArrayView(line).trimmed().isEmpty()) {
            continue;
        }
        ++lines;
        LineProblem problem;
        std::optional<ScanHost> host = hostOfLine(line, file.problemCount < kProblemsKept, problem);
        if (!host) {
            addProblem(file, lineNumber, [&problem](QString& text) { problem.appendTo(text); });
            continue;
        }
        anyHost = true;
        if (kept && !kept(host->address)) {
            continue;
        }
        host->line = lineNumber;
        const auto [where, added] = file.hosts.try_emplace(host->address, std::move(*host));
        if (!added) {
            const ScanHost& earlier = where->second;
            addProblem(file, lineNumber, [&earlier](QString& text) {
                text.append(addressText(earlier.address));
                text.append(u" already on line ");
                appendNumber(text, earlier.line);
            });
        }
    }
    if (!reader.error().isEmpty()) {
        file.error = reader.error();
    } else if (!anyHost) {
        file.error = lines > 0 ? QStringLiteral("no line is a scan result")
                               : QStringLiteral("holds no host");
        file.empty = lines == 0;
    }
    return file;
}

ScanFile ReadScanFile(const QString& path, const ScanCoverage& kept) {
    QFile in(path);
    ScanFile file;
    if (!in.open(QIODevice::ReadOnly)) {
        file.error = QStringLiteral("cannot read %1: %2").arg(path, in.errorString());
        return file;
    }
    // A device other than a terminal (/dev/zero, /dev/urandom) never ends: it holds no scan.
    struct stat status {};
    if (::fstat(in.handle(), &status) == 0 &&
        (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) && ::isatty(in.handle()) == 0) {
        file.error =
            QStringLiteral("cannot read %1: a device, not a file of scan results").arg(path);
        return file;
    }
    file = ReadScanFile(in, kept);
    if (!file.error.isEmpty()) {
        file.error = QStringLiteral("%1: %2").arg(path, file.error);
    }
    return file;
}

}  // namespace cli
