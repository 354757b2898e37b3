#pragma once
// Reordering the rows of the editor's order grids (modules, ВОД inputs, discrete inputs,
// outputs) by dragging one row onto another. The rows' order becomes the order numbers when the
// editor's OK rebuilds the model from the grids.
#include "editor/textgrid.h"

namespace tarmin {

enum class OrderGridKind {
    Modules, // columns 1 and 2 move; the last two data rows are never drop targets
    Signals, // columns 1 to 5 move; the last data row is never a drop target
};

// The pixels the mouse must travel with the button held before a press becomes a drag.
constexpr int kDragThreshold = 5;

// Whether a drag from data row `source` may be dropped on row `target`.
bool canDropOrderRow(const TextGrid &grid, OrderGridKind kind, int source, int target);

// Moves the moved columns of row `source` to row `target`, shifting the rows between by one
// towards the source; column 0 keeps its numbers. A refused drop changes nothing and returns
// false; a drop on the row itself changes nothing and returns true.
bool dropOrderRow(TextGrid &grid, OrderGridKind kind, int source, int target);

} // namespace tarmin
