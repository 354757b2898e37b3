/*
 * Gives each signal its array position as slot and its record's position, not canAddress, as node,
 * leaving kinds, order numbers and texts alone.
 */
#include "blocks/nodes.h"

namespace tarmin {

void bindSignals(NodeArray &nodes)
{
    for (int n = 0; n < kNodeCount; ++n) {
        sNode &b = nodes[size_t(n)];
        for (int i = 0; i < kInputSlots; ++i) {
            b.inputs[size_t(i)].index = uint8_t(i);
            b.inputs[size_t(i)].node = n;
        }
        for (int o = 0; o < kOutputSlots; ++o) {
            b.outputs[size_t(o)].index = uint8_t(o);
            b.outputs[size_t(o)].node = n;
        }
    }
}

} // namespace tarmin
