/*
 * Lays out the block model as a flat list of tree nodes linked by parent index. BuildConfigTree
 * makes passes over the records for configured blocks, blocks of unknown type and blocks that
 * differ on the bus, and appends through Builder, which also works out each node's description and
 * background. State pictures come from status table 0, background colours from table 3 and the
 * conflict flag. The finished entries are then copied into the model's treeData in the same order.
 */
#include "app/core/configtree.h"

namespace tarmin {
namespace {

// groupDescription compares against these constants, so a group has to be added with one of them
// to get its description.
const QString kConfiguration = QStringLiteral("Конфигурация");
const QString kUnknown = QStringLiteral("Неизвестные устройства");
const QString kNotInConfig = QStringLiteral("Не содержащиеся в конфигурации блоки");
const QString kConflicts = QStringLiteral("Конфликтные блоки");

// Pads with zeros: 7 becomes 007.
QString address3(int a) { return QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0')); }
QString slot2(int s) { return QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0')); }

// Collects nodes in order. The index returned by add is the handle for children, so a parent must
// be added first.
class Builder {
public:
    explicit Builder(MainModel &model) : model_(model) {}

    int add(int parent, const QString &text, int32_t kind, int node = -1, int slot = -1, int state = StateNone)
    {
        ConfigTreeNode n;
        n.parent = parent;
        n.text = text;
        n.entry.kind = kind;
        n.entry.node = node;
        n.entry.slot = slot;
        if (kind == TreeGroup)
            n.entry.description = groupDescription(text);
        n.statePicture = state;
        // Reads the entry's kind and node, so it has to follow their assignment.
        n.background = treeNodeBackground(model_, n.entry);
        tree.nodes.push_back(n);
        return int(tree.nodes.size()) - 1;
    }
    // The label shows the record's CAN address, while the entry stores the record index.
    int block(int parent, int index, int32_t kind, const QString &name, int state = StateNone)
    {
        return add(parent, QStringLiteral("[") + address3(model_.nodes[size_t(index)].canAddress) + QStringLiteral("] ") + name,
                   kind, index, -1, state);
    }

    ConfigTree tree;

private:
    MainModel &model_;
};

// Bit `bit` of status table 0 at `index`; an index past the table carries no state.
std::optional<bool> stateBit(const MainModel &model, int index, int bit)
{
    if (index < 0 || index >= MainModel::kStatusTableSize)
        return std::nullopt;
    // The shift binds tighter than the mask: for the byte 0x05, bit 2 reads as set and bit 3 as
    // clear.
    return (model.statusTables[0][size_t(index)] >> bit & 1) != 0;
}

// Two inputs share a table row. Input 5 (counted from 0) of the block at index 10 is row 12, bit
// 3. A clear bit is a fault; a row past the table gives no state.
int inputState(const MainModel &model, int index, int j)
{
    const std::optional<bool> set = stateBit(model, index + j / 2, 2 + j % 2);
    return set && !*set ? StateFault : StateNone;
}

// A clear block bit wins over the inputs and gives a fault. Otherwise one clear input bit in the
// block's rows is enough for a warning.
int blockState(const MainModel &model, int index, int inputCount)
{
    const std::optional<bool> present = stateBit(model, index, 0);
    if (present && !*present)
        return StateFault;
    for (int j = 0; j < inputCount; ++j) {
        const std::optional<bool> a = stateBit(model, index + j / 2, 2);
        const std::optional<bool> b = stateBit(model, index + j / 2, 3);
        if (a && b && !(*a && *b))
            return StateWarning;
    }
    return StateNone;
}

} // namespace

QString groupDescription(const QString &heading)
{
    if (heading == kConfiguration)
        return QStringLiteral("Блоки, описанные в файле конфигурации");
    if (heading == kUnknown)
        return QStringLiteral("Блоки с неизвестным типом (не описанные в файле описания аппаратуры)");
    if (heading == kNotInConfig)
        return QStringLiteral("Блоки не описанные в файле конфигурации, но подключенные в данный момент");
    if (heading == kConflicts)
        return QStringLiteral("Блоки, описаные в файле конфигурации, но отличающиеся по типу");
    return QString();
}

std::optional<uint32_t> treeNodeBackground(const MainModel &model, const sTreeEntry &entry)
{
    // Relies on the order of TreeKind: the kinds after TreeConflict are inputs, outputs, the
    // control unit and groups, which get no colour.
    if (entry.kind > TreeConflict || entry.node < 0 || entry.node >= kNodeCount)
        return std::nullopt;
    const sNode &b = model.nodes[size_t(entry.node)];
    const int a = b.canAddress;
    if (a < 1 || a > MainModel::kStatusTableSize)
        return std::nullopt;
    const uint8_t t = model.statusTables[3][size_t(a - 1)];
    // Tested before the conflict, so a block that does not answer is olive even when its type is
    // in conflict.
    if (t == 0 || t == 3)
        return kTreeOlive;
    if (entry.kind == TreeConfigured && b.typeConflict == 1)
        return kTreeRed;
    return std::nullopt;
}

ConfigTree BuildConfigTree(MainModel &model)
{
    Builder t(model);
    // Without device data table 0 may hold its preset zeros, which would read as a fault on every
    // block.
    const bool states = model.noDeviceData == 0;
    const int config = t.add(-1, kConfiguration, TreeGroup);
    t.add(config, QStringLiteral("[127] ") + controlUnitName(), TreeControlUnit, kControlUnitIndex);

    for (int i = 0; i < 125; ++i) {
        const sNode &b = model.nodes[size_t(i)];
        if (!b.occupied || b.notInConfig || b.unknownType)
            continue;
        const int node = t.block(config, i, TreeConfigured, b.name, states ? blockState(model, i, b.inputCount) : StateNone);
        for (int j = 0; j < std::min<int>(b.inputCount, kInputSlots); ++j)
            t.add(node, QStringLiteral("[ВХОД") + slot2(j + 1) + QStringLiteral("] ") + b.inputs[size_t(j)].name, TreeInput,
                  i, j, states ? inputState(model, i, j) : StateNone);
        for (int k = 0; k < std::min<int>(b.outputCount, kOutputSlots); ++k)
            t.add(node, QStringLiteral("[ВЫХОД") + slot2(k + 1) + QStringLiteral("] ") + b.outputs[size_t(k)].name,
                  TreeOutput, i, k);
    }

    // The group is created with its first block, so no empty heading appears.
    int unknown = -1;
    for (int i = 0; i < 125; ++i) {
        const sNode &b = model.nodes[size_t(i)];
        if (!b.occupied || !b.unknownType)
            continue;
        if (unknown < 0)
            unknown = t.add(config, kUnknown, TreeGroup);
        t.block(unknown, i, TreeUnknownType, b.name);
    }

    if (model.busMismatchFound == 1) {
        const int bus = t.add(-1, kNotInConfig, TreeGroup);
        int conflicts = -1;
        for (int i = 0; i < 125; ++i) {
            const sNode &b = model.nodes[size_t(i)];
            if (!b.occupied)
                continue;
            // A conflicting block of known type is listed here in addition to its place among the
            // configured blocks. The conflict is tested first, so one record gives one node in
            // this part.
            if (b.typeConflict == 1) {
                if (conflicts < 0)
                    conflicts = t.add(bus, kConflicts, TreeGroup);
                t.block(conflicts, i, TreeConflict, b.typeName);
            } else if (b.notInConfig == 1) {
                t.block(bus, i, TreeBusOnly, b.name);
            }
        }
    }

    // Cleared first so that a shorter tree leaves no old entries behind. Position n here is node n
    // of the tree.
    model.treeData.fill(sTreeEntry());
    for (size_t n = 0; n < t.tree.nodes.size() && n < model.treeData.size(); ++n)
        model.treeData[n] = t.tree.nodes[n].entry;
    // The tree is a member of a local object, so without the move it would be copied.
    return std::move(t.tree);
}

} // namespace tarmin
