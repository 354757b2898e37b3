#pragma once
// The configuration editor's five grids as plain tables, the filling of the grids from the block
// records, and the rebuild of the block records from the grids. The editor form shows these
// tables; the import fills and sorts them; OK turns them back into the block model.
//
// Rows (row 0 is the heading in every grid):
//   addresses  0 CAN address, 1 type code, 2 block name, 3 address kind text, 4 number in group
//              (a further address of a multi-address block: "*" + type, "*" + name)
//   modules    0 position, 1 type code, 2 block name
//   ВОД, discrete inputs, outputs
//              0 position, 1 CAN address, 2 block name, 3 signal number (slot + 1),
//              4 signal name, 5 identifier
#include "blocks/nodes.h"
#include "editor/editorrecords.h"
#include "editor/textgrid.h"

#include <QString>

namespace tarmin {

constexpr int kAddressGridRows = 127;  // data rows of the address grid at creation
constexpr int kListedAddresses = 125;  // the grids list addresses 1..125
constexpr int kRefillAddresses = 126;  // OK reads address rows 1..126

QString addressKindText(int kind); // "Фиксированный", "Изменяемый", or empty

struct EditorGrids {
    TextGrid addresses{5};   // StringGrid1, tab "CAN адреса"
    TextGrid modules{3};     // StringGrid2, tab "Порядок модулей"
    TextGrid vodInputs{6};   // StringGrid3, "ВОД"
    TextGrid dinInputs{6};   // StringGrid4, "Дискретные и токовые входы"
    TextGrid outputs{6};     // StringGrid5, "Порядок выходных сигналов"

    // The state the form's creation leaves: headings, 127 numbered address rows, one numbered
    // data row in each order grid.
    EditorGrids();

    // The order grid of a signal kind (2 ВОД, 3 discrete, 4 output); null for other kinds.
    TextGrid *signalGrid(int recordKind);
};

// Refills all five grids from records 1..125 of `nodes` (FillGrids): with `hideFree` one row per
// listed block, else one row per address 1..125. Clears `canMap` and sets its two counts to
// the numbers of fixed-address and changeable blocks listed.
void fillGrids(EditorGrids &grids, const NodeArray &nodes, CanMap &canMap, bool hideFree);

// Rebuilds the module grid from the address grid: one row per address-grid data row, column 0
// its row number, columns 1 and 2 copied.
void rebuildModuleGrid(EditorGrids &grids);

// Rebuilds records 0..125 of `nodes` from the grids: the grids are the whole truth about the
// configuration. `reserved` receives the directory space of the accepted blocks. False, with
// `nodes` unchanged and the reason in `error`, when a cell that must hold a number does not, a
// number lies outside what the records can hold, or a signal would get an order number above
// 255.
bool refillFromGrids(const EditorGrids &grids, NodeArray &nodes, int &reserved, QString *error);

// The conversion error of a cell that must hold a whole number.
QString notAnIntegerMessage(const QString &text);

} // namespace tarmin
