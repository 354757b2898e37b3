/*
 * Keeps the cells in a vector of rows, each holding a string list of the fixed column count. Reads
 * outside the table give neutral values, while writes below the last row grow it through
 * ensureRow.
 */
#include "editor/textgrid.h"

namespace tarmin {

TextGrid::TextGrid(int columns, int rows) : columns_(columns < 0 ? 0 : columns)
{
    setRowCount(rows);
}

void TextGrid::setRowCount(int rows)
{
    if (rows < 0)
        rows = 0;
    const size_t old = rows_.size();
    rows_.resize(size_t(rows));
    // A row made by resize has an empty list, so it gets its columns here before any cell is
    // indexed.
    for (size_t r = old; r < rows_.size(); ++r)
        rows_[r].cells = QStringList(columns_);
}

void TextGrid::ensureRow(int row)
{
    // Writing row 7 of a 3-row grid makes it 8 rows, with rows 3 to 6 empty.
    if (row >= rowCount())
        setRowCount(row + 1);
}

QString TextGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return QString();
    return rows_[size_t(row)].cells[column];
}

void TextGrid::setCell(int row, int column, const QString &text)
{
    if (row < 0 || column < 0 || column >= columns_)
        return;
    ensureRow(row);
    rows_[size_t(row)].cells[column] = text;
}

QStringList TextGrid::cells(int row, int from, int to) const
{
    QStringList out;
    // Columns outside the grid come back as empty text, so the list keeps to - from + 1 entries.
    for (int c = from; c <= to; ++c)
        out.append(cell(row, c));
    return out;
}

void TextGrid::setCells(int row, int from, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        setCell(row, from + i, texts[i]);
}

void TextGrid::clearRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    for (QString &c : rows_[size_t(row)].cells)
        c.clear();
    rows_[size_t(row)].tag = kNoTag;
}

bool TextGrid::rowIsEmpty(int row, int fromColumn) const
{
    for (int c = fromColumn < 0 ? 0 : fromColumn; c < columns_; ++c)
        if (!cell(row, c).isEmpty())
            return false;
    return true;
}

int TextGrid::tag(int row) const
{
    return row < 0 || row >= rowCount() ? kNoTag : rows_[size_t(row)].tag;
}

void TextGrid::setTag(int row, int tag)
{
    if (row < 0)
        return;
    ensureRow(row);
    rows_[size_t(row)].tag = tag;
}

} // namespace tarmin
