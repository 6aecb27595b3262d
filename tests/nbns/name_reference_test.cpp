#include "nbns/name_reference.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using basNetBios::NameReferenceEntries;
using basNetBios::NameReferenceEntry;
using basNetBios::NameReferenceLowerText;
using basNetBios::NameReferenceUpperText;
using basNetBios::ParseNameReference;

QStringList linesOf(const QString& text) {
    return text.split(QStringLiteral("\r\n"));
}

TEST(NameReferenceText, UpperTextIs24LinesOf1460Characters) {
    const QString& text = NameReferenceUpperText();
    EXPECT_EQ(text.size(), 1460);
    EXPECT_EQ(linesOf(text).size(), 24);
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_FALSE(text.contains(u'\t'));
    // Every line break is a CR LF pair.
    EXPECT_EQ(text.count(u'\n'), 23);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 23);
}

TEST(NameReferenceText, LowerTextIs12LinesOf732Characters) {
    const QString& text = NameReferenceLowerText();
    EXPECT_EQ(text.size(), 732);
    EXPECT_EQ(linesOf(text).size(), 12);
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_FALSE(text.contains(u'\t'));
    EXPECT_EQ(text.count(u'\n'), 11);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 11);
}

TEST(NameReferenceText, SingledOutLinesAreExact) {
    const QStringList upper = linesOf(NameReferenceUpperText());
    const QStringList lower = linesOf(NameReferenceLowerText());
    EXPECT_EQ(upper[0], QStringLiteral("名前               16バイト目(h)  タイプ       使用方法"));
    EXPECT_EQ(upper[3],
              QStringLiteral("<..__MSBROWSE__.>      01       GROUP     マスタ・ブラウザ"));
    // 87 comes before 6A: the table's order, not a sorted one.
    EXPECT_EQ(upper[20],
              QStringLiteral("<コンピュータ名>         87       UNIQUE    Microsoft Exchange MTA"));
    EXPECT_EQ(upper[21],
              QStringLiteral("<コンピュータ名>         6A       UNIQUE    Microsoft Exchange IMC"));
    EXPECT_EQ(
        upper[23],
        QStringLiteral("<コンピュータ名>         BF       UNIQUE    Network Monitor Application"));
    // Five spaces after UNIQUE on this line alone.
    EXPECT_EQ(
        lower[7],
        QStringLiteral(
            "IS~<コンピュータ名>     00       UNIQUE     IIS（Internet Information Services）"));
    EXPECT_EQ(lower[11],
              QStringLiteral(
                  "Forte_$ND800ZA         [20]     UNIQUE    DCA IrmaLan Gateway Server Service"));
}

TEST(NameReferenceText, NonAsciiCharactersAreTheFullWidthOnes) {
    const QString both = NameReferenceUpperText() + NameReferenceLowerText();
    EXPECT_EQ(both.count(QChar(0xFF08)), 2);  // full-width "("
    EXPECT_EQ(both.count(QChar(0xFF09)), 2);  // full-width ")"
    EXPECT_FALSE(both.contains(QChar(0x00B7)));
    EXPECT_FALSE(both.contains(QChar(0xFF65)));
    EXPECT_EQ(both.count(QChar(0x30FB)), 13);  // the katakana middle dot "・"
    // Outside Japanese text, everything is ASCII.
    for (const QChar c : both) {
        const bool japanese = c.unicode() >= 0x3000;
        EXPECT_TRUE(c.unicode() < 0x80 || japanese) << static_cast<int>(c.unicode());
    }
}

TEST(NameReferenceEntries, ParseEveryNameLineAndSkipTheHeader) {
    const std::vector<NameReferenceEntry>& entries = NameReferenceEntries();
    ASSERT_EQ(entries.size(), 35u);
    EXPECT_EQ(entries[0], (NameReferenceEntry{QStringLiteral("<コンピュータ名>"), 0x00, false,
                                              QStringLiteral("ワークステーション・サービス")}));
    EXPECT_EQ(entries[2], (NameReferenceEntry{QStringLiteral("<..__MSBROWSE__.>"), 0x01, true,
                                              QStringLiteral("マスタ・ブラウザ")}));
    EXPECT_EQ(entries[19].suffix, 0x87);
    EXPECT_EQ(entries[20].suffix, 0x6A);
    EXPECT_EQ(entries[23 + 6],
              (NameReferenceEntry{QStringLiteral("INet~Services"), 0x1C, true,
                                  QStringLiteral("IIS（Internet Information Services）")}));
    EXPECT_EQ(entries[23 + 7].nameForm, QStringLiteral("IS~<コンピュータ名>"));
    EXPECT_EQ(entries[34],
              (NameReferenceEntry{QStringLiteral("Forte_$ND800ZA"), 0x20, false,
                                  QStringLiteral("DCA IrmaLan Gateway Server Service")}));
}

TEST(NameReferenceEntries, MalformedLinesGiveNoEntry) {
    const QString text = QStringLiteral(
        "NAME  [2G]  GROUP  bad suffix\r\n"
        "NAME  1C\r\n"
        "NAME  123  UNIQUE  three digits\r\n"
        "NAME  [1b]  UNIQUE  lower case hex");
    const std::vector<NameReferenceEntry> entries = ParseNameReference(text);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].suffix, 0x1B);
}

}  // namespace
