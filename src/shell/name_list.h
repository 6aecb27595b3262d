#pragma once

// lstStatus: the remote name table in report view. Its columns start at the widths the
// window's layout measures and widen to their content, within the list's own width, so that
// every name, suffix, type and state shows whole without scrolling sideways; its rows are
// tall enough for the glyphs that reach below the baseline (underscores in names). A cell
// that the list cannot show whole (out of view in part, or narrowed by the user) has its
// whole text as its tooltip. Its context menu copies the picked rows or all rows as text.

#include <QStringList>
#include <QTreeWidget>
#include <vector>

class NameList : public QTreeWidget {
    Q_OBJECT

public:
    explicit NameList(QWidget* parent);

    // The columns' header texts and the widths (pixels) that the layout gives them.
    void setUpColumns(const QStringList& headers, std::vector<int> specifiedWidths);
    void addRow(const QStringList& cells);
    // Removes every row; the next rows open scrolled to the top.
    void clearRows();

protected:
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fitColumns();
    int room() const;
    bool showsWhole(const QModelIndex& index) const;
    // The rows as the context menu copies them: name, suffix, type and state separated by
    // tabs, one row a line.
    QString rowsText(bool selectedOnly) const;

    std::vector<int> specified_;
    std::vector<int> needed_;
};
