// The name list as a screen reader reads it, through Qt's accessibility interfaces (what
// the AT-SPI bridge hands on): the table, its headers and cells, and that reading it answer
// after answer keeps the same interfaces instead of making new ones for good.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <set>

#include "shell/name_list.h"
#include "support/qstring_printer.h"

namespace {

const QStringList kHeaders = {QStringLiteral("Name"), QString(), QStringLiteral("Type"),
                              QStringLiteral("Status")};

// A shown list with `rows` answer rows.
class NameListReading : public ::testing::Test {
protected:
    void SetUp() override {
        list_.setUpColumns(kHeaders, {120, 40, 70, 70});
        list_.resize(360, 200);
        list_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
        fill(3);
    }

    void fill(int rows) {
        list_.clearRows();
        for (int row = 0; row < rows; ++row) {
            list_.addRow({QStringLiteral("HOST%1").arg(row), QStringLiteral("<20>"),
                          QStringLiteral("UNIQUE"), QStringLiteral("Active")});
        }
    }

    QAccessibleInterface* tree() { return QAccessible::queryAccessibleInterface(&list_); }
    QAccessibleTableInterface* table() { return tree()->tableInterface(); }

    NameList list_{nullptr};
};

TEST_F(NameListReading, TableOfHeadersAndCellsAsTheListShowsThem) {
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(tree()->role(), QAccessible::Tree);
    EXPECT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(table()->columnCount(), 4);
    EXPECT_EQ(tree()->childCount(), 4 * 4);
    const QRect viewport(list_.viewport()->mapToGlobal(QPoint(0, 0)), list_.viewport()->size());
    for (int column = 0; column < 4; ++column) {
        QAccessibleInterface* header = tree()->child(column);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), kHeaders[column]);
        for (int row = 0; row < 3; ++row) {
            QAccessibleInterface* cell = table()->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::TreeItem);
            EXPECT_EQ(cell->text(QAccessible::Name), list_.topLevelItem(row)->text(column));
            EXPECT_TRUE(viewport.contains(cell->rect())) << row << "," << column;
            EXPECT_EQ(tree()->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
            EXPECT_EQ(tree()->indexOfChild(cell), (row + 1) * 4 + column);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), row);
            EXPECT_EQ(place->columnIndex(), column);
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(place->columnHeaderCells()[0], header);
            EXPECT_EQ(cell->parent(), tree());
        }
    }
}

TEST_F(NameListReading, EveryAnswerReadKeepsTheSameInterfaces) {
    std::set<QAccessibleInterface*> seen;
    for (int answer = 0; answer < 50; ++answer) {
        fill(3);
        for (int column = 0; column < 4; ++column) {
            seen.insert(tree()->child(column));
            for (int row = 0; row < 3; ++row) {
                seen.insert(table()->cellAt(row, column));
            }
        }
    }
    EXPECT_EQ(seen.size(), 4u + 3u * 4u);
}

TEST_F(NameListReading, ShorterAnswerLeavesNoCellBeyondItsRows) {
    QAccessibleInterface* last = table()->cellAt(2, 0);
    ASSERT_NE(last, nullptr);
    fill(2);
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(table()->cellAt(2, 0), nullptr);
    EXPECT_EQ(tree()->child(3 * 4), nullptr);
    EXPECT_EQ(table()->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("HOST1"));
}

TEST_F(NameListReading, SelectingARowSelectsItsItem) {
    EXPECT_TRUE(table()->selectRow(1));
    EXPECT_TRUE(list_.topLevelItem(1)->isSelected());
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
    EXPECT_TRUE(table()->cellAt(1, 2)->state().selected);
    EXPECT_TRUE(table()->unselectRow(1));
    EXPECT_FALSE(list_.topLevelItem(1)->isSelected());
}

}  // namespace
