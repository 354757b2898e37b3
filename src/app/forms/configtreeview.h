#pragma once
// Shows a built configuration tree in the main window's tree widget. Every item carries its
// entry (kind, block record, slot, group description), so that a click can find what the
// item shows without a table beside the widget.
#include "app/core/configtree.h"

#include <QIcon>

class QTreeWidget;
class QTreeWidgetItem;

namespace tarmin {

// Replaces the widget's items with the tree's nodes; the top-level groups start expanded.
void fillConfigTree(QTreeWidget *tree, const ConfigTree &content);

// The entry an item carries; nullopt for no item or an item without one.
std::optional<sTreeEntry> treeEntryOf(const QTreeWidgetItem *item);

// The state pictures: 1 a yellow warning triangle, 2 a red circle with a white cross; 0 an
// empty picture of the same size.
QIcon treeStatePicture(int state);

} // namespace tarmin
