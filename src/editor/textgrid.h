#pragma once
// A plain table of text cells: the model behind each of the configuration editor's string
// grids. Row 0 is the heading; column 0 of every row is its fixed first column. Each row also
// carries an integer tag that travels with the row's cells when rows are moved, so that the
// import can follow which device a row belongs to (the tag is never shown).
#include <QString>
#include <QStringList>

#include <vector>

namespace tarmin {

class TextGrid {
public:
    explicit TextGrid(int columns = 0, int rows = 1);

    int columnCount() const { return columns_; }
    int rowCount() const { return int(rows_.size()); }
    // Rows added are empty; rows dropped lose their cells.
    void setRowCount(int rows);

    // The empty text outside the grid.
    QString cell(int row, int column) const;
    // Writing below the last row adds rows; a column outside the grid is ignored.
    void setCell(int row, int column, const QString &text);
    // Columns `from` .. `to` of a row (clamped to the grid).
    QStringList cells(int row, int from, int to) const;
    void setCells(int row, int from, const QStringList &texts);
    void clearRow(int row);
    // True when every cell of the row from `fromColumn` on is empty.
    bool rowIsEmpty(int row, int fromColumn = 0) const;

    static constexpr int kNoTag = -1;
    int tag(int row) const;
    void setTag(int row, int tag);

private:
    struct Row {
        QStringList cells;
        int tag = kNoTag;
    };
    void ensureRow(int row);
    int columns_;
    std::vector<Row> rows_;
};

} // namespace tarmin
