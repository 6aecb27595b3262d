#include "shell/name_list_accessible.h"

#include <QAccessibleWidget>
#include <QHeaderView>
#include <QPointer>
#include <map>

#include "shell/name_list.h"

namespace {

// A column header (row -1) or a cell, by its place: it shows what the list holds there
// when it is asked.
class NameListCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    NameListCell(NameList* list, int row, int column) : list_(list), row_(row), column_(column) {}

    bool isValid() const override {
        return list_ != nullptr && column_ < list_->columnCount() &&
               row_ < list_->topLevelItemCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return list_ != nullptr ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        const QTreeWidgetItem* item = row_ < 0 ? list_->headerItem() : list_->topLevelItem(row_);
        switch (kind) {
            case QAccessible::Name:
                return item->text(column_);
            case QAccessible::Description:
                return item->toolTip(column_);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        if (row_ < 0) {
            const QHeaderView* header = list_->header();
            return {header->mapToGlobal(QPoint(header->sectionViewportPosition(column_), 0)),
                    QSize(header->sectionSize(column_), header->height())};
        }
        const QRect place = list_->visualRect(index());
        return {list_->viewport()->mapToGlobal(place.topLeft()), place.size()};
    }

    QAccessible::Role role() const override {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::TreeItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || row_ < 0) {
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = list_->hasFocus() && list_->currentIndex() == index();
        state.invisible = !list_->viewport()->rect().intersects(list_->visualRect(index()));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface && row_ >= 0
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return isValid() && row_ >= 0 && list_->topLevelItem(row_)->isSelected();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* table = parent();
        QAccessibleInterface* header = table != nullptr ? table->child(column_) : nullptr;
        return header != nullptr ? QList<QAccessibleInterface*>{header}
                                 : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QModelIndex index() const { return list_->model()->index(row_, column_); }

    QPointer<NameList> list_;
    int row_;
    int column_;
};

// The list: its children are the column headers, then the cells row by row, as Qt numbers
// a tree view's.
class NameListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit NameListAccessible(NameList* list) : QAccessibleWidget(list, QAccessible::Tree) {}
    ~NameListAccessible() override {
        for (const auto& [index, id] : cells_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return (rowCount() + 1) * columnCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        if (const auto known = cells_.find(index); known != cells_.end()) {
            return QAccessible::accessibleInterface(known->second);
        }
        auto* cell = new NameListCell(list(), index / columnCount() - 1, index % columnCount());
        cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : cells_) {
            if (QAccessible::accessibleInterface(id) == child) {
                return index;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QHeaderView* header = list()->header();
        const QPoint inHeader = header->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->rect().contains(inHeader)) {
            return child(header->logicalIndexAt(inHeader));
        }
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
            return nullptr;
        }
        return child((row + 1) * columnCount() + column);
    }
    int columnCount() const override { return list()->columnCount(); }
    int rowCount() const override { return list()->topLevelItemCount(); }
    int selectedCellCount() const override {
        return static_cast<int>(selectedRows().size()) * columnCount();
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows()) {
            for (int column = 0; column < columnCount(); ++column) {
                cells.append(cellAt(row, column));
            }
        }
        return cells;
    }
    QString columnDescription(int column) const override {
        return list()->headerItem()->text(column);
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (int row = 0; row < rowCount(); ++row) {
            if (isRowSelected(row)) {
                rows.append(row);
            }
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return row >= 0 && row < rowCount() && list()->topLevelItem(row)->isSelected();
    }
    bool selectRow(int row) override { return setRowSelected(row, true); }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override { return setRowSelected(row, false); }
    bool unselectColumn(int) override { return false; }

    // A cell reads the list when asked, so none goes stale; those past the list's end
    // are let go.
    void modelChange(QAccessibleTableModelChangeEvent*) override {
        for (auto cell = cells_.begin(); cell != cells_.end();) {
            if (cell->first >= childCount()) {
                QAccessible::deleteAccessibleInterface(cell->second);
                cell = cells_.erase(cell);
            } else {
                ++cell;
            }
        }
    }

private:
    NameList* list() const { return static_cast<NameList*>(widget()); }

    bool setRowSelected(int row, bool selected) {
        if (row < 0 || row >= rowCount() ||
            list()->selectionMode() == QAbstractItemView::NoSelection) {
            return false;
        }
        list()->topLevelItem(row)->setSelected(selected);
        return true;
    }

    mutable std::map<int, QAccessible::Id> cells_;
};

QAccessibleInterface* nameListInterface(const QString& className, QObject* object) {
    if (className == QLatin1StringView(NameList::staticMetaObject.className())) {
        if (auto* list = qobject_cast<NameList*>(object)) {
            return new NameListAccessible(list);
        }
    }
    return nullptr;
}

}  // namespace

void installNameListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(nameListInterface);
        return true;
    }();
    static_cast<void>(installed);
}
