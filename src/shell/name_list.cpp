#include "shell/name_list.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "shell/name_list_accessible.h"
#include "ui_common/column_widths.h"

namespace {

const QString kCopy = QStringLiteral("コピー(&C)");
const QString kCopyAll = QStringLiteral("すべてコピー(&A)");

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
    // Rows are picked with the mouse (Shift and Ctrl widen the pick) for the context menu to
    // copy; the keyboard focus goes back to the target box all the same.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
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

bool NameList::showsWhole(const QModelIndex& index) const {
    // The cell lies wholly in view, and its column holds the text as drawn (its trailing
    // spaces take no room) with the cell's margins.
    const QRect cell = visualRect(index);
    if (!viewport()->rect().contains(cell)) {
        return false;
    }
    QString drawn = index.data().toString();
    while (drawn.endsWith(u' ')) {
        drawn.chop(1);
    }
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    return fontMetrics().horizontalAdvance(drawn) + margins <= cell.width();
}

bool NameList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeWidget::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && !showsWhole(index)) {
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(),
                           visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}

QString NameList::rowsText(bool selectedOnly) const {
    QString text;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (selectedOnly && !item->isSelected()) {
            continue;
        }
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column) {
            cells << item->text(column);
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void NameList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("lstStatusMenu"));
    QAction* copy = menu.addAction(kCopy);
    copy->setObjectName(QStringLiteral("copyRows"));
    copy->setEnabled(!selectedItems().isEmpty());
    QAction* copyAll = menu.addAction(kCopyAll);
    copyAll->setObjectName(QStringLiteral("copyAllRows"));
    copyAll->setEnabled(topLevelItemCount() > 0);
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen != nullptr) {
        QGuiApplication::clipboard()->setText(rowsText(chosen == copy));
    }
}
