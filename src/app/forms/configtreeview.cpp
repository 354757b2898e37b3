#include "app/forms/configtreeview.h"

#include "common/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QHeaderView>
#include <QTreeWidget>

namespace tarmin {
namespace {

enum Role : int {
    RoleKind = Qt::UserRole + 1,
    RoleNode,
    RoleSlot,
    RoleDescription,
    RoleState,
};

QPixmap drawState(int state)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (state == StateWarning) {
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.setBrush(QColor(0xFF, 0xD8, 0x00));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 12.2));
    } else if (state == StateFault) {
        p.setPen(QPen(QColor(0x90, 0x00, 0x00), 1));
        p.setBrush(QColor(0xE0, 0x10, 0x10));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
        p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
    }
    return pm;
}

} // namespace

QIcon treeStatePicture(int state)
{
    static const QIcon warning(drawState(StateWarning));
    static const QIcon fault(drawState(StateFault));
    static const QIcon blank(drawState(StateNone));
    return state == StateWarning ? warning : state == StateFault ? fault : blank;
}

void fillConfigTree(QTreeWidget *tree, const ConfigTree &content)
{
    tree->clear();
    tree->setIconSize(QSize(16, 16));
    // Long signal names scroll sideways rather than being cut short.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    std::vector<QTreeWidgetItem *> items;
    items.reserve(content.nodes.size());
    for (const ConfigTreeNode &n : content.nodes) {
        QTreeWidgetItem *item = n.parent >= 0 && size_t(n.parent) < items.size()
                                    ? new QTreeWidgetItem(items[size_t(n.parent)])
                                    : new QTreeWidgetItem(tree);
        item->setText(0, n.text);
        item->setData(0, RoleKind, n.entry.kind);
        item->setData(0, RoleNode, n.entry.node);
        item->setData(0, RoleSlot, n.entry.slot);
        item->setData(0, RoleDescription, n.entry.description);
        item->setData(0, RoleState, n.statePicture);
        // Every node keeps the picture's place, so that the texts of a level line up.
        item->setIcon(0, treeStatePicture(n.statePicture));
        if (n.background)
            item->setBackground(0, colorFromPlatform(*n.background));
        items.push_back(item);
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
}

std::optional<sTreeEntry> treeEntryOf(const QTreeWidgetItem *item)
{
    if (!item || !item->data(0, RoleKind).isValid())
        return std::nullopt;
    sTreeEntry e;
    e.kind = item->data(0, RoleKind).toInt();
    e.node = item->data(0, RoleNode).toInt();
    e.slot = item->data(0, RoleSlot).toInt();
    e.description = item->data(0, RoleDescription).toString();
    return e;
}

} // namespace tarmin
