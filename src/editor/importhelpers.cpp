/*
 * Reorders text grids in place, by two separate methods. The address grid is sorted by lifting the
 * changeable blocks out as MovedBlock copies, sorting them stably and writing them back at
 * consecutive addresses, either over several rows per block or one. The signal grids go through
 * regroup(), which sorts rows into numbered groups found in the description text and rewrites the
 * grid from row 1. In both methods the contents are copied out before the rows they came from are
 * cleared.
 */
#include "editor/importhelpers.h"

#include "common/strtoint.h"
#include "editor/devicetypes.h"
#include "editor/editorgrids.h"

#include <algorithm>
#include <vector>

namespace tarmin {
namespace {

struct SortKey {
    int sortClass = 0;
    int number = 0;
};

// Text in either column that is no number counts as 0, so such a row still gets a key and can be
// compared.
SortKey keyOf(const TextGrid &grid, int row)
{
    return {typeSortClass(strToIntDef(grid.cell(row, 1), 0)), strToIntDef(grid.cell(row, 4), 0)};
}

int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.sortClass != b.sortClass)
        return a.sortClass > b.sortClass ? 1 : -1;
    if (a.number != b.number)
        return a.number > b.number ? 1 : -1;
    return 0;
}

// A block's main row: a type that is a whole number of a changeable type.
bool isChangeableRow(const TextGrid &grid, int row, int &typeCode)
{
    const QString t = grid.cell(row, 1);
    if (t.isEmpty() || t.startsWith(u'*'))
        return false;
    // Blank rows and "*" rows are gone by now; text that is no number at all is turned away here
    // and never reaches the type lookup.
    const std::optional<int32_t> code = strToInt(t);
    if (!code || typeAddressKind(*code) != 1)
        return false;
    typeCode = *code;
    return true;
}

struct MovedBlock {
    SortKey key;
    int span = 1;                // addresses the block takes in the layout
    std::vector<QStringList> rows; // columns 1..4 of its rows
    int tag = TextGrid::kNoTag;
    QString address;             // per-block layout: column 0
};

// Stable, so blocks with the same class and number keep the order they had in the grid.
void sortBlocks(std::vector<MovedBlock> &blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const MovedBlock &a, const MovedBlock &b) { return compareKeys(a.key, b.key) < 0; });
}

// Works in three steps: copy the blocks with their "*" rows, clear the rows they stood in, write
// them from base + 1. With base 10 and sorted spans of 2 and 1, the blocks start at rows 11 and
// 13.
void sortPerAddress(TextGrid &grid, int base)
{
    const int last = std::min(kListedAddresses, grid.rowCount() - 1);
    std::vector<MovedBlock> blocks;
    std::vector<int> rowsUsed;
    for (int r = 1; r <= last; ++r) {
        int type = 0;
        if (!isChangeableRow(grid, r, type))
            continue;
        MovedBlock b;
        b.key = keyOf(grid, r);
        b.span = std::max(1, int(typeAddressCount(type)));
        b.tag = grid.tag(r);
        b.rows.push_back(grid.cells(r, 1, 4));
        rowsUsed.push_back(r);
        // The further-address rows that still stand under it.
        for (int f = r + 1; f < r + b.span && f <= last && grid.cell(f, 1).startsWith(u'*'); ++f) {
            b.rows.push_back(grid.cells(f, 1, 4));
            rowsUsed.push_back(f);
        }
        blocks.push_back(std::move(b));
        // Skips the "*" rows just collected; the loop's own increment accounts for the main row.
        r += int(blocks.back().rows.size()) - 1;
    }
    if (blocks.empty())
        return;
    sortBlocks(blocks);
    for (int r : rowsUsed) {
        // Column 0 belongs to the row, not to the block, so the address outlives the clearing.
        const QString address = grid.cell(r, 0);
        grid.clearRow(r);
        grid.setCell(r, 0, address);
    }
    int cursor = base + 1;
    for (const MovedBlock &b : blocks) {
        for (size_t i = 0; i < b.rows.size(); ++i) {
            const int row = cursor + int(i);
            // A block reaching past the last listed row is cut off there, and later blocks are
            // dropped entirely.
            if (row < 1 || row > last)
                break;
            grid.setCells(row, 1, b.rows[i]);
            grid.setTag(row, i == 0 ? b.tag : TextGrid::kNoTag);
        }
        // Advances by the span of the type, not by the rows collected, so a block that had lost
        // some "*" rows still keeps its full range of addresses.
        cursor += b.span;
    }
}

// Reuses the rows the blocks stood in: the i-th sorted block goes into the i-th such row with a
// new address, and the whole grid is then sorted by address. With base 10 and spans 2, 1 and 3 the
// addresses are 11, 13 and 14.
void sortPerBlock(TextGrid &grid, int base)
{
    std::vector<MovedBlock> blocks;
    std::vector<int> rowsUsed;
    for (int r = 1; r < grid.rowCount(); ++r) {
        int type = 0;
        if (!isChangeableRow(grid, r, type))
            continue;
        MovedBlock b;
        b.key = keyOf(grid, r);
        b.span = std::max(1, int(typeAddressCount(type)));
        b.tag = grid.tag(r);
        b.rows.push_back(grid.cells(r, 1, 4));
        blocks.push_back(std::move(b));
        rowsUsed.push_back(r);
    }
    if (blocks.empty())
        return;
    sortBlocks(blocks);
    int cursor = base + 1;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int r = rowsUsed[i];
        grid.clearRow(r);
        // A block whose start falls outside the listed addresses leaves its row blank, so it sorts
        // to the end below.
        if (cursor >= 1 && cursor <= kListedAddresses) {
            grid.setCell(r, 0, QString::number(cursor));
            grid.setCells(r, 1, blocks[i].rows.front());
            grid.setTag(r, blocks[i].tag);
        }
        cursor += blocks[i].span;
    }
    // Back into address order; rows without an address stay last.
    struct Row {
        int address;
        QStringList cells;
        int tag;
    };
    std::vector<Row> rows;
    // Each row is copied with its tag before any is overwritten, since the write-back below
    // changes the same grid.
    for (int r = 1; r < grid.rowCount(); ++r)
        rows.push_back({strToIntDef(grid.cell(r, 0), kListedAddresses + 1), grid.cells(r, 0, grid.columnCount() - 1),
                        grid.tag(r)});
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.address < b.address; });
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        grid.clearRow(r);
        grid.setCells(r, 0, rows[i].cells);
        grid.setTag(r, rows[i].tag);
    }
}

struct RegroupRule {
    QStringList groups;
    int numberFrom;     // 1-based character where the group number begins
    bool endAtGroupText; // the number ends before the group text, else before the first "."
};

// The number starts at a fixed character. For "МТЗ - 3.1" with numberFrom 7, the text from index 6
// up to the "." at index 7 is "3", giving 3. A missing end mark or an empty range gives 0, which
// regroup() treats as unnumbered.
int groupNumber(const QString &description, const QString &group, const RegroupRule &rule)
{
    const qsizetype end = rule.endAtGroupText ? description.indexOf(group) : description.indexOf(u'.');
    const qsizetype from = rule.numberFrom - 1;
    const qsizetype length = end - from;
    if (end < 0 || length <= 0)
        return 0;
    return strToIntDef(QStringView(description).mid(from, length), 0);
}

// The result is the groups in the order of the rule, each by ascending number, then the rows
// without a group or number.
void regroup(TextGrid &grid, const RegroupRule &rule)
{
    struct Entry {
        int number;
        QStringList cells; // columns 1..5
    };
    const int rows = grid.rowCount();
    // The group each row belongs to: the first whose text its description contains, so that a
    // row naming two groups still stands once.
    std::vector<int> groupOf(size_t(rows), -1);
    for (int r = 1; r < rows; ++r) {
        const QString d = grid.cell(r, 4);
        for (int g = 0; g < rule.groups.size(); ++g)
            if (d.contains(rule.groups[g])) {
                groupOf[size_t(r)] = g;
                break;
            }
    }
    std::vector<std::vector<Entry>> numbered(size_t(rule.groups.size()));
    std::vector<Entry> rest;
    for (int g = 0; g < rule.groups.size(); ++g)
        for (int r = 1; r < rows; ++r) {
            const int in = groupOf[size_t(r)];
            if (in == g) {
                // A row that names a group but yields no number joins the ungrouped rows at the
                // end.
                const int number = groupNumber(grid.cell(r, 4), rule.groups[g], rule);
                (number != 0 ? numbered[size_t(g)] : rest).push_back({number, grid.cells(r, 1, 5)});
            } else if (g == 0 && in < 0) {
                rest.push_back({0, grid.cells(r, 1, 5)});
            }
        }
    size_t total = rest.size();
    for (const auto &list : numbered)
        total += list.size();
    if (total == 0)
        return;
    // Drops the data rows and keeps the heading; the entries hold copies of the cells by now.
    grid.setRowCount(1);
    int row = 1;
    auto append = [&](const Entry &e) {
        grid.setCell(row, 0, QString::number(row));
        grid.setCells(row, 1, e.cells);
        ++row;
    };
    for (auto &list : numbered) {
        std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.number < b.number; });
        for (const Entry &e : list)
            append(e);
    }
    for (const Entry &e : rest)
        append(e);
}

} // namespace

int CompareAddressRows(const TextGrid &grid, int a, int b)
{
    if (a < 0 || b < 0 || a >= grid.rowCount() || b >= grid.rowCount())
        return 0;
    return compareKeys(keyOf(grid, a), keyOf(grid, b));
}

void SortAddressGrid(TextGrid &grid, AddressGridLayout layout, int base)
{
    if (layout == AddressGridLayout::PerAddress)
        sortPerAddress(grid, base);
    else
        sortPerBlock(grid, base);
}

void SortFosGrid(TextGrid &grid)
{
    // Here the group text follows the number: in "ВОД - 12.Яч. №3" it starts at index 8, so
    // characters 7 and 8 give 12.
    regroup(grid, {{QStringLiteral(".Яч. №")}, 7, true});
}

void SortDinGrid(TextGrid &grid)
{
    regroup(grid, {{QStringLiteral("МТЗ - "), QStringLiteral("ЗМН - ")}, 7, false});
}

void SortOutGrid(TextGrid &grid)
{
    regroup(grid, {{QStringLiteral("Отключение - "), QStringLiteral("Запрет АПВ - "), QStringLiteral("Запрет АВР - ")}, 13, false});
}

} // namespace tarmin
