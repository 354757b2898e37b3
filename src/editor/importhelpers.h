#pragma once
// Helpers of the import that order what the export left in the grids: the changeable blocks of
// the address grid by sort class and group number, and the rows of the three signal grids by
// the group text and number found in each signal's description.
#include "editor/textgrid.h"

namespace tarmin {

// Compares two rows of the address grid: by the sort class of the type in column 1, then by the
// number in column 4 (text that is no number counts as 0). -1, 0 or 1; 0 when a row lies
// outside the grid.
int CompareAddressRows(const TextGrid &grid, int a, int b);

enum class AddressGridLayout {
    PerAddress, // row r is address r; a block's further addresses are "*" rows under it
    PerBlock,   // one row per block, its address in column 0
};

// Orders the changeable blocks of the address grid stably by CompareAddressRows and lays them
// out again, as whole blocks, from address `base` + 1 (each block taking as many addresses as
// its type occupies, at least one). Fixed-address blocks keep their rows. In a per-address grid
// a block's further-address rows and its row tag move with it; in a per-block grid column 0
// takes the new address and the rows are put back in address order. Rows past address 125 are
// not written.
void SortAddressGrid(TextGrid &grid, AddressGridLayout layout, int base);

// Regroup the ВОД, discrete-input and output grids by the group texts and numbers in the
// descriptions (column 4); column 0 is renumbered, columns 1..5 move as one.
void SortFosGrid(TextGrid &grid);
void SortDinGrid(TextGrid &grid);
void SortOutGrid(TextGrid &grid);

} // namespace tarmin
