#pragma once

// A label whose text is lines (joined by CR LF) in a height made for them, as the reference
// window's tables are: 24 lines in 4395 twips, about 12 pixels a line. Some fonts space
// their lines wider than that (Noto Sans CJK 15 pixels at 10), and a Japanese glyph taken
// from such a font widens its line in any font: the last lines would fall below the label.
// Here every line gets the font's line spacing or, where that is too much, an equal share
// of the height, and the glyphs keep their place within it. The text stays the label's
// text, for a screen reader as for the program.

#include <QLabel>

class FixedLinesLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The distance in pixels from one line's baseline to the next one's.
    int linePitch() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
