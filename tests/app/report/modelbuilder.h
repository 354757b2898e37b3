#pragma once
// Block models written as tables: a record with its address, name and used slots.
#include "blocks/nodes.h"

#include <QString>

#include <memory>
#include <vector>

namespace tarmin::test {

struct SlotSpec {
    int slot;
    int kind; // 2 ВОД input, 3 discrete input, 4 output
    int order;
    QString name;
};

struct BlockSpec {
    int record;
    int canAddress;
    QString name;
    std::vector<SlotSpec> inputs;
    std::vector<SlotSpec> outputs = {};
};

inline std::unique_ptr<NodeArray> makeNodes(const std::vector<BlockSpec> &blocks)
{
    auto nodes = std::make_unique<NodeArray>();
    for (const BlockSpec &b : blocks) {
        sNode &n = (*nodes)[size_t(b.record)];
        n.canAddress = uint8_t(b.canAddress);
        n.name = b.name;
        for (const SlotSpec &s : b.inputs) {
            sSignal &sig = n.inputs[size_t(s.slot)];
            sig.recordKind = uint8_t(s.kind);
            sig.orderNumber = uint8_t(s.order);
            sig.name = s.name;
        }
        for (const SlotSpec &s : b.outputs) {
            sOutSignal &sig = n.outputs[size_t(s.slot)];
            sig.recordKind = uint8_t(s.kind);
            sig.orderNumber = uint8_t(s.order);
            sig.name = s.name;
        }
    }
    bindSignals(*nodes);
    return nodes;
}

// `fos` ВОД inputs, then `din` discrete inputs, packed eight to a block from record 0 with
// order numbers 1, 2, ... per kind; `out` outputs twenty to a block after them; the control
// unit at CAN address 127. Blocks are named "Блок <address>", signals "<kind> <order>".
inline std::unique_ptr<NodeArray> makeSequentialNodes(int fos, int din, int out)
{
    std::vector<BlockSpec> blocks;
    auto blockAt = [&blocks](int record) -> BlockSpec & {
        if (blocks.empty() || blocks.back().record != record)
            blocks.push_back({record, record + 1, QStringLiteral("Блок %1").arg(record + 1), {}, {}});
        return blocks.back();
    };
    int input = 0;
    for (int i = 0; i < fos + din; ++i, ++input) {
        const bool isFos = i < fos;
        const int order = isFos ? i + 1 : i - fos + 1;
        blockAt(input / kInputSlots)
            .inputs.push_back({input % kInputSlots, isFos ? 2 : 3, order,
                               QStringLiteral("%1 %2").arg(isFos ? QStringLiteral("ВОД") : QStringLiteral("Вход")).arg(order)});
    }
    const int firstOutBlock = (input + kInputSlots - 1) / kInputSlots;
    for (int i = 0; i < out; ++i)
        blockAt(firstOutBlock + i / kOutputSlots)
            .outputs.push_back({i % kOutputSlots, 4, i + 1, QStringLiteral("Выход %1").arg(i + 1)});
    blocks.push_back({kControlUnitIndex, 127, QStringLiteral("Control Unit"), {}, {}});
    return makeNodes(blocks);
}

} // namespace tarmin::test
