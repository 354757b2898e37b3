#pragma once
// The configuration tree's content: which nodes it shows, in which order, with which texts,
// state pictures and background colours. Built from the block model and the status tables;
// the main window's tree widget only shows it (app/forms/configtreeview.h).
#include "app/core/mainmodel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarmin {

enum TreeKind : int32_t {
    TreeConfigured = 0,  // configured block of known type
    TreeUnknownType = 1, // block of unknown type
    TreeBusOnly = 2,     // block found only on the bus
    TreeConflict = 3,    // block whose bus type differs from the configured one
    TreeInput = 4,
    TreeOutput = 5,
    TreeControlUnit = 6,
    TreeGroup = 7,
};

enum TreeState : int { StateNone = 0, StateWarning = 1, StateFault = 2 };

constexpr uint32_t kTreeOlive = 0x008080;
constexpr uint32_t kTreeRed = 0x0000FF;

struct ConfigTreeNode {
    int parent = -1; // index of the parent node, -1 at the top level
    QString text;
    sTreeEntry entry;
    int statePicture = StateNone;
    std::optional<uint32_t> background; // platform colour 0x00BBGGRR; none = the default
};

// Nodes in the order they are added (a parent always before its children).
struct ConfigTree {
    std::vector<ConfigTreeNode> nodes;
};

// Builds the tree of the model; also fills the model's treeData with the entries of the first
// nodes (as many as it holds; the tree itself has no limit).
ConfigTree BuildConfigTree(MainModel &model);

// The background a node is drawn with: olive for a block that does not answer on the bus, red
// for a configured block that answers with another type.
std::optional<uint32_t> treeNodeBackground(const MainModel &model, const sTreeEntry &entry);

// The group headings and the descriptions their entries carry.
QString groupDescription(const QString &heading);

} // namespace tarmin
