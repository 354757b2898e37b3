/*
 * Drops one grid row onto another by rotating the rows from source to target one step, after a
 * bounds check on both.
 */
#include "editor/orderdrag.h"

namespace tarmin {
namespace {

int lastMovedColumn(OrderGridKind kind) { return kind == OrderGridKind::Modules ? 2 : 5; }

} // namespace

bool canDropOrderRow(const TextGrid &grid, OrderGridKind kind, int source, int target)
{
    // With 6 rows, module targets run from 1 to 3 and signal targets from 1 to 4.
    const int limit = grid.rowCount() - (kind == OrderGridKind::Modules ? 2 : 1);
    return source >= 1 && source < grid.rowCount() && target >= 1 && target < limit;
}

bool dropOrderRow(TextGrid &grid, OrderGridKind kind, int source, int target)
{
    if (!canDropOrderRow(grid, kind, source, target))
        return false;
    if (source == target)
        return true;
    const int last = lastMovedColumn(kind);
    // Saved before the shift, whose first step overwrites this row.
    const QStringList saved = grid.cells(source, 1, last);
    if (target > source) {
        for (int r = source; r < target; ++r)
            grid.setCells(r, 1, grid.cells(r + 1, 1, last));
    } else {
        for (int r = source; r > target; --r)
            grid.setCells(r, 1, grid.cells(r - 1, 1, last));
    }
    grid.setCells(target, 1, saved);
    return true;
}

} // namespace tarmin
