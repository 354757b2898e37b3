#pragma once
// The largest design the records allow, for the golden tests and the benchmarks of the logic
// compiler and the import: one generator, so that what the benchmarks time is exactly what the
// golden tests pin.
#include "blocks/nodes.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace tarmin::designgen {

struct LargestDesign {
    std::unique_ptr<NodeArray> nodes = std::make_unique<NodeArray>();
    std::vector<sLogicBlock> logic;
};

// Records 0..99: blocks of type 1 (two ВОД inputs, one output, address kind 1); records
// 100..124: blocks of type 25 (20 outputs, kind 2). 200 sources, 8 chains of 23 levels with
// timers of both forms, 16 spare functions and one driving block per output: 1000 in all.
LargestDesign makeLargestDesign();

// An export of 125 changeable type-1 blocks (375 signals), named and described so that the
// sorting and regrouping have work to do, with 1000 logic blocks on 25 levels. Empty if the
// count of logic blocks came out other than 1000.
QByteArray makeLargestExport();

} // namespace tarmin::designgen
