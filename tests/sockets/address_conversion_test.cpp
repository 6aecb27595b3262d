#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <limits>
#include <optional>
#include <ostream>

#include "sockets/host_addresses.h"

namespace {

using basWSock::DottedToNumber;
using basWSock::NumberToDotted;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A row either reads a text (DottedToNumber gives `number`, and the query's validation
// NumberToDotted(number) gives `dotted`) or, without a text, writes `number` alone.
struct ConversionCase {
    const char* name;
    std::optional<QString> text;
    std::optional<double> number;
    QString dotted;
};

void PrintTo(const ConversionCase& row, std::ostream* out) {
    *out << row.name;
}

class AddressConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AddressConversion, ReadsAndWritesTheAddress) {
    const ConversionCase& row = GetParam();
    if (row.text) {
        const double number = DottedToNumber(*row.text);
        ASSERT_TRUE(row.number.has_value());
        EXPECT_EQ(number, *row.number);
        EXPECT_EQ(NumberToDotted(number), row.dotted);
    } else {
        EXPECT_EQ(NumberToDotted(row.number), row.dotted);
    }
}

QString repeated(const QString& piece, int count) {
    return piece.repeated(count);
}

const QString kRefused = QStringLiteral("0.0.0.0");

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressConversion,
    ::testing::Values(
        // Dotted addresses.
        ConversionCase{"PrivateAddress", "192.168.0.1", 3232235521.0, "192.168.0.1"},
        ConversionCase{"LeadingZerosDropped", "192.168.000.001", 3232235521.0, "192.168.0.1"},
        ConversionCase{"LeadingZeroIsNotOctal", "010.0.0.1", 167772161.0, "10.0.0.1"},
        ConversionCase{"Broadcast", "255.255.255.255", 4294967295.0, "255.255.255.255"},
        ConversionCase{"LowestAddress", "0.0.0.1", 1.0, "0.0.0.1"},
        ConversionCase{"ZeroAddressIsRefused", "0.0.0.0", 0.0, kRefused},
        ConversionCase{"BlanksAroundParts", " 1 . 2 .3.\t4 ", 16909060.0, "1.2.3.4"},
        ConversionCase{"ManyLeadingZeros", "1.2.3." + repeated("0", 100000) + "4", 16909060.0,
                       "1.2.3.4"},
        // Octets of 256 or more.
        ConversionCase{"FirstOctet256", "256.1.1.1", -1.0, kRefused},
        ConversionCase{"LastOctet256", "1.2.3.256", -1.0, kRefused},
        ConversionCase{"PartAt32767", "32767.0.0.0", -1.0, kRefused},
        ConversionCase{"PartAbove32767", "1.2.3.32768", -1.0, kRefused},
        ConversionCase{"PartWithHundredThousandDigits", "1.2.3." + repeated("9", 100000), -1.0,
                       kRefused},
        // Host and computer names, the empty text.
        ConversionCase{"ComputerName", "MYPC", 0.0, kRefused},
        ConversionCase{"ComputerNameWithDigits", "PC01", 0.0, kRefused},
        ConversionCase{"DomainName", "pc.example", 0.0, kRefused},
        ConversionCase{"EmptyText", "", 0.0, kRefused},
        ConversionCase{"OnlyDots", "...", 0.0, kRefused},
        ConversionCase{"NameWithEmptyParts", "a..b.", 0.0, kRefused},
        // Neither form: refused as well.
        ConversionCase{"ThreeParts", "1.2.3", 0.0, kRefused},
        ConversionCase{"FiveParts", "1.2.3.4.5", 0.0, kRefused},
        ConversionCase{"TrailingDot", "1.2.3.4.", 0.0, kRefused},
        ConversionCase{"LeadingDot", ".1.2.3", 0.0, kRefused},
        ConversionCase{"OneNumber", "3232235521", 0.0, kRefused},
        ConversionCase{"ShortNumber", "123", 0.0, kRefused},
        ConversionCase{"EmptyPartBetweenNumbers", "1..3.4", 0.0, kRefused},
        ConversionCase{"BlankPart", "1. .3.4", 0.0, kRefused},
        ConversionCase{"LetterPartBetweenNumbers", "1.2.x.4", 0.0, kRefused},
        ConversionCase{"NumberThenName", "10.example", 0.0, kRefused},
        ConversionCase{"NameThenNumber", "example.10", 0.0, kRefused},
        ConversionCase{"DigitsThenLetters", "1.2.3.4abc", 0.0, kRefused},
        ConversionCase{"BlankInsideAPart", "1.2.3.4 5", 0.0, kRefused},
        ConversionCase{"NegativePart", "1.-2.3.4", 0.0, kRefused},
        ConversionCase{"NegativeFirstPart", "-1.2.3.4", 0.0, kRefused},
        ConversionCase{"PlusSign", "+1.2.3.4", 0.0, kRefused},
        ConversionCase{"Hexadecimal", "0x7f.0.0.1", 0.0, kRefused},
        ConversionCase{"HexadecimalWithoutPrefix", "7f.0.0.1", 0.0, kRefused},
        ConversionCase{"Exponent", "1e2.0.0.1", 0.0, kRefused},
        ConversionCase{"Fraction", "1.2.3.4,5", 0.0, kRefused},
        ConversionCase{"FullWidthDigits", QStringLiteral("１.２.３.４"), 0.0, kRefused},
        ConversionCase{"ArabicIndicDigits", QStringLiteral("١.٢.٣.٤"), 0.0, kRefused},
        ConversionCase{"FullWidthDots", QStringLiteral("1．2．3．4"), 0.0, kRefused},
        ConversionCase{"LineBreakInside", "1.2.3.\n4", 0.0, kRefused},
        ConversionCase{"NulInside", QString::fromLatin1("1.2.3.4\0", 8), 0.0, kRefused},
        ConversionCase{"LongDigitRow", repeated("1", 100000), 0.0, kRefused},
        ConversionCase{"ManyDots", repeated("1.", 50000), 0.0, kRefused},
        // Writing numbers alone.
        ConversionCase{"WriteZero", std::nullopt, 0.0, kRefused},
        ConversionCase{"WriteFirstOctet256", std::nullopt, 4294967296.0, kRefused},
        ConversionCase{"WriteMinusOne", std::nullopt, -1.0, kRefused},
        ConversionCase{"WriteNoValue", std::nullopt, std::nullopt, kRefused},
        ConversionCase{"WriteNotANumber", std::nullopt, kNaN, kRefused},
        ConversionCase{"WriteInfinity", std::nullopt, kInfinity, kRefused},
        ConversionCase{"WriteMinusInfinity", std::nullopt, -kInfinity, kRefused},
        ConversionCase{"WriteHuge", std::nullopt, 1e300, kRefused},
        ConversionCase{"WriteOctetBoundary", std::nullopt, 16777216.0, "1.0.0.0"},
        ConversionCase{"WriteLargest", std::nullopt, 4294967295.0, "255.255.255.255"},
        ConversionCase{"WriteFractionRoundsDown", std::nullopt, 16909060.75, "1.2.3.4"}),
    [](const auto& test) { return std::string(test.param.name); });

// What the validation may accept: four rows of ASCII digits with blanks around each, every
// value up to 255; anything else must come back as "0.0.0.0".
QString expectedValidation(const QString& text) {
    static const QRegularExpression address(QStringLiteral(
        R"(^[ \t]*(\d+)[ \t]*\.[ \t]*(\d+)[ \t]*\.[ \t]*(\d+)[ \t]*\.[ \t]*(\d+)[ \t]*$)"));
    const QRegularExpressionMatch match = address.match(text);
    QStringList octets;
    for (int i = 1; match.hasMatch() && i <= 4; ++i) {
        bool ascii = true;
        for (const QChar c : match.capturedView(i)) {
            ascii = ascii && c >= u'0' && c <= u'9';
        }
        bool ok = false;
        const int value = match.capturedView(i).toInt(&ok);
        if (!ascii || !ok || value > 255) {
            return QStringLiteral("0.0.0.0");
        }
        octets.append(QString::number(value));
    }
    return octets.size() == 4 ? octets.join(u'.') : QStringLiteral("0.0.0.0");
}

// A part of a generated target: a number (sometimes zero-padded, with blanks), nothing, or
// a few characters that are near misses of digits and dots.
QString randomPart(QRandomGenerator& random) {
    static const QString nearMisses =
        QStringLiteral("0123456789 \t-+xeEaZ,:/\u00a0\uff11\u0663\uff0e\u3000");
    switch (random.bounded(4)) {
        case 0:
        case 1: {
            QString part = QString::number(random.bounded(300));
            if (random.bounded(4) == 0) {
                part.prepend(QString(random.bounded(1, 4), u'0'));
            }
            if (random.bounded(4) == 0) {
                part.prepend(u' ').append(u'\t');
            }
            return part;
        }
        case 2:
            return QString();
        default: {
            QString part;
            for (int i = random.bounded(1, 4); i > 0; --i) {
                part.append(nearMisses.at(random.bounded(static_cast<int>(nearMisses.size()))));
            }
            return part;
        }
    }
}

TEST(AddressValidation, AcceptsExactlyTheDottedAddressesAmongStrangeTexts) {
    QRandomGenerator random(1337);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QStringList parts;
        for (int i = random.bounded(1, 7); i > 0; --i) {
            parts.append(randomPart(random));
        }
        const QString text = parts.join(u'.');
        const QString expected = expectedValidation(text);
        EXPECT_EQ(NumberToDotted(DottedToNumber(text)), expected) << text.toStdString();
        accepted += expected != QStringLiteral("0.0.0.0") ? 1 : 0;
    }
    EXPECT_GT(accepted, 100) << "the generated texts must include addresses";
}

}  // namespace
