#include "info/fixed_lines_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

QStringList linesOf(const QString& text) {
    return text.split(QStringLiteral("\r\n"));
}

}  // namespace

int FixedLinesLabel::linePitch() const {
    const auto lines = static_cast<int>(linesOf(text()).size());
    return std::min(fontMetrics().lineSpacing(), contentsRect().height() / lines);
}

void FixedLinesLabel::paintEvent(QPaintEvent*) {
    const QFontMetrics metrics = fontMetrics();
    const int pitch = linePitch();
    // The baseline keeps its share of the line: with the font's own spacing it lies where
    // the font puts it.
    const int baseline = metrics.ascent() * pitch / metrics.lineSpacing();
    const QRect area = contentsRect();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    int top = area.top();
    for (const QString& line : linesOf(text())) {
        painter.drawText(area.left(), top + baseline, line);
        top += pitch;
    }
}
