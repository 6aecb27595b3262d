#include "inventory/code_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <vector>

#include "query/name_texts.h"
#include "support/qstring_printer.h"

namespace {

using cli::NameDecoder;
using NameBytes = std::array<std::uint8_t, 15>;

// The bytes given, padded with spaces to 15 as a sender pads a name.
NameBytes padded(std::initializer_list<std::uint8_t> bytes) {
    NameBytes name;
    name.fill(' ');
    std::copy(bytes.begin(), bytes.end(), name.begin());
    return name;
}

NameDecoder decoderFor(const char* codePage) {
    QString error;
    std::optional<NameDecoder> decoder =
        NameDecoder::forCodePage(QString::fromLatin1(codePage), &error);
    EXPECT_TRUE(decoder) << error.toStdString();
    return std::move(*decoder);
}

// A row name from what the user typed: "ibm-437" as "ibm_437", "" as "empty".
std::string typedRowName(const char* typed) {
    std::string name = *typed == 0 ? "empty" : typed;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

struct DecodeCase {
    const char* label;
    const char* codePage;
    std::vector<std::uint8_t> bytes;  // the name before the sender pads it to 15 bytes
    QString text;                     // as the host's users typed it
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.label;
}

class CodePageDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(CodePageDecode, ReadsNameAsTyped) {
    const DecodeCase& c = GetParam();
    ASSERT_LE(c.bytes.size(), 15u);
    NameBytes name;
    name.fill(' ');
    std::copy(c.bytes.begin(), c.bytes.end(), name.begin());
    const QString padding(static_cast<qsizetype>(15 - c.bytes.size()), QLatin1Char(' '));
    EXPECT_EQ(decoderFor(c.codePage).decode(name), c.text + padding);
}

// Real bytes of each code page (as Windows and DOS encode them); the expected texts are
// what a user of that code page sees.
INSTANTIATE_TEST_SUITE_P(
    Names, CodePageDecode,
    testing::Values(
        DecodeCase{"cp850_umlauts", "cp850", {0x8E, 0x99, 'P', 'C'}, QStringLiteral("ÄÖPC")},
        DecodeCase{"cp437_umlauts", "cp437", {0x8E, 0x99, 'P', 'C'}, QStringLiteral("ÄÖPC")},
        DecodeCase{"cp850_dotless_i_where_cp437_has_box", "cp850", {0xD5}, QStringLiteral("ı")},
        DecodeCase{"cp437_box_drawing", "cp437", {0xD5}, QStringLiteral("╒")},
        DecodeCase{"cp852_polish",
                   "cp852",
                   {0x9D, 0xE0, 'D', 0x8D, '-', 'P', 'C'},
                   QStringLiteral("ŁÓDŹ-PC")},
        DecodeCase{"cp866_cyrillic", "cp866", {0x8F, 0x8A, '-', '0', '1'}, QStringLiteral("ПК-01")},
        DecodeCase{"cp737_greek",
                   "cp737",
                   {0x82, 0x90, 0x80, 0x94, 0x84, 0x88, 0x8E},
                   QStringLiteral("ΓΡΑΦΕΙΟ")},
        DecodeCase{"cp1251_cyrillic", "cp1251", {0xC1, 0xD3, 0xD5}, QStringLiteral("БУХ")},
        DecodeCase{"cp1252_accent_and_euro",
                   "cp1252",
                   {'J', 'O', 'S', 0xC9, 0x80},
                   QStringLiteral("JOSÉ€")},
        DecodeCase{"cp874_euro_of_windows_variant", "cp874", {0xA1, 0x80}, QStringLiteral("ก€")},
        DecodeCase{"cp932_half_width_katakana",
                   "cp932",
                   {0xB6, 0xDE, 0xB8, 0xBE, 0xB2, 'P', 'C'},
                   QStringLiteral("ｶﾞｸｾｲPC")},
        DecodeCase{"cp932_double_byte", "cp932", {0x8C, 0x8E, 0x87, 0x40}, QStringLiteral("月①")},
        DecodeCase{"cp932_undecodable_byte", "cp932", {'A', 0xFD, 'B'}, QStringLiteral("A\uFFFDB")},
        DecodeCase{"cp932_lead_byte_last",
                   "cp932",
                   {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 0x82},
                   QStringLiteral("ABCDEFGHIJKLMN\uFFFD")},
        DecodeCase{"utf8_umlaut",
                   "utf-8",
                   {'M', 0xC3, 0x9C, 'L', 'L', 'E', 'R'},
                   QStringLiteral("MÜLLER")},
        DecodeCase{"utf8_sequence_cut_by_the_end",
                   "utf-8",
                   {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 0xC3},
                   QStringLiteral("ABCDEFGHIJKLMN\uFFFD")},
        DecodeCase{
            "utf8_stray_continuation_byte", "utf-8", {'A', 0x9C, 'B'}, QStringLiteral("A\uFFFDB")},
        DecodeCase{"control_bytes_as_their_characters_in_any_code_page",
                   "cp850",
                   {0x00, 'X', 0x1B, 0x0A, 0x1F, 0x84},
                   QStringLiteral(u"\u0000X\u001b\n\u001fä")},
        DecodeCase{"lead_byte_before_a_control_byte",
                   "cp932",
                   {'A', 0x82, 0x0A, 0x82, 0xA0},
                   QStringLiteral(u"A\uFFFD\nあ")}),
    [](const auto& row) { return std::string(row.param.label); });

// A decoder keeps no state from one name to the next: a lead byte cut off at the end of
// one name must not swallow the first byte of the next.
TEST(CodePage, DecoderCarriesNothingBetweenNames) {
    const NameDecoder decoder = decoderFor("cp932");
    const NameBytes cut{'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x82};
    EXPECT_EQ(decoder.decode(cut), QStringLiteral("AAAAAAAAAAAAAA\uFFFD"));
    EXPECT_EQ(decoder.decode(padded({'B', 0xB1})),
              QStringLiteral("Bｱ") + QString(13, QLatin1Char(' ')));
}

// The default reads every name exactly as the window's list shows it (with control
// characters as "."): each byte value at the start, in the middle before another byte, and
// last.
TEST(CodePage, DefaultAgreesWithTheWindow) {
    const NameDecoder decoder = decoderFor(cli::kDefaultCodePage);
    EXPECT_EQ(decoder.codePage(), QStringLiteral("cp932"));
    std::vector<NameBytes> names;
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        names.push_back(padded({byte}));
        names.push_back(padded({'A', byte, 0x40}));
        names.push_back(padded({byte, 0xA1, 0x9F}));
        NameBytes last = padded({});
        last[14] = byte;
        names.push_back(last);
    }
    for (const NameBytes& name : names) {
        EXPECT_EQ(cli::WindowText(decoder.decode(name)), basNetBios::NameText(name))
            << "bytes " << nbns::BytesToHex(name).toStdString();
    }
}

// A name of printable ASCII is read without asking the converter where the code page
// reads those bytes as themselves; in every code page it must read as the converter reads
// it. A 0x7F after the byte (ICU reads it as a byte it cannot decode, and it continues no
// character) sends the same byte through the converter.
TEST(CodePage, PlainAsciiReadsAsTheConverterReadsIt) {
    for (const QString& codePage : cli::supportedCodePages()) {
        const NameDecoder decoder = decoderFor(codePage.toLatin1().constData());
        for (int value = 0x20; value < 0x7F; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            EXPECT_EQ(decoder.decode(padded({byte})).front(),
                      decoder.decode(padded({byte, 0x7F})).front())
                << codePage.toStdString() << " byte " << value;
        }
    }
}

struct SpellingCase {
    const char* typed;
    const char* codePage;
};

class CodePageSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(CodePageSpelling, FindsCodePage) {
    QString error;
    const auto decoder = NameDecoder::forCodePage(QString::fromLatin1(GetParam().typed), &error);
    ASSERT_TRUE(decoder) << error.toStdString();
    EXPECT_EQ(decoder->codePage(), QString::fromLatin1(GetParam().codePage));
    EXPECT_TRUE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, CodePageSpelling,
    testing::Values(SpellingCase{"cp850", "cp850"}, SpellingCase{"CP850", "cp850"},
                    SpellingCase{"850", "cp850"}, SpellingCase{"IBM850", "cp850"},
                    SpellingCase{"ibm-437", "cp437"}, SpellingCase{"cp-866", "cp866"},
                    SpellingCase{"windows-1252", "cp1252"}, SpellingCase{"Windows_1251", "cp1251"},
                    SpellingCase{"cp932", "cp932"}, SpellingCase{"utf-8", "utf-8"},
                    SpellingCase{"UTF8", "utf-8"}),
    [](const auto& row) { return typedRowName(row.param.typed); });

class UnknownCodePage : public testing::TestWithParam<const char*> {};

TEST_P(UnknownCodePage, SaysWhatIsSupported) {
    QString error;
    const QString typed = QString::fromLatin1(GetParam());
    EXPECT_FALSE(NameDecoder::forCodePage(typed, &error));
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("unknown code page \"%1\"; supported: ").arg(typed)))
        << error.toStdString();
    for (const char* required : {"cp932", "cp437", "cp850", "cp852", "cp866", "cp1252", "utf-8"}) {
        EXPECT_TRUE(error.contains(QLatin1StringView(required))) << required;
    }
    EXPECT_EQ(error.split(QStringLiteral(": ")).last().split(QStringLiteral(", ")),
              cli::supportedCodePages());
}

// Names the converters know but the tool does not offer, and names nobody knows.
INSTANTIATE_TEST_SUITE_P(Names, UnknownCodePage,
                         testing::Values("", "cp", "ibm", "cp999", "latin1", "koi8-r", "Shift_JIS",
                                         "utf-16", "cp850x"),
                         [](const auto& row) { return typedRowName(row.param); });

TEST(CodePage, EveryRequiredCodePageIsAvailable) {
    const QStringList supported = cli::supportedCodePages();
    for (const char* required : {"cp932", "cp437", "cp850", "cp852", "cp866", "cp1252", "utf-8"}) {
        EXPECT_TRUE(supported.contains(QLatin1StringView(required))) << required;
    }
}

}  // namespace
