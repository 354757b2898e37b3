/*
 * Builds models and designs field by field, so that a test states just the parts it depends on. A
 * test starts with makeNodes, marks records as occupied with setBlock and names their signals;
 * logic() makes the design entries, which are kept apart from the model.
 */
#pragma once
// Small builders for block models and logic designs of the toolchain tests.
#include "common/bytes.h"
#include "blocks/nodes.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace tarmin::test {

// The little-endian 32-bit value at `at` of the bytes.
inline uint32_t get32(const QByteArray &b, int at) { return getLe32(reinterpret_cast<const uint8_t *>(b.constData()) + at); }

inline std::unique_ptr<NodeArray> makeNodes()
{
    auto nodes = std::make_unique<NodeArray>();
    bindSignals(*nodes);
    return nodes;
}

// The address and the default name count from 1: record 4 gets address 5 and "Блок 5".
inline sNode &setBlock(NodeArray &nodes, int record, int type, const QString &name = QString())
{
    sNode &n = nodes[size_t(record)];
    n.typeCode = uint8_t(type);
    n.canAddress = uint8_t(record + 1);
    n.occupied = 1;
    n.name = name.isEmpty() ? QStringLiteral("Блок %1").arg(record + 1) : name;
    return n;
}

// Leaves the occupied flag alone, so a signal can also be placed in a free record.
inline void setInput(NodeArray &nodes, int record, int slot, const QString &id, int kind = 3)
{
    sSignal &s = nodes[size_t(record)].inputs[size_t(slot)];
    s.recordKind = uint8_t(kind);
    s.identifier = id;
}

inline void setOutput(NodeArray &nodes, int record, int slot, const QString &id)
{
    sOutSignal &s = nodes[size_t(record)].outputs[size_t(slot)];
    s.recordKind = 4;
    s.identifier = id;
}

inline sLogicBlock logic(const QString &id, int number, const QString &inputs = QString(), int inversion = 0)
{
    sLogicBlock b;
    b.ID = id;
    b.Number = uint8_t(number);
    b.InputList = inputs;
    b.Inversion = uint8_t(inversion);
    return b;
}

} // namespace tarmin::test
