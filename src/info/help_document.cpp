#include "info/help_document.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace help {

namespace {

constexpr double kElementWork = 40;
// A character on a line that does not wrap (<pre>, white-space): such a line is shaped as
// one piece.
constexpr double kUnwrappedCharacterWork = 3;
constexpr double kLineWork = 35;
constexpr double kGridCellWork = 100;
constexpr double kStyleRuleWork = 4;
// Of the text outside CSS: a desktop's default font and the largest that <font>, <big> and
// headings make of it.
constexpr double kBaseFontSize = 16;
constexpr double kLargestRelativeFontSize = 3 * kBaseFontSize;
constexpr double kLineSpacing = 1.3;

// Elements that take no children: the engine puts what follows beside them.
bool takesNoChildren(QStringView tag) {
    return tag == u"img" || tag == u"hr" || tag == u"br" || tag == u"meta";
}

// Elements whose start and end end a line, so that the text on either side is never one
// word. The engine lays every other element out inline, unknown ones too.
bool endsLine(QStringView tag) {
    static constexpr QStringView kBlocks[] = {
        u"address", u"blockquote", u"body",  u"br", u"caption", u"center", u"dd",  u"div",
        u"dl",      u"dt",         u"h1",    u"h2", u"h3",      u"h4",     u"h5",  u"h6",
        u"head",    u"hr",         u"html",  u"li", u"ol",      u"p",      u"pre", u"table",
        u"tbody",   u"td",         u"tfoot", u"th", u"thead",   u"title",  u"tr",  u"ul"};
    return std::find(std::begin(kBlocks), std::end(kBlocks), tag) != std::end(kBlocks);
}

// Elements that enlarge their text without CSS.
bool enlargesText(QStringView tag) {
    static constexpr QStringView kLarger[] = {u"big", u"font", u"h1", u"h2",
                                              u"h3",  u"h4",   u"h5", u"h6"};
    return std::find(std::begin(kLarger), std::end(kLarger), tag) != std::end(kLarger);
}

// Attributes that the engine reads as a length or a count.
bool isNumeric(QStringView key) {
    static constexpr QStringView kNumeric[] = {
        u"width",   u"height",  u"border", u"cellpadding", u"cellspacing",
        u"colspan", u"rowspan", u"size",   u"start",       u"value"};
    return std::find(std::begin(kNumeric), std::end(kNumeric), key) != std::end(kNumeric);
}

bool isCell(QStringView tag) {
    return tag == u"td" || tag == u"th";
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() > 0x7F;
}

// What CSS declarations (a style attribute, a style sheet, or an attribute's value) set.
// Font sizes and line heights are either pixels or factors of the enclosing font size.
struct Css {
    double largest = 0;  // every number
    double sum = 0;      // every number, as if each were a height in pixels
    double fontPixels = 0;
    double fontFactor = 0;
    double linePixels = 0;
    double lineFactor = 0;
    bool whiteSpace = false;  // sets white-space: lines may stop wrapping

    void add(const Css& other) {
        whiteSpace = whiteSpace || other.whiteSpace;
        largest = std::max(largest, other.largest);
        sum += other.sum;
        fontPixels = std::max(fontPixels, other.fontPixels);
        fontFactor = std::max(fontFactor, other.fontFactor);
        linePixels = std::max(linePixels, other.linePixels);
        lineFactor = std::max(lineFactor, other.lineFactor);
    }
};

// The decimal numbers, leaving out the digits of names (h1, url(img2.png)) and of colours
// (#ff0000). A number belongs to the property before the last ':', up to the next ';' or
// brace.
Css readCss(QStringView css) {
    Css read;
    QStringView property;
    QStringView name;
    for (qsizetype i = 0; i < css.size();) {
        const QChar c = css[i];
        const bool startsNumber =
            isAsciiDigit(c) || (c == u'.' && i + 1 < css.size() && isAsciiDigit(css[i + 1]));
        if (startsNumber) {
            const qsizetype start = i;
            while (i < css.size() && (isAsciiDigit(css[i]) || css[i] == u'.')) {
                ++i;
            }
            const double number = css.sliced(start, i - start).toDouble();
            const qsizetype unitStart = i;
            while (i < css.size() && (css[i].isLetter() || css[i] == u'%')) {
                ++i;
            }
            const QStringView unit = css.sliced(unitStart, i - unitStart);
            read.largest = std::max(read.largest, number);
            read.sum += number;
            const bool pixels = unit.compare(u"px", Qt::CaseInsensitive) == 0;
            const bool points = unit.compare(u"pt", Qt::CaseInsensitive) == 0;
            const double factor = unit == u"%" ? number / 100 : number;
            if (property.compare(u"font-size", Qt::CaseInsensitive) == 0 ||
                property.compare(u"font", Qt::CaseInsensitive) == 0) {
                if (pixels || points) {
                    read.fontPixels = std::max(read.fontPixels, points ? number * 4 / 3 : number);
                } else {
                    read.fontFactor = std::max(read.fontFactor, factor);
                }
            } else if (property.compare(u"line-height", Qt::CaseInsensitive) == 0) {
                if (pixels || points) {
                    read.linePixels = std::max(read.linePixels, points ? number * 4 / 3 : number);
                } else {
                    read.lineFactor = std::max(read.lineFactor, factor);
                }
            }
            continue;
        }
        const bool startsName = c == u'#' || (c != u'-' && isNameCharacter(c)) ||
                                (c == u'-' && i + 1 < css.size() && isNameCharacter(css[i + 1]) &&
                                 !isAsciiDigit(css[i + 1]));
        if (startsName) {
            const qsizetype start = i++;
            while (i < css.size() && isNameCharacter(css[i])) {
                ++i;
            }
            name = css.sliced(start, i - start);
            continue;
        }
        if (c == u':') {
            property = name;
            read.whiteSpace =
                read.whiteSpace || property.compare(u"white-space", Qt::CaseInsensitive) == 0;
        } else if (c == u';' || c == u'{' || c == u'}') {
            property = {};
        }
        ++i;
    }
    return read;
}

// What an element and a character cost inside `cells` table cells.
double elementWeight(int cells) {
    return cells == 0 ? 1 : std::ldexp(3.0, cells - 1);
}

double characterWeight(int cells) {
    return cells == 0 ? 1 : std::ldexp(5.0, cells - 1);
}

// The text's font size and line height, in pixels; the font size that CSS gave.
struct TextStyle {
    double font = kBaseFontSize;
    double line = kBaseFontSize * kLineSpacing;
    double cssFont = 0;
    bool unwrapped = false;
};

struct Open {
    QString tag;
    TextStyle style;
};

struct Table {
    int rows = 0;
    int rowWidth = 0;
    int widestRow = 0;
    int tallestSpan = 1;
};

struct Attributes {
    std::vector<std::pair<QString, QString>> all;

    QString value(QStringView key) const {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [key](const auto& one) { return one.first == key; });
        return found != all.end() ? found->second : QString();
    }
    bool has(QStringView key) const {
        return std::any_of(all.begin(), all.end(),
                           [key](const auto& one) { return one.first == key; });
    }
};

class Measurer {
public:
    Measurer(QStringView html, DocumentFiles& files) : text_(html), files_(files) {}

    DocumentFigures run() {
        while (pos_ < text_.size() && figures_.elements <= kMaxElements &&
               figures_.depth <= kMaxDepth) {
            const QChar c = text_[pos_++];
            if (c == u'<') {
                readTag();
            } else {
                addCharacter(c);
            }
        }
        endWord();
        while (!open_.empty()) {
            pop();
        }
        figures_.layoutWork += kStyleRuleWork * figures_.styleRules * elementWeights_;
        return figures_;
    }

private:
    bool at(QChar c, qsizetype ahead = 0) const {
        return pos_ + ahead < text_.size() && text_[pos_ + ahead] == c;
    }

    void skipSpace() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) {
            ++pos_;
        }
    }

    // A tag name, an attribute's name or its value: quoted, or up to a blank, '<', '=',
    // '>' or "/>".
    QString word() {
        const qsizetype start = pos_;
        if (at(u'"') || at(u'\'')) {
            const QChar quote = text_[pos_++];
            // A single quote after a backslash does not end the value.
            while (pos_ < text_.size() &&
                   !(text_[pos_] == quote && (quote == u'"' || text_[pos_ - 1] != u'\\'))) {
                ++pos_;
            }
            const QStringView inside = text_.sliced(start + 1, pos_ - start - 1);
            pos_ = std::min(pos_ + 1, text_.size());
            return inside.toString();
        }
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() || (c == u'/' && at(u'>', 1))) {
                break;
            }
            ++pos_;
        }
        return text_.sliced(start, pos_ - start).toString();
    }

    // After '<'.
    void readTag() {
        skipSpace();
        if (at(u'!')) {
            ++pos_;
            if (at(u'-') && at(u'-', 1)) {
                const qsizetype end = text_.indexOf(u"-->", pos_ + 2);
                pos_ = end < 0 ? text_.size() : end + 3;
            } else {
                skipPastEnd();
            }
            return;
        }
        if (at(u'/')) {
            ++pos_;
            const QString tag = word().toLower().trimmed();
            skipPastEnd();
            close(tag);
            return;
        }
        const QString tag = word().toLower();
        Attributes attributes;
        if (pos_ < text_.size() && text_[pos_].isSpace()) {
            while (pos_ < text_.size()) {
                skipSpace();
                if (at(u'>') || at(u'/')) {
                    break;
                }
                QString key = word().toLower();
                if (key.isEmpty()) {
                    break;
                }
                skipSpace();
                QString value = QStringLiteral("1");
                if (at(u'=')) {
                    ++pos_;
                    skipSpace();
                    value = word();
                }
                attributes.all.emplace_back(std::move(key), std::move(value));
            }
        }
        // A '/' before the end closes the element at once, as in <br/>.
        const bool closed = skipPastEnd();
        start(tag, attributes, closed);
    }

    // Past the next '>'; true when a '/' came before it.
    bool skipPastEnd() {
        bool slash = false;
        while (pos_ < text_.size() && text_[pos_] != u'>') {
            slash = slash || text_[pos_] == u'/';
            ++pos_;
        }
        pos_ = std::min(pos_ + 1, text_.size());
        return slash;
    }

    bool isOpen(std::initializer_list<QStringView> tags) const {
        return std::any_of(open_.begin(), open_.end(), [&](const Open& open) {
            return std::find(tags.begin(), tags.end(), open.tag) != tags.end();
        });
    }

    // Closes elements down to the innermost of `tags`, when one is open.
    void popTo(std::initializer_list<QStringView> tags) {
        if (!isOpen(tags)) {
            return;
        }
        while (std::find(tags.begin(), tags.end(), open_.back().tag) == tags.end()) {
            pop();
        }
    }

    // The implied ends and parents of the engine: a cell's parent is a row, a row's a
    // table or its head, body or foot (made when missing); a p or li inside the same
    // element closes it; dd and dt go up to their list.
    void placeInParent(const QString& tag) {
        if (isCell(tag)) {
            if (!isOpen({u"tr"})) {
                start(QStringLiteral("table"), {}, false);
                start(QStringLiteral("tr"), {}, false);
            }
            popTo({u"tr"});
        } else if (tag == u"tr") {
            if (!isOpen({u"table"})) {
                start(QStringLiteral("table"), {}, false);
            }
            popTo({u"table", u"thead", u"tbody", u"tfoot"});
        } else if (tag == u"thead" || tag == u"tbody" || tag == u"tfoot" || tag == u"caption") {
            popTo({u"table"});
        } else if (tag == u"dd") {
            popTo({u"dt", u"dl"});
        } else if (tag == u"dt") {
            popTo({u"dl"});
        } else if ((tag == u"p" || tag == u"li") && !open_.empty() && open_.back().tag == tag) {
            pop();
        } else if (tag == u"body" && !open_.empty() && open_.back().tag == u"head") {
            pop();
        }
    }

    TextStyle style() const { return open_.empty() ? TextStyle{} : open_.back().style; }

    // The enclosing style, changed by the element's own CSS and by every style sheet read
    // so far, which may hold a rule for it.
    TextStyle styleOf(const QString& tag, const Css& own) const {
        const TextStyle parent = style();
        Css css = sheets_;
        css.add(own);
        TextStyle made;
        made.cssFont = std::max(css.fontPixels, parent.font * css.fontFactor);
        made.font = std::max(
            {parent.font, made.cssFont, enlargesText(tag) ? kLargestRelativeFontSize : 0.0});
        made.line = std::max(
            {parent.line, made.font * kLineSpacing, css.linePixels, made.font * css.lineFactor});
        made.unwrapped = parent.unwrapped || css.whiteSpace || tag == u"pre" || tag == u"nobr";
        return made;
    }

    void start(const QString& tag, const Attributes& attributes, bool closed) {
        if (endsLine(tag)) {
            endWord();
        }
        placeInParent(tag);
        ++figures_.elements;
        const int depth = static_cast<int>(open_.size()) + 1;
        figures_.depth = std::max(figures_.depth, depth);
        figures_.layoutWork += (kElementWork + depth) * elementWeight(cells_);
        elementWeights_ += elementWeight(cells_);
        const Css own = readAttributes(tag, attributes);
        const TextStyle made = styleOf(tag, own);
        figures_.largestFontSize = std::max(figures_.largestFontSize, made.cssFont);
        figures_.height += own.sum + sheets_.sum + (endsLine(tag) ? made.line : 0);
        if (tag == u"img") {
            figures_.height += imageHeight(attributes);
        }
        if (!tag.isEmpty() && !closed && !takesNoChildren(tag)) {
            open_.push_back({tag, made});
            if (tag == u"table") {
                tables_.emplace_back();
            } else if (isCell(tag)) {
                ++cells_;
            }
        }
    }

    // As the engine sizes it: from its width and height, else from the image's own size.
    double imageHeight(const Attributes& attributes) {
        const double width = attributes.value(u"width").toDouble();
        const double height = attributes.value(u"height").toDouble();
        if (attributes.has(u"height")) {
            return height;
        }
        const QSize size = files_.imageSize(attributes.value(u"src"));
        if (attributes.has(u"width") && size.width() > 0) {
            return width * size.height() / size.width();
        }
        return size.height();
    }

    // The element's own CSS, its lengths and counts included; the table's grid and the
    // linked style sheet.
    Css readAttributes(const QString& tag, const Attributes& attributes) {
        Css own;
        for (const auto& [key, value] : attributes.all) {
            if (isNumeric(key) || key == u"style") {
                own.add(readCss(value));
            }
        }
        figures_.largestNumber = std::max(figures_.largestNumber, own.largest);
        if (tag == u"link" && !attributes.value(u"href").isEmpty() &&
            (attributes.value(u"rel").toLower().contains(u"stylesheet") ||
             attributes.value(u"type").toLower() == u"text/css")) {
            addStyleSheet(files_.styleSheet(attributes.value(u"href")));
        }
        if (tables_.empty()) {
            return own;
        }
        Table& table = tables_.back();
        if (tag == u"tr") {
            ++table.rows;
            table.rowWidth = 0;
        } else if (isCell(tag)) {
            const auto span = [&attributes](QStringView key) {
                return std::clamp(attributes.value(key).toInt(), 1, static_cast<int>(kMaxNumber));
            };
            table.rowWidth += span(u"colspan");
            table.widestRow = std::max(table.widestRow, table.rowWidth);
            table.tallestSpan = std::max(table.tallestSpan, span(u"rowspan"));
        }
        return own;
    }

    void close(const QString& tag) {
        if (!open_.empty() && open_.back().tag == u"style") {
            addStyleSheet(styleText_);
            styleText_.clear();
        }
        const auto found = std::find_if(open_.rbegin(), open_.rend(),
                                        [&tag](const Open& open) { return open.tag == tag; });
        if (found == open_.rend()) {
            return;
        }
        if (endsLine(tag)) {
            endWord();
        }
        const auto keep = static_cast<std::size_t>(open_.rend() - found) - 1;
        while (open_.size() > keep) {
            pop();
        }
    }

    void pop() {
        if (open_.back().tag == u"table") {
            const Table& table = tables_.back();
            // Rows a span reaches past the last one are not made.
            const double grid = static_cast<double>(table.rows) * table.widestRow *
                                std::min(table.tallestSpan, std::max(table.rows, 1));
            tables_.pop_back();
            figures_.layoutWork += kGridCellWork * grid * elementWeight(cells_);
        } else if (isCell(open_.back().tag)) {
            --cells_;
        }
        open_.pop_back();
    }

    void addStyleSheet(QStringView css) {
        figures_.styleRules += static_cast<int>(css.count(u'{'));
        const Css read = readCss(css);
        figures_.largestNumber = std::max(figures_.largestNumber, read.largest);
        sheets_.add(read);
    }

    void addCharacter(QChar c) {
        if (!open_.empty() && open_.back().tag == u"style") {
            styleText_ += c;
            return;
        }
        const TextStyle now = style();
        figures_.layoutWork +=
            (now.unwrapped ? kUnwrappedCharacterWork : 1) * characterWeight(cells_);
        const bool breaks = c.isSpace() || c.unicode() >= 0x1100;
        if (c == u'\n') {
            figures_.layoutWork += kLineWork;
            figures_.height += now.line;
        } else if (cells_ > 0) {
            // A cell may be as narrow as its widest word: a line for each.
            figures_.height += breaks ? now.line : 0;
        } else {
            const double advance = (c.unicode() >= 0x1100 ? 1.0 : 0.6) * now.font;
            figures_.height += advance * now.line / kNarrowestWidth;
        }
        // Blanks collapse to one, as the engine shows them outside <pre>.
        if (!c.isSpace()) {
            word_ += c;
        } else if (!word_.isEmpty() && !word_.back().isSpace()) {
            word_ += u' ';
        }
    }

    // The longest stretch without a line break opportunity in the text since the last
    // line end.
    void endWord() {
        if (word_.isEmpty()) {
            return;
        }
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, word_);
        qsizetype last = 0;
        for (qsizetype next = breaks.toNextBoundary(); next >= 0; next = breaks.toNextBoundary()) {
            figures_.longestWord = std::max(figures_.longestWord, static_cast<int>(next - last));
            last = next;
        }
        word_.clear();
    }

    QStringView text_;
    DocumentFiles& files_;
    qsizetype pos_ = 0;
    std::vector<Open> open_;
    std::vector<Table> tables_;
    int cells_ = 0;  // open td and th
    Css sheets_;
    QString word_;
    QString styleText_;
    double elementWeights_ = 0;
    DocumentFigures figures_;
};

}  // namespace

DocumentFigures measureDocument(QStringView html, DocumentFiles& files) {
    return Measurer(html, files).run();
}

Bound exceededBound(const DocumentFigures& figures) {
    const std::pair<bool, Bound> checks[] = {
        {figures.elements > kMaxElements, Bound::Elements},
        {figures.depth > kMaxDepth, Bound::Depth},
        {figures.longestWord > kMaxWordCharacters, Bound::Word},
        {figures.largestNumber > kMaxNumber, Bound::Number},
        {figures.largestFontSize > kMaxFontSize, Bound::FontSize},
        {figures.height > kMaxHeight, Bound::Height},
        {figures.layoutWork > kMaxLayoutWork, Bound::LayoutWork},
    };
    for (const auto& [exceeded, bound] : checks) {
        if (exceeded) {
            return bound;
        }
    }
    return Bound::None;
}

}  // namespace help
