#pragma once

// What a help document would cost Qt's rich text engine, read from its markup before the
// engine sees it. The engine's parsing and layout grow faster than the file, and some
// documents never finish:
// - every element resolves its style through all of its ancestors and every style rule;
// - a word too long for a line is broken again on every line it fills;
// - a table lays its cells out several times to find their widths, so every cell around a
//   text doubles its cost, and a span reserves a grid of cells;
// - a document taller than 2^23 pixels (a large font on much text, large margins on many
//   paragraphs) and text about as large as the window is wide are laid out again and again,
//   for good.
// A 300 KB file of unclosed tables or a single 1 MB word blocks the window for minutes.
// The help viewer shows only documents that stay within the bounds below; on the
// development machine one at the bounds takes well under a second (bench/help_viewer_bench).
//
// The reading follows the engine's own parsing of tags, attributes, comments and the
// implied ends of p, li, td, th, tr and dd, and never closes an element that the engine
// keeps open, so that the depth it finds is never below the engine's.

#include <QSize>
#include <QString>
#include <QStringView>

namespace help {

inline constexpr int kMaxElements = 10'000;
inline constexpr int kMaxDepth = 256;
// Characters between two places where a line may break (UAX #14).
inline constexpr int kMaxWordCharacters = 1'000;
// In a length or count attribute (width, cellpadding, colspan...) and in style sheets.
inline constexpr double kMaxNumber = 10'000;
// Pixels, in CSS (px, pt or relative to the enclosing text).
inline constexpr double kMaxFontSize = 100;
// Pixels, laid out at the viewer's narrowest text width: far below 2^23.
inline constexpr double kMaxHeight = 2'000'000;
inline constexpr double kNarrowestWidth = 300;
// About 0.2 µs of the engine's time a unit on the development machine: an element costs 40
// units and one more for each ancestor, a character one (three on a line that does not
// wrap), a line 35, a cell of a table's grid 100, a style rule 4 for each element; inside
// a table's cell, elements cost three times as much and characters five times, doubled
// for each further cell around them.
inline constexpr double kMaxLayoutWork = 3'000'000;

struct DocumentFigures {
    int elements = 0;
    int depth = 0;
    int longestWord = 0;
    double largestNumber = 0;
    double largestFontSize = 0;
    int styleRules = 0;
    double height = 0;
    double layoutWork = 0;
};

enum class Bound { None, Elements, Depth, Word, Number, FontSize, Height, LayoutWork };

// The files a document names, as the viewer will give them to the engine.
class DocumentFiles {
public:
    virtual ~DocumentFiles() = default;
    // The text of a linked style sheet (its href as written); "" when it cannot be read.
    virtual QString styleSheet(const QString& href) = 0;
    // The size an image (its src as written) is shown at without a width or height.
    virtual QSize imageSize(const QString& src) = 0;
};

DocumentFigures measureDocument(QStringView html, DocumentFiles& files);

// The first bound the figures exceed, or Bound::None.
Bound exceededBound(const DocumentFigures& figures);

}  // namespace help
