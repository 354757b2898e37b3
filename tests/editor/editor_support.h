#pragma once
// Helpers of the configuration editor's tests: mouse drags in a grid, blocks placed by hand.
#include "blocks/nodes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

namespace tarmin::test {

// The centre of data row `row` (1 = first) of a grid, in its viewport.
inline QPoint rowCentre(const QTableWidget *g, int row)
{
    return g->visualRect(g->model()->index(row - 1, 1)).center();
}

inline void sendMouse(QTableWidget *g, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QWidget *vp = g->viewport();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(vp->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

// Presses at `from`, moves through `via` with the button held and releases at `to`.
inline void drag(QTableWidget *g, const QPoint &from, const QPoint &via, const QPoint &to)
{
    sendMouse(g, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(g, QEvent::MouseMove, via, Qt::LeftButton);
    sendMouse(g, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(g, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A block of `type` at `address` named `name`, as the import leaves it.
inline sNode &placeBlock(NodeArray &nodes, int address, uint8_t type, const QString &name)
{
    sNode &n = nodes[size_t(address - 1)];
    n.typeCode = type;
    n.canAddress = uint8_t(address);
    n.occupied = 1;
    n.recordKind = 1;
    n.name = name;
    return n;
}

inline void addInput(NodeArray &nodes, int address, int slot, uint8_t kind, uint8_t order, const QString &id)
{
    sSignal &s = nodes[size_t(address - 1)].inputs[size_t(slot)];
    s.recordKind = kind;
    s.orderNumber = order;
    s.index = uint8_t(slot);
    s.identifier = id;
    s.name = id;
    s.node = address - 1;
}

inline void addOutput(NodeArray &nodes, int address, int slot, uint8_t order, const QString &id)
{
    sOutSignal &s = nodes[size_t(address - 1)].outputs[size_t(slot)];
    s.recordKind = 4;
    s.orderNumber = order;
    s.index = uint8_t(slot);
    s.identifier = id;
    s.name = id;
    s.node = address - 1;
}

} // namespace tarmin::test
