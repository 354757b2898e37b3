// The editor's grids as the import uses them: filling from the records, rebuilding the records
// from the grids, the address sort and the regrouping of the signal grids.
#include "editor/editorgrids.h"
#include "editor/importhelpers.h"
#include "import_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

sNode &block(NodeArray &nodes, int address, int type, const QString &name, int order = 0)
{
    sNode &n = nodes[size_t(address - 1)];
    n.typeCode = uint8_t(type);
    n.canAddress = uint8_t(address);
    n.occupied = 1;
    n.recordKind = 1;
    n.orderNumber = uint8_t(order);
    n.name = name;
    return n;
}

TextGrid signalGrid(const QStringList &descriptions)
{
    TextGrid g(6, 1);
    for (int i = 0; i < descriptions.size(); ++i)
        g.setCells(i + 1, 0,
                   {QString::number(i + 1), QStringLiteral("1"), QStringLiteral("Б"), QString::number(i + 1),
                    descriptions[i], QStringLiteral("ID%1").arg(i + 1)});
    return g;
}

void setAddressRow(TextGrid &g, int row, const QStringList &cells) { g.setCells(row, 0, cells); }

} // namespace

TEST(ImportGrids, FillGridsListsBlocksOrEveryAddress)
{
    auto nodes = std::make_unique<NodeArray>();
    EditorGrids g;
    CanMap map{};
    map.fill(7);

    // No blocks: one empty address row, and one numbered row in each order grid.
    fillGrids(g, *nodes, map, true);
    EXPECT_EQ(g.addresses.rowCount(), 2);
    EXPECT_TRUE(g.addresses.rowIsEmpty(1));
    EXPECT_EQ(g.outputs.rowCount(), 2);
    EXPECT_EQ(g.outputs.cells(1, 0, 5), (QStringList{"1", "", "", "", "", ""}));
    EXPECT_EQ(g.vodInputs.cell(0, 5), QStringLiteral("Идентификато ВОД"));
    EXPECT_EQ(map, CanMap{});

    block(*nodes, 1, 18, QStringLiteral("A"), 2);
    block(*nodes, 3, 18, QStringLiteral("B"), 1);
    block(*nodes, 25, 23, QStringLiteral("C"), 3);
    block(*nodes, 40, 55, QStringLiteral("D"), 4);
    block(*nodes, 41, 3, QStringLiteral("E"), 5);
    block(*nodes, 50, 14, QStringLiteral("no kind"), 6);
    fillGrids(g, *nodes, map, false);
    EXPECT_EQ(g.addresses.rowCount(), 126);
    EXPECT_EQ(g.addresses.cells(1, 0, 4), (QStringList{"1", "18", "A", "Фиксированный", "2"}));
    EXPECT_EQ(g.addresses.cells(2, 0, 4), (QStringList{"2", "*18", "*A", "Фиксированный", "2"}));
    EXPECT_EQ(g.addresses.cells(3, 0, 2), (QStringList{"3", "18", "B"}));
    EXPECT_EQ(g.addresses.cells(5, 0, 4), (QStringList{"5", "", "", "", ""}));
    for (int r = 26; r <= 34; ++r)
        EXPECT_EQ(g.addresses.cells(r, 1, 4), (QStringList{"*23", "*C", "Фиксированный", "3"})) << r;
    EXPECT_EQ(g.addresses.cell(35, 1), QString());
    EXPECT_EQ(g.addresses.cells(40, 1, 3), (QStringList{"55", "D", "Изменяемый"}));
    EXPECT_EQ(g.addresses.cell(41, 2), QStringLiteral("E"));
    EXPECT_EQ(g.addresses.cell(50, 1), QString());
    EXPECT_EQ(map[kCanMapFixedCount], 3);
    EXPECT_EQ(map[kCanMapChangeableCount], 2);
    // Modules by order number.
    EXPECT_EQ(column(g.modules, 2), (QStringList{"B", "A", "C", "D", "E"}));
    EXPECT_EQ(column(g.modules, 0), (QStringList{"1", "2", "3", "4", "5"}));

    fillGrids(g, *nodes, map, true);
    EXPECT_EQ(column(g.addresses, 0), (QStringList{"1", "3", "25", "40", "41"}));
    EXPECT_EQ(g.addresses.cells(3, 0, 4), (QStringList{"25", "23", "C", "Фиксированный", "3"}));
}

TEST(ImportGrids, FillGridsSortsSignalsByOrderNumber)
{
    auto nodes = std::make_unique<NodeArray>();
    sNode &b = block(*nodes, 7, 5, QStringLiteral("Реле|1"));
    const int orders[] = {3, 1, 2};
    for (int s = 0; s < 3; ++s) {
        b.outputs[size_t(s)].recordKind = 4;
        b.outputs[size_t(s)].orderNumber = uint8_t(orders[s]);
        b.outputs[size_t(s)].name = QStringLiteral("Q%1").arg(s + 1);
        b.outputs[size_t(s)].identifier = QStringLiteral("OUT_T%1").arg(s + 1);
    }
    b.inputs[1].recordKind = 2;
    b.inputs[1].name = QStringLiteral("ВОД");
    EditorGrids g;
    CanMap map{};
    fillGrids(g, *nodes, map, true);
    EXPECT_EQ(column(g.outputs, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(g.outputs, 4), (QStringList{"Q2", "Q3", "Q1"}));
    // A "|" in a name stays inside its cell.
    EXPECT_EQ(g.outputs.cells(1, 1, 5), (QStringList{"7", "Реле|1", "2", "Q2", "OUT_T2"}));
    EXPECT_EQ(g.vodInputs.cells(1, 1, 4), (QStringList{"7", "Реле|1", "2", "ВОД"}));

    // And the grids turn back into the same records.
    auto again = std::make_unique<NodeArray>();
    int reserved = 0;
    QString error;
    ASSERT_TRUE(refillFromGrids(g, *again, reserved, &error)) << error.toStdString();
    EXPECT_EQ(reserved, 8);
    const sNode &r = (*again)[6];
    EXPECT_EQ(r.name, QStringLiteral("Реле|1"));
    EXPECT_EQ(r.outputs[0].orderNumber, 3);
    EXPECT_EQ(r.outputs[1].identifier, QStringLiteral("OUT_T2"));
    EXPECT_EQ(r.outputs[2].node, 6);
    EXPECT_EQ(r.inputs[1].recordKind, 2);
    EXPECT_EQ(r.inputs[1].index, 1);
}

TEST(ImportGrids, RefillFromGrids)
{
    EditorGrids g;
    // Address rows: a block over two addresses, a block whose name no module row holds.
    setAddressRow(g.addresses, 5, {"5", "18", "A", "", "9"});
    setAddressRow(g.addresses, 6, {"6", "*18", "*A", "", ""});
    setAddressRow(g.addresses, 8, {"8", "5", "B", "", "4"});
    g.modules.setRowCount(1);
    g.modules.setCells(1, 0, {"1", "18", "A"});
    g.modules.setCells(2, 0, {"2", "", ""});
    g.modules.setCells(3, 0, {"3", "18", "A"});
    g.modules.setRowCount(5);
    g.outputs.setCells(1, 0, {"1", "8", "B", "23", "Q", "OUT_T9"});
    g.outputs.setCells(2, 0, {"2", "8", "нет такого", "x", "Q", "OUT_T9"});
    g.outputs.setRowCount(4);

    auto nodes = std::make_unique<NodeArray>();
    (*nodes)[5].typeCode = 3; // the further address's record is free afterwards
    (*nodes)[5].name = QStringLiteral("old");
    (*nodes)[126].name = QStringLiteral("control unit stays");
    int reserved = 0;
    QString error;
    ASSERT_TRUE(refillFromGrids(g, *nodes, reserved, &error)) << error.toStdString();
    EXPECT_EQ(reserved, 12 + 8);
    EXPECT_EQ((*nodes)[4].typeCode, 18);
    EXPECT_EQ((*nodes)[4].orderNumber, 3); // the later of two module rows
    EXPECT_EQ((*nodes)[5].typeCode, 0);
    EXPECT_EQ((*nodes)[5].name, QString());
    EXPECT_EQ((*nodes)[7].orderNumber, 4); // no module row: column 4
    EXPECT_EQ((*nodes)[7].outputs[2].recordKind, 4); // number 23 is slot 2
    EXPECT_EQ((*nodes)[7].outputs[2].index, 2);
    EXPECT_EQ((*nodes)[7].outputs[2].orderNumber, 1);
    EXPECT_EQ((*nodes)[126].name, QStringLiteral("control unit stays"));

    // Refusals leave the records as they were.
    const struct {
        int row;
        int column;
        const char *text;
        const char *error;
    } bad[] = {{5, 1, "1a", "'1a' is not a valid integer value"},
               {5, 0, "127", "Недопустимый CAN адрес 127 в строке 5 карты CAN адресов"},
               {5, 1, "256", "Недопустимый тип блока 256 в строке 5 карты CAN адресов"},
               {8, 4, "", "'' is not a valid integer value"}};
    for (const auto &b : bad) {
        EditorGrids h = g;
        h.addresses.setCell(b.row, b.column, QString::fromUtf8(b.text));
        auto copy = std::make_unique<NodeArray>(*nodes);
        EXPECT_FALSE(refillFromGrids(h, *copy, reserved, &error));
        EXPECT_EQ(error, QString::fromUtf8(b.error));
        EXPECT_EQ((*copy)[4].typeCode, 18);
    }
    EditorGrids h = g;
    h.outputs.setCell(1, 3, QStringLiteral("41"));
    EXPECT_FALSE(refillFromGrids(h, *nodes, reserved, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("номер сигнала 41"))) << error.toStdString();

    // More than 255 rows in one order grid: no order number would hold the later ones.
    h = g;
    for (int r = 1; r <= 256; ++r)
        h.dinInputs.setCells(r, 0, {QString::number(r), "8", "B", "1", "d", "DIN"});
    EXPECT_FALSE(refillFromGrids(h, *nodes, reserved, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("больше 255"))) << error.toStdString();
}

TEST(ImportGrids, CompareAddressRows)
{
    TextGrid g(5, 6);
    setAddressRow(g, 1, {"1", "5", "A", "", "1"});
    setAddressRow(g, 2, {"2", "2", "B", "", "9"});
    setAddressRow(g, 3, {"3", "3", "C", "", "4"});
    setAddressRow(g, 4, {"4", "*3", "*C", "", ""});
    EXPECT_EQ(CompareAddressRows(g, 1, 2), 1);  // class 2 after class 1
    EXPECT_EQ(CompareAddressRows(g, 2, 1), -1);
    EXPECT_EQ(CompareAddressRows(g, 2, 3), 1);  // same class: group number
    EXPECT_EQ(CompareAddressRows(g, 5, 5), 0);  // empty rows
    EXPECT_EQ(CompareAddressRows(g, 4, 5), 0);  // "*" text counts as 0
    EXPECT_EQ(CompareAddressRows(g, 1, 6), 0);  // outside the grid
}

TEST(ImportGrids, SortAddressGridMovesWholeBlocksStably)
{
    // Per address, base 40 after fixed blocks: a fixed block at 37 keeps its row.
    TextGrid g(5, 128);
    for (int r = 1; r <= 127; ++r)
        g.setCell(r, 0, QString::number(r));
    setAddressRow(g, 37, {"37", "22", "F", "", "1"});
    g.setTag(37, 100);
    const struct {
        const char *type;
        const char *name;
        const char *number;
        int span;
    } blocks[] = {{"76", "T76", "1", 3}, {"3", "B4", "4", 1}, {"3", "B2a", "2", 1}, {"3", "B2b", "2", 1}, {"10", "C", "0", 1}};
    int row = 41, tag = 0;
    for (const auto &b : blocks) {
        setAddressRow(g, row, {QString::number(row), b.type, b.name, "", b.number});
        g.setTag(row, tag++);
        for (int f = 1; f < b.span; ++f)
            setAddressRow(g, row + f, {QString::number(row + f), QStringLiteral("*") + b.type, QStringLiteral("*") + b.name, "", ""});
        row += b.span;
    }
    SortAddressGrid(g, AddressGridLayout::PerAddress, 40);
    EXPECT_EQ(g.cells(37, 1, 2), (QStringList{"22", "F"}));
    EXPECT_EQ(g.tag(37), 100);
    QStringList names;
    for (int r = 41; r <= 47; ++r)
        names << g.cell(r, 2);
    EXPECT_EQ(names, (QStringList{"B2a", "B2b", "B4", "T76", "*T76", "*T76", "C"}));
    EXPECT_EQ(g.tag(41), 2);
    EXPECT_EQ(g.tag(44), 0);
    EXPECT_EQ(g.tag(45), TextGrid::kNoTag);
    EXPECT_EQ(g.cell(41, 0), QStringLiteral("41"));

    // Per block (after the grids were filled): column 0 takes the new address.
    TextGrid p(5, 1);
    setAddressRow(p, 1, {"1", "18", "F", "Фиксированный", "1"});
    setAddressRow(p, 2, {"41", "76", "T", "Изменяемый", "2"});
    setAddressRow(p, 3, {"44", "2", "V", "Изменяемый", "3"});
    SortAddressGrid(p, AddressGridLayout::PerBlock, 40);
    EXPECT_EQ(column(p, 0), (QStringList{"1", "41", "42"}));
    EXPECT_EQ(column(p, 2), (QStringList{"F", "V", "T"}));

    // With one-address blocks and nothing fixed this is the plain exchange of rows 1..n.
    TextGrid q(5, 1);
    setAddressRow(q, 1, {"1", "3", "four", "Изменяемый", "4"});
    setAddressRow(q, 2, {"2", "3", "two", "Изменяемый", "2"});
    SortAddressGrid(q, AddressGridLayout::PerBlock, 0);
    EXPECT_EQ(q.cells(1, 0, 2), (QStringList{"1", "3", "two"}));
    EXPECT_EQ(q.cells(2, 0, 2), (QStringList{"2", "3", "four"}));
}

TEST(ImportGrids, RegroupingOfTheSignalGrids)
{
    const struct {
        void (*sort)(TextGrid &);
        QStringList before;
        QStringList after;
    } cases[] = {
        {SortOutGrid,
         {"Отключение - 3. Q1", "Запрет АВР - 1. Q2", "Сигнал", "Отключение - 1. Q3"},
         {"Отключение - 1. Q3", "Отключение - 3. Q1", "Запрет АВР - 1. Q2", "Сигнал"}},
        // A number of 0 joins the rest, after every numbered group.
        {SortDinGrid,
         {"МТЗ - 0.Резерв", "ЗМН - 2.Секция", "МТЗ - 5.Секция", "Прочее"},
         {"МТЗ - 5.Секция", "ЗМН - 2.Секция", "МТЗ - 0.Резерв", "Прочее"}},
        // Without the cell marker a row keeps its place among the unnumbered ones; equal
        // numbers keep their order.
        {SortFosGrid,
         {"Ввод А", "ВОД - 2.Яч. №1", "Ввод Б", "ВОД - 1.Яч. №1", "ВОД - 2.Яч. №2"},
         {"ВОД - 1.Яч. №1", "ВОД - 2.Яч. №1", "ВОД - 2.Яч. №2", "Ввод А", "Ввод Б"}},
        // The group text without any ".": number 0. The rest keeps the groups' order.
        {SortOutGrid,
         {"Запрет АПВ - 7", "Отключение - 2", "Прочее", "Отключение - 4.Q"},
         {"Отключение - 4.Q", "Отключение - 2", "Прочее", "Запрет АПВ - 7"}},
        // A description naming two groups stands once, in the first group it names.
        {SortDinGrid, {"ЗМН - 3.и МТЗ - 1.", "МТЗ - 2."}, {"МТЗ - 2.", "ЗМН - 3.и МТЗ - 1."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before.join(" / ").toStdString());
        TextGrid g = signalGrid(c.before);
        const QString id = g.cell(2, 5);
        c.sort(g);
        EXPECT_EQ(column(g, 4), c.after);
        QStringList numbers;
        for (int i = 1; i <= c.after.size(); ++i)
            numbers << QString::number(i);
        EXPECT_EQ(column(g, 0), numbers);
        // Columns 1..5 move together.
        for (int r = 1; r < g.rowCount(); ++r) {
            if (g.cell(r, 4) == c.before[1]) {
                EXPECT_EQ(g.cell(r, 5), id);
            }
        }
    }
    // An empty grid stays as it is.
    TextGrid empty(6, 1);
    SortOutGrid(empty);
    EXPECT_EQ(empty.rowCount(), 1);
}
