// The configuration tree: groups, texts, state pictures and colours from the status tables,
// and the widget that shows it.
#include "app/core/configdecode.h"
#include "app/core/configtree.h"
#include "app/forms/configtreeview.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;

namespace {

// Builds configuration trees from a hand-prepared model, compares their shape, entries, colours
// and state pictures, and finally fills a real QTreeWidget. This fixture starts with the control
// unit alone, at address 127; tests add blocks, then set flags and status tables before
// BuildConfigTree reads them. Address a lives at index a - 1 in both the nodes and the status
// tables. Table 3 tells whether a block answers and table 0 supplies the pictures. The result is a
// flat list in which each node names its parent by index.
struct Model {
    std::unique_ptr<MainModel> m = std::make_unique<MainModel>();
    Model()
    {
        presetStatusTables(m->statusTables);
        // Set after the preset, so the preset cannot replace it.
        m->statusTables[3][126] = 2;
        sNode &cu = m->nodes[126];
        cu.typeCode = 12;
        cu.canAddress = 127;
        cu.occupied = 1;
        cu.name = controlUnitName();
    }
    // Addresses start at 1, since address - 1 is the index. The status tables are left alone, so
    // the caller decides whether the block answers. The returned reference lets a test turn the
    // plain block into a conflicting, unknown or extra one.
    sNode &block(int address, const QString &name, int inputs = 0, int outputs = 0)
    {
        sNode &b = m->nodes[size_t(address - 1)];
        b.canAddress = uint8_t(address);
        b.typeCode = 1;
        b.occupied = 1;
        b.name = name;
        b.inputCount = uint8_t(inputs);
        b.outputCount = uint8_t(outputs);
        // Names count from 0 but tree labels from 1, so in0 appears as [ВХОД01].
        for (int j = 0; j < inputs; ++j)
            b.inputs[size_t(j)].name = QStringLiteral("in%1").arg(j);
        for (int k = 0; k < outputs; ++k)
            b.outputs[size_t(k)].name = QStringLiteral("out%1").arg(k);
        return b;
    }
};

// "parent text > text" per node, for comparing shapes.
QStringList shape(const ConfigTree &t)
{
    QStringList out;
    // A root has a negative parent and gets no prefix. Only the direct parent's text is added, not
    // the whole path.
    for (const ConfigTreeNode &n : t.nodes)
        out << (n.parent >= 0 ? t.nodes[size_t(n.parent)].text + QStringLiteral(" > ") : QString()) + n.text;
    return out;
}

// The kind is needed because one text can occur twice, as block 31 does under two groups. The
// result refers into the tree, which must stay alive while it is used.
const ConfigTreeNode &byText(const ConfigTree &t, const QString &text, int kind)
{
    for (const ConfigTreeNode &n : t.nodes)
        if (n.text == text && n.entry.kind == kind)
            return n;
    // Static because a reference to it is returned. ADD_FAILURE does not end the test, so the
    // caller still needs a valid node to compare.
    static ConfigTreeNode none;
    ADD_FAILURE() << "no node " << text.toStdString();
    return none;
}

} // namespace

TEST(ConfigTree, OnlyTheControlUnit)
{
    Model x;
    const ConfigTree t = BuildConfigTree(*x.m);
    EXPECT_EQ(shape(t), (QStringList{QStringLiteral("Конфигурация"),
                                     QStringLiteral("Конфигурация > [127] Блок управления ТЛМ")}));
    EXPECT_EQ(t.nodes[0].entry.kind, TreeGroup);
    EXPECT_EQ(t.nodes[0].entry.description, QStringLiteral("Блоки, описанные в файле конфигурации"));
    EXPECT_EQ(t.nodes[1].entry.kind, TreeControlUnit);
    // The entry holds the array index 126, while the label shows the address 127.
    EXPECT_EQ(t.nodes[1].entry.node, 126);
    EXPECT_FALSE(t.nodes[1].background);
}

TEST(ConfigTree, GroupsForUnknownExtraAndConflictingBlocks)
{
    Model x;
    x.m->noDeviceData = 0;
    x.m->statusTables[0].fill(0x0D);
    x.block(7, QStringLiteral("Семь"), 1, 2);
    sNode &conflict = x.block(12, QStringLiteral("Конфликт"));
    // A conflicting block appears twice: in the configuration under its own name, and in the
    // conflict group under typeName.
    conflict.typeConflict = 1;
    conflict.busType = 5;
    conflict.typeName = QStringLiteral("Тип на шине");
    sNode &unknown = x.block(20, QStringLiteral("Неизв"));
    // Still a configured block, but it moves to the unknown devices group inside the
    // configuration.
    unknown.unknownType = 1;
    sNode &extra = x.block(30, QStringLiteral("Лишний"));
    extra.typeCode = 0;
    // Missing from the configuration, so it is listed only in the bus group.
    extra.notInConfig = 1;
    sNode &extraUnknown = x.block(31, QStringLiteral("Тип блока 0xAB"));
    // With both flags set, the block is listed under unknown devices and again in the bus group.
    extraUnknown.notInConfig = 1;
    extraUnknown.unknownType = 1;
    x.m->busMismatchFound = 1;
    // Block 20 is left out on purpose and becomes the one that does not answer.
    for (int a : {7, 12, 30, 31})
        x.m->statusTables[3][size_t(a - 1)] = 2;

    const ConfigTree t = BuildConfigTree(*x.m);
    // The order matters as well: children directly follow their parent, unknown devices come after
    // the other configured blocks, and the conflict group precedes the extra blocks.
    EXPECT_EQ(shape(t), (QStringList{
                            QStringLiteral("Конфигурация"),
                            QStringLiteral("Конфигурация > [127] Блок управления ТЛМ"),
                            QStringLiteral("Конфигурация > [007] Семь"),
                            QStringLiteral("[007] Семь > [ВХОД01] in0"),
                            QStringLiteral("[007] Семь > [ВЫХОД01] out0"),
                            QStringLiteral("[007] Семь > [ВЫХОД02] out1"),
                            QStringLiteral("Конфигурация > [012] Конфликт"),
                            QStringLiteral("Конфигурация > Неизвестные устройства"),
                            QStringLiteral("Неизвестные устройства > [020] Неизв"),
                            QStringLiteral("Неизвестные устройства > [031] Тип блока 0xAB"),
                            QStringLiteral("Не содержащиеся в конфигурации блоки"),
                            QStringLiteral("Не содержащиеся в конфигурации блоки > Конфликтные блоки"),
                            QStringLiteral("Конфликтные блоки > [012] Тип на шине"),
                            QStringLiteral("Не содержащиеся в конфигурации блоки > [030] Лишний"),
                            QStringLiteral("Не содержащиеся в конфигурации блоки > [031] Тип блока 0xAB"),
                        }));
    // Colours: the conflicting block that answers is red under the configuration only; a
    // block that does not answer (20: table 3 is 0) is olive.
    EXPECT_EQ(byText(t, QStringLiteral("[012] Конфликт"), TreeConfigured).background, kTreeRed);
    EXPECT_FALSE(byText(t, QStringLiteral("[012] Тип на шине"), TreeConflict).background);
    EXPECT_EQ(byText(t, QStringLiteral("[020] Неизв"), TreeUnknownType).background, kTreeOlive);
    EXPECT_FALSE(byText(t, QStringLiteral("[007] Семь"), TreeConfigured).background);
    EXPECT_FALSE(byText(t, QStringLiteral("[030] Лишний"), TreeBusOnly).background);
    EXPECT_FALSE(byText(t, QStringLiteral("[ВХОД01] in0"), TreeInput).background);
    // Slots count from 0, so the output labelled 02 is slot 1.
    EXPECT_EQ(byText(t, QStringLiteral("[ВЫХОД02] out1"), TreeOutput).entry.slot, 1);
    EXPECT_EQ(byText(t, QStringLiteral("Конфликтные блоки"), TreeGroup).entry.description,
              QStringLiteral("Блоки, описаные в файле конфигурации, но отличающиеся по типу"));

    // Without the mismatch flag the bus groups are not shown.
    x.m->busMismatchFound = 0;
    // The five that vanish are the bus group, the conflict group, block 12 inside it, and blocks
    // 30 and 31. Block 31 keeps its place under unknown devices.
    EXPECT_EQ(BuildConfigTree(*x.m).nodes.size(), t.nodes.size() - 5);
}

TEST(ConfigTree, StatePicturesFollowTableZero)
{
    Model x;
    x.m->noDeviceData = 0;
    x.block(3, QStringLiteral("B"), 3);
    x.m->statusTables[3][2] = 1;
    // Bit 0 says the block is present, and bits 2 and 3 say its first two inputs are good. 0x05 is
    // binary 0101: present, input 1 good, input 2 faulty, so the block shows a warning.
    x.m->statusTables[0][2] = 0x05;
    struct Case {
        uint8_t next;
        int input2;
    };
    // The third input is read from bit 2 of the next address's entry: 0x04 makes it good, 0x00
    // faulty. Input 2 is faulty either way, so the block's picture stays a warning.
    for (const Case c : {Case{0x04, StateNone}, Case{0x00, StateFault}}) {
        x.m->statusTables[0][3] = c.next;
        const ConfigTree t = BuildConfigTree(*x.m);
        EXPECT_EQ(byText(t, QStringLiteral("[003] B"), TreeConfigured).statePicture, StateWarning);
        EXPECT_EQ(byText(t, QStringLiteral("[ВХОД01] in0"), TreeInput).statePicture, StateNone);
        EXPECT_EQ(byText(t, QStringLiteral("[ВХОД02] in1"), TreeInput).statePicture, StateFault);
        EXPECT_EQ(byText(t, QStringLiteral("[ВХОД03] in2"), TreeInput).statePicture, c.input2);
    }
    x.m->statusTables[0][2] = 0x0C; // the block itself is not present
    // An absent block shows a fault, which outranks the warning its inputs alone would give. The
    // temporary tree lives until the end of this statement, long enough for the returned
    // reference.
    EXPECT_EQ(byText(BuildConfigTree(*x.m), QStringLiteral("[003] B"), TreeConfigured).statePicture, StateFault);
    // 0x0D is binary 1101: present with both inputs good. The 0x0C that follows has bit 0 clear,
    // but there only the input bits count for this block.
    x.m->statusTables[0][2] = 0x0D;
    x.m->statusTables[0][3] = 0x0C;
    EXPECT_EQ(byText(BuildConfigTree(*x.m), QStringLiteral("[003] B"), TreeConfigured).statePicture, StateNone);

    // A block at the end of the network: inputs past the table carry no state.
    x.block(125, QStringLiteral("E"), 8);
    // At two inputs per entry, eight inputs need indexes 124 to 127, but the table ends at 126.
    // Inputs 7 and 8 therefore have nothing to read.
    x.m->statusTables[0][124] = 0x0D;
    x.m->statusTables[0][125] = 0x0C;
    x.m->statusTables[0][126] = 0x0C;
    const ConfigTree t = BuildConfigTree(*x.m);
    EXPECT_EQ(byText(t, QStringLiteral("[125] E"), TreeConfigured).statePicture, StateNone);
    EXPECT_EQ(byText(t, QStringLiteral("[ВХОД08] in7"), TreeInput).statePicture, StateNone);

    // After a decode from memory: no pictures, and every block olive.
    x.m->noDeviceData = 1;
    // Zeros would otherwise read as absent blocks with faulty inputs; noDeviceData is what keeps
    // the pictures off.
    x.m->statusTables[0].fill(0);
    x.m->statusTables[3].fill(0);
    for (const ConfigTreeNode &n : BuildConfigTree(*x.m).nodes) {
        EXPECT_EQ(n.statePicture, StateNone) << n.text.toStdString();
        if (n.entry.kind == TreeConfigured) {
            EXPECT_EQ(n.background, kTreeOlive);
        }
    }
}

TEST(ConfigTree, TheWidgetShowsTheTree)
{
    Model x;
    x.m->noDeviceData = 0;
    x.block(3, QStringLiteral("B"), 2, 1);
    // 0x01 means present with both inputs faulty: a warning on the block and a fault on each
    // input.
    x.m->statusTables[0][2] = 0x01;
    x.m->statusTables[3][2] = 0;
    // Far more nodes than the model's fixed entry table holds.
    for (int a = 10; a <= 125; ++a)
        x.block(a, QStringLiteral("N%1").arg(a), 8, 20);
    // Each of the 116 added blocks gives 1 + 8 + 20 = 29 nodes, 3364 together; the root, the
    // control unit and block 3 with its three signals bring the total to 3370.
    const ConfigTree t = BuildConfigTree(*x.m);
    ASSERT_GT(t.nodes.size(), size_t(MainModel::kTreeEntryCount));
    // Building also fills the model's own entry table in tree order. Entry 2 is block 3, after the
    // root and the control unit.
    EXPECT_EQ(x.m->treeData[2].node, 2);

    QTreeWidget w;
    // A leftover item, to show that filling clears the widget first.
    w.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("old")}));
    fillConfigTree(&w, t);
    ASSERT_EQ(w.topLevelItemCount(), 1);
    QTreeWidgetItem *config = w.topLevelItem(0);
    EXPECT_TRUE(config->isExpanded());
    // The control unit, block 3 and the blocks at addresses 10 to 125.
    ASSERT_EQ(config->childCount(), 1 + 1 + 116);
    QTreeWidgetItem *b = config->child(1);
    EXPECT_EQ(b->text(0), QStringLiteral("[003] B"));
    // Icons are compared by cacheKey, which copies of one QIcon share, so treeStatePicture has to
    // hand out the same icon on each call.
    EXPECT_EQ(b->icon(0).cacheKey(), treeStatePicture(StateWarning).cacheKey());
    EXPECT_EQ(b->background(0).color(), QColor(0x80, 0x80, 0x00));
    ASSERT_EQ(b->childCount(), 3);
    EXPECT_EQ(b->child(0)->icon(0).cacheKey(), treeStatePicture(StateFault).cacheKey());
    EXPECT_EQ(config->icon(0).cacheKey(), treeStatePicture(StateNone).cacheKey());
    // Without distinct keys the icon comparisons above would prove nothing.
    EXPECT_NE(treeStatePicture(StateNone).cacheKey(), treeStatePicture(StateWarning).cacheKey());
    // Child 2 comes after the two inputs, so it is the first output, slot 0.
    const std::optional<sTreeEntry> e = treeEntryOf(b->child(2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, TreeOutput);
    EXPECT_EQ(e->node, 2);
    EXPECT_EQ(e->slot, 0);
    EXPECT_EQ(treeEntryOf(config)->description, QStringLiteral("Блоки, описанные в файле конфигурации"));
    EXPECT_FALSE(treeEntryOf(nullptr));
    // The last block still has its 8 + 20 signals, so the widget is not cut off at the size of the
    // model's table.
    EXPECT_EQ(config->child(config->childCount() - 1)->childCount(), 28);
}
