#include "shell/name_list.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "shell/name_list_accessible.h"
#include "ui_common/column_widths.h"

namespace {

// Some fonts draw the underscore, and the tails of letters such as g, j or ｊ, on the last
// pixel row of the line height they report or below it, where a row only as tall as that
// line cuts them off as soon as a rasterizer rounds them a pixel lower. The row grows until
// those glyphs, vertically centred as the view draws its text, keep one free pixel row
// above and below them.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        const QRect ink = metrics.tightBoundingRect(QStringLiteral("_gjpqy|ＱｊÅÉ"));
        const auto fits = [&](int height) {
            const int baseline = (height - metrics.height()) / 2 + metrics.ascent();
            return baseline + ink.top() >= 1 && baseline + ink.bottom() <= height - 2;
        };
        int height = std::max(size.height(), metrics.height());
        while (!fits(height)) {
            ++height;
        }
        size.setHeight(height);
        return size;
    }
};

}  // namespace

NameList::NameList(QWidget* parent) : QTreeWidget(parent) {
    installNameListAccessibility();
    setItemDelegate(new RowDelegate(this));
}

void NameList::setUpColumns(const QStringList& headers, std::vector<int> specifiedWidths) {
    setColumnCount(static_cast<int>(headers.size()));
    setHeaderLabels(headers);
    for (int column = 0; column < columnCount(); ++column) {
        headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    header()->setStretchLastSection(false);
    specified_ = std::move(specifiedWidths);
    clearRows();
}

void NameList::addRow(const QStringList& cells) {
    auto* item = new QTreeWidgetItem(this, cells);
    for (int column = 0; column < columnCount(); ++column) {
        const QModelIndex index = indexFromItem(item, column);
        int& need = needed_.at(static_cast<std::size_t>(column));
        need = std::max(need, sizeHintForIndex(index).width());
    }
    fitColumns();
}

void NameList::clearRows() {
    clear();
    needed_.assign(static_cast<std::size_t>(columnCount()), 0);
    for (int column = 0; column < columnCount(); ++column) {
        needed_[static_cast<std::size_t>(column)] = header()->sectionSizeHint(column);
    }
    fitColumns();
    scrollToTop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

int NameList::room() const {
    // The vertical scroll bar's width is kept free from the start, so that a long answer
    // that brings it in does not push the last column out of view.
    return width() - 2 * frameWidth() -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void NameList::fitColumns() {
    const std::vector<int> widths = columns::fitWidths(specified_, needed_, room());
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (columnWidth(static_cast<int>(column)) != widths[column]) {
            setColumnWidth(static_cast<int>(column), widths[column]);
        }
    }
}
