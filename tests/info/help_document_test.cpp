#include "info/help_document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <ostream>

namespace {

using help::DocumentFigures;

// Files as a test names them: one style sheet, images of 3 × 2 pixels.
class FakeFiles final : public help::DocumentFiles {
public:
    QString styleSheet(const QString& href) override {
        return href == u"big.css" ? QStringLiteral("p { font-size: 200px }") : QString();
    }
    QSize imageSize(const QString&) override { return {3, 2}; }
};

DocumentFigures measure(const QString& html) {
    FakeFiles files;
    return help::measureDocument(html, files);
}

// How the reading nests and counts elements, as the rich text engine does: implied ends,
// elements that take no children, comments, quotes. -1: not checked.
struct ReadingCase {
    const char* label;
    const char* html;
    int elements;
    int depth;
    int longestWord = -1;
};

void PrintTo(const ReadingCase& row, std::ostream* out) {
    *out << row.label;
}

class HelpDocumentReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(HelpDocumentReading, CountsAsTheEngineNests) {
    const ReadingCase& row = GetParam();
    const DocumentFigures figures = measure(QString::fromUtf8(row.html));
    EXPECT_EQ(figures.elements, row.elements);
    EXPECT_EQ(figures.depth, row.depth);
    if (row.longestWord >= 0) {
        EXPECT_EQ(figures.longestWord, row.longestWord);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HelpDocument, HelpDocumentReading,
    ::testing::Values(
        ReadingCase{"ParagraphEndsTheOneBefore", "<p>a<p>b<p>c", 3, 1},
        // The engine would close the bold and the first p: counted deeper, never shallower.
        ReadingCase{"ParagraphInsideBoldCountedDeeper", "<p><b>a<p>b", 3, 3},
        ReadingCase{"ListItemEndsTheOneBefore", "<ul><li>a<li>b<li>c</ul>", 4, 2},
        ReadingCase{"CellsAndRowsEndTheOnesBefore", "<table><tr><td>a<td>b<tr><td>c</table>", 6, 3},
        ReadingCase{"CellWithoutTableGetsTableAndRow", "<td>x", 3, 3},
        ReadingCase{"CloseTagOfNoOpenElementIsIgnored", "<b></u><i>x", 2, 2},
        ReadingCase{"CloseTagEndsEverythingInside", "<div><b><i></div><s>", 4, 3},
        ReadingCase{"VoidAndSelfClosedElementsTakeNoChildren", "<br><img src=x><div/><hr>x<b>", 5,
                    1},
        ReadingCase{"CommentHidesTags", "<!-- <div><div> --><b>", 1, 1},
        ReadingCase{"UnendedCommentHidesTheRest", "<!-- <div><div>", 0, 0},
        ReadingCase{"DeclarationIsNoElement", "<!DOCTYPE html><html>", 1, 1},
        ReadingCase{"QuotedValueHoldsAngleBrackets", "<a title=\"<div><div>\">x</a><b>", 2, 1},
        ReadingCase{"AngleBracketInTextStartsATag", "a < b", 1, 1},
        ReadingCase{"InlineElementsJoinAWord", "aa<b>aa</b><span>aa", 2, 1, 6},
        ReadingCase{"BlockElementsEndAWord", "aa<p>aa</p>aa", 1, 1, 2},
        ReadingCase{"CommentJoinsAWord", "aa<!-- -->aa", 0, 0, 4},
        ReadingCase{"JapaneseBreaksBetweenCharacters", "名前テーブルを問い合わせます", 0, 0, 2},
        ReadingCase{"BlanksCollapse", "a          b", 0, 0, 2},
        ReadingCase{"StyleSheetIsNoText", "<style>p{margin:0;padding:0;color:red}</style>", 1, 1,
                    0}),
    [](const ::testing::TestParamInfo<ReadingCase>& row) { return row.param.label; });

// Numbers and font sizes: names, colours and urls hold digits that are none.
struct NumberCase {
    const char* label;
    const char* html;
    double largestNumber;
    double largestFontSize;
};

void PrintTo(const NumberCase& row, std::ostream* out) {
    *out << row.label;
}

class HelpDocumentNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(HelpDocumentNumbers, ReadsLengthsAndFontSizes) {
    const DocumentFigures figures = measure(QString::fromUtf8(GetParam().html));
    EXPECT_DOUBLE_EQ(figures.largestNumber, GetParam().largestNumber);
    EXPECT_DOUBLE_EQ(figures.largestFontSize, GetParam().largestFontSize);
}

INSTANTIATE_TEST_SUITE_P(
    HelpDocument, HelpDocumentNumbers,
    ::testing::Values(
        NumberCase{"ColourNameAndUrlHoldNone",
                   "<p style=\"color:#123456; font-family:h12345; "
                   "background-image:url(img99999.png)\">x",
                   0, 0},
        NumberCase{"LengthAttributes", "<table cellpadding=\"12000\" width=\"100%\">", 12000, 0},
        NumberCase{"TextAttributesHoldNone", "<a href=\"99999.html\" title=\"99999\">", 0, 0},
        NumberCase{"NegativeMarginIsItsSize", "<p style=\"margin-top:-20000px\">", 20000, 0},
        NumberCase{"FontSizeInPixels", "<p style=\"font-size:150px\">", 150, 150},
        NumberCase{"FontSizeInPoints", "<p style=\"font-size:90pt\">", 90, 120},
        NumberCase{"FontShorthand", "<p style=\"font: bold 200px serif\">", 200, 200},
        NumberCase{"RelativeFontSizesMultiply",
                   "<span style=\"font-size:300%\"><span style=\"font-size:3em\">", 300, 144},
        NumberCase{"StyleSheetAppliesToWhatFollows", "<style>p { font-size: 120px }</style><p>",
                   120, 120},
        NumberCase{"LinkedStyleSheet", "<link rel=\"stylesheet\" href=\"big.css\"><p>x", 200, 200},
        NumberCase{"FontElementIsNoCssSize", "<font size=\"7\"><h1>x", 7, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& row) { return row.param.label; });

TEST(HelpDocument, ImageAddsTheHeightItIsShownAt) {
    const double plain = measure(QStringLiteral("<p>x")).height;
    EXPECT_DOUBLE_EQ(measure(QStringLiteral("<p>x<img src=\"a.png\">")).height - plain, 2);
    EXPECT_DOUBLE_EQ(
        measure(QStringLiteral("<p>x<img src=\"a.png\" width=\"300\">")).height - plain, 300 + 200);
}

// The help file the program ships, far inside every bound: a tenth of each at most.
TEST(HelpDocument, ShippedHelpFileStaysFarInsideEveryBound) {
    QFile file(QStringLiteral(NORVEX_SHIPPED_HELP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DocumentFigures figures = measure(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(help::exceededBound(figures), help::Bound::None);
    EXPECT_GT(figures.elements, 100) << "the whole file was read";
    EXPECT_LE(figures.elements * 10, help::kMaxElements);
    EXPECT_LE(figures.depth * 10, help::kMaxDepth);
    EXPECT_LE(figures.longestWord * 10, help::kMaxWordCharacters);
    EXPECT_LE(figures.largestNumber * 10, help::kMaxNumber);
    EXPECT_LE(figures.largestFontSize * 10, help::kMaxFontSize);
    EXPECT_LE(figures.height * 10, help::kMaxHeight);
    EXPECT_LE(figures.layoutWork * 10, help::kMaxLayoutWork);
}

}  // namespace
