#pragma once

// Which code page NetBIOS name bytes are read in. A name is bytes in the sender's OEM code
// page; the tool reads code page 932 unless told otherwise, as the window does.

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace cli {

inline constexpr char kDefaultCodePage[] = "cp932";

// The text of 15 name bytes in some code page, as NameDecoder::decode gives it.
using NameTextDecoder = std::function<QString(std::span<const std::uint8_t, 15>)>;

// Our names for the code pages the tool reads, in the order the help lists them.
QStringList supportedCodePages();

class NameDecoder {
public:
    // The decoder for a code page given as cp850, CP850, 850, IBM850, windows-1252,
    // utf-8, utf8 and similar spellings; nullopt, with *error saying what is supported, for
    // any other name.
    static std::optional<NameDecoder> forCodePage(const QString& name, QString* error);

    // Our name for the code page: "cp850", "utf-8".
    const QString& codePage() const { return codePage_; }

    // Room for the text of one name: its 15 bytes never make more units.
    using Room = std::array<char16_t, 32>;

    // The 15 name bytes as characters: every byte below 0x20 as the character of its
    // value (U+0000 to U+001F), trailing spaces kept, a byte the code page cannot decode
    // (or a multibyte character cut short) as U+FFFD. What may be shown of it is for each
    // output to decide.
    QString decode(std::span<const std::uint8_t, 15> nameBytes) const;
    // The same text written into `room`, which the view looks at: no allocation.
    QStringView decode(std::span<const std::uint8_t, 15> nameBytes, Room& room) const;

private:
    friend const NameDecoder& defaultNameDecoder();
    NameDecoder(QString codePage, const char* converter);
    // The toolkit's converter, opened when the first name needs it: a name of printable
    // ASCII bytes alone (0x20 to 0x7E; ICU reads 0x7F as SUB) is its own text in every code
    // page offered, and a scan that meets no other never loads the converter's tables.
    QStringDecoder& converter() const;

    QString codePage_;
    const char* converterName_;
    mutable std::optional<QStringDecoder> converter_;
};

// A decoded name as the window shows it: every character below U+0020 as ".".
QString WindowText(QStringView decoded);
// The same text written into `room`: no allocation.
QStringView WindowText(QStringView decoded, NameDecoder::Room& room);

// The decoder of the tool's default code page, made on first use.
const NameDecoder& defaultNameDecoder();

}  // namespace cli
