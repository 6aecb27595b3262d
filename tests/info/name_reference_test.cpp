#include "info/name_reference.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "nbns/name_uses.h"
#include "support/qstring_printer.h"

namespace {

using basNetBios::NameReferenceLowerText;
using basNetBios::NameReferenceUpperText;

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

// One line of the reference window as the use table must hold it: name form, suffix
// ("00", or "[2B]" for names outside Microsoft's own list), type, use.
struct ReferenceLine {
    QString name;
    QString suffix;
    bool group;
    QString use;
};

std::vector<ReferenceLine> referenceLines() {
    static const QRegularExpression line(QStringLiteral("^(\\S+) +(\\S+) +(GROUP|UNIQUE) +(.+)$"));
    std::vector<ReferenceLine> lines;
    for (const QString& row :
         linesOf(NameReferenceUpperText()).mid(1) + linesOf(NameReferenceLowerText())) {
        const QRegularExpressionMatch match = line.match(row);
        EXPECT_TRUE(match.hasMatch()) << row.toStdString();
        lines.push_back({match.captured(1), match.captured(2), match.captured(3) == u"GROUP",
                         match.captured(4)});
    }
    return lines;
}

// How the window writes a use's name: a placeholder in brackets, the name's bytes in
// brackets with a "." for each control byte, or a name as it is.
QString formText(const nbns::NameUse& use) {
    QString literal;
    for (const char* c = use.literal; *c != '\0'; ++c) {
        literal += static_cast<unsigned char>(*c) < 0x20 ? QLatin1Char('.') : QLatin1Char(*c);
    }
    switch (use.form) {
        case nbns::NameForm::Computer:
            return QStringLiteral("<コンピュータ名>");
        case nbns::NameForm::User:
            return QStringLiteral("<ユーザ名>");
        case nbns::NameForm::Domain:
            return QStringLiteral("<ドメイン名>");
        case nbns::NameForm::Prefix:
            return literal + QStringLiteral("<コンピュータ名>");
        case nbns::NameForm::Literal:
            return literal.contains(u'.') ? u'<' + literal + u'>' : literal;
    }
    return {};
}

// The command-line tool's table of uses is the window's two tables, line for line.
TEST(NameUses, AreTheReferenceWindowsTables) {
    const std::vector<ReferenceLine> lines = referenceLines();
    const auto uses = nbns::NameUses();
    ASSERT_EQ(lines.size(), uses.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const nbns::NameUse& use = uses[i];
        const std::uint8_t suffix = use.suffix;
        const QString hex = nbns::BytesToHex(std::span(&suffix, 1));
        EXPECT_TRUE(lines[i].suffix == hex || lines[i].suffix == u'[' + hex + u']')
            << lines[i].suffix.toStdString();
        EXPECT_EQ(lines[i].name, formText(use));
        EXPECT_EQ(lines[i].group, use.group);
        EXPECT_EQ(lines[i].use, QString::fromUtf8(use.japanese));
        EXPECT_FALSE(QString::fromLatin1(use.english).isEmpty());
    }
}

}  // namespace
