/*
 * Turns block records into five text tables and back again. fillGrids scans the records by
 * address, writes the address rows and collects modules and signals into lists, which it sorts by
 * order number into the order grids. refillFromGrids goes the other way: the address rows decide
 * which blocks exist, then the order grids are matched to those blocks by name and a row's
 * position becomes its order number. The address pass has to come first. Both directions share the
 * column layout and one-based signal numbers. A refill works on a copy, so failure leaves the
 * caller's records untouched.
 */
#include "editor/editorgrids.h"

#include "common/strtoint.h"
#include "editor/devicetypes.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarmin {
namespace {

const QStringList &addressHeadings()
{
    static const QStringList h = {QStringLiteral("Адрес"), QStringLiteral("Тип блока"), QStringLiteral("Имя блока"),
                                  QStringLiteral("Тип адреса"), QStringLiteral("Номер в группе")};
    return h;
}

const QStringList &moduleHeadings()
{
    static const QStringList h = {QStringLiteral("Позиция"), QStringLiteral("Тип блока"), QStringLiteral("Имя блока")};
    return h;
}

// The ВОД grid's identifier heading reads "Идентификатор ВОД" after the form's creation and
// "Идентификато ВОД" once the grids have been filled.
QStringList vodHeadings(bool filled)
{
    return {QStringLiteral("Позиция"), QStringLiteral("Адрес"), QStringLiteral("Имя блока"), QStringLiteral("№ сигнала"),
            QStringLiteral("Имя ВОД"), filled ? QStringLiteral("Идентификато ВОД") : QStringLiteral("Идентификатор ВОД")};
}

const QStringList &dinHeadings()
{
    static const QStringList h = {QStringLiteral("Позиция"),   QStringLiteral("Адрес"),   QStringLiteral("Имя блока"),
                                  QStringLiteral("№ сигнала"), QStringLiteral("Имя ДВх"), QStringLiteral("Идентификатор ДВх")};
    return h;
}

const QStringList &outHeadings()
{
    static const QStringList h = {QStringLiteral("Позиция"),   QStringLiteral("Адрес"),    QStringLiteral("Имя блока"),
                                  QStringLiteral("№ сигнала"), QStringLiteral("Имя ДВых"), QStringLiteral("Идентификатор ДВых")};
    return h;
}

void numberFirstColumn(TextGrid &g)
{
    for (int r = 1; r < g.rowCount(); ++r)
        g.setCell(r, 0, QString::number(r));
}

// One future row of an order grid. The sort key is kept as a number because sorting the cell texts
// would put 10 before 2.
struct ListEntry {
    int order = 0;
    QStringList cells;
};

// Fills an order grid from its list: entry i into row i, the grid one row per entry (at least
// one data row). The list is sorted by order number first, keeping the scan order among equals.
void fillOrderGrid(TextGrid &g, std::vector<ListEntry> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const ListEntry &a, const ListEntry &b) { return a.order < b.order; });
    // Room for the heading plus one row per entry: 3 entries give 4 rows. An empty list still gets
    // 2, which leaves the blank row that fillGrids prepared.
    g.setRowCount(std::max(2, int(list.size()) + 1));
    // Column 0 shows the record's own order number, not the row number: orders 3, 1, 1 appear as
    // 1, 1, 3 in rows 1 to 3. refillFromGrids ignores that column and takes the row number.
    for (size_t i = 0; i < list.size(); ++i)
        g.setCells(int(i) + 1, 0, list[i].cells);
}

// Leaves `value` alone when the text is no number. `error` may be null; then only the result tells
// of the failure.
bool toInt(const QString &text, int &value, QString *error)
{
    const std::optional<int32_t> v = strToInt(text);
    if (!v) {
        if (error)
            *error = notAnIntegerMessage(text);
        return false;
    }
    value = *v;
    return true;
}

// Returns false in every case, so a caller can store the message and leave with a single return
// statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString notAnIntegerMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString addressKindText(int kind)
{
    if (kind == 2)
        return QStringLiteral("Фиксированный");
    if (kind == 1)
        return QStringLiteral("Изменяемый");
    return QString();
}

EditorGrids::EditorGrids()
{
    addresses.setCells(0, 0, addressHeadings());
    modules.setCells(0, 0, moduleHeadings());
    vodInputs.setCells(0, 0, vodHeadings(false));
    dinInputs.setCells(0, 0, dinHeadings());
    outputs.setCells(0, 0, outHeadings());
    addresses.setRowCount(kAddressGridRows + 1);
    for (TextGrid *g : {&modules, &vodInputs, &dinInputs, &outputs})
        g->setRowCount(2);
    // Numbering comes after the row counts are set, since numberFirstColumn only touches rows that
    // already exist: 1 to 127 for the addresses, just 1 in each order grid.
    for (TextGrid *g : {&addresses, &modules, &vodInputs, &dinInputs, &outputs})
        numberFirstColumn(*g);
}

TextGrid *EditorGrids::signalGrid(int recordKind)
{
    switch (recordKind) {
    case 2:
        return &vodInputs;
    case 3:
        return &dinInputs;
    case 4:
        return &outputs;
    default:
        return nullptr;
    }
}

void fillGrids(EditorGrids &grids, const NodeArray &nodes, CanMap &canMap, bool hideFree)
{
    // Clears the position entries too; below, only the two counts are written again.
    canMap.fill(0);

    TextGrid &ag = grids.addresses;
    for (int r = 1; r <= kListedAddresses && r < ag.rowCount(); ++r)
        ag.clearRow(r);
    // With free addresses hidden and no block found, this one blank data row is what remains.
    ag.setRowCount(2);
    ag.clearRow(1);

    grids.modules.setCells(0, 0, moduleHeadings());
    grids.vodInputs.setCells(0, 0, vodHeadings(true));
    grids.dinInputs.setCells(0, 0, dinHeadings());
    grids.outputs.setCells(0, 0, outHeadings());
    for (TextGrid *g : {&grids.modules, &grids.vodInputs, &grids.dinInputs, &grids.outputs}) {
        numberFirstColumn(*g);
        g->setRowCount(2);
        // A data row left over from an earlier filling would otherwise read as a real row.
        g->clearRow(1);
        g->setCell(1, 0, QStringLiteral("1"));
    }

    std::vector<ListEntry> moduleList, vodList, dinList, outList;
    // Runs once per listed block in both display modes, so the order grids are collected by the
    // same code whichever way the address grid is shown.
    auto listBlock = [&](const sNode &n) {
        moduleList.push_back({n.orderNumber, {QString::number(n.orderNumber), QString::number(n.typeCode), n.name}});
        const QString address = QString::number(n.canAddress);
        for (int s = 0; s < kInputSlots; ++s) {
            const sSignal &sig = n.inputs[size_t(s)];
            // Both input kinds share the same slots, and the record kind decides which list a
            // signal joins. A slot of any other kind is left out.
            std::vector<ListEntry> *list = sig.recordKind == 2 ? &vodList : sig.recordKind == 3 ? &dinList : nullptr;
            if (list)
                list->push_back({sig.orderNumber,
                                 {QString::number(sig.orderNumber), address, n.name, QString::number(s + 1), sig.name,
                                  sig.identifier}});
        }
        for (int s = 0; s < kOutputSlots; ++s) {
            const sOutSignal &sig = n.outputs[size_t(s)];
            if (sig.recordKind == 4)
                outList.push_back({sig.orderNumber,
                                   {QString::number(sig.orderNumber), address, n.name, QString::number(s + 1), sig.name,
                                    sig.identifier}});
        }
    };
    auto blockRow = [](const sNode &n, int address, int kind) {
        return QStringList{QString::number(address), QString::number(n.typeCode), n.name, addressKindText(kind),
                           QString::number(n.orderNumber)};
    };
    auto countBlock = [&](int kind) {
        // The counts live in the map itself, one byte each. At most 125 blocks can be listed, so
        // they cannot overflow.
        uint8_t &count = canMap[kind == 2 ? kCanMapFixedCount : kCanMapChangeableCount];
        ++count;
    };

    if (hideFree) {
        int listed = 0;
        for (int a = 1; a <= kListedAddresses;) {
            const sNode &n = nodes[size_t(a - 1)];
            const int kind = typeAddressKind(n.typeCode);
            // Any kind other than 1 or 2 makes the record count as a free address.
            if (kind != 1 && kind != 2) {
                ++a;
                continue;
            }
            countBlock(kind);
            // The blank row 1 takes the first block. Each later one goes to rowCount(), one past
            // the last row, and relies on setCells extending the grid.
            const int row = listed == 0 ? 1 : ag.rowCount();
            ag.setCells(row, 0, blockRow(n, a, kind));
            ++listed;
            listBlock(n);
            // Jumps over the addresses the block occupies: a block at 10 that takes 3 continues
            // the scan at 13. The lower bound of 1 keeps the loop moving should a type report 0.
            a += std::max(1, int(typeAddressCount(n.typeCode)));
        }
    } else {
        // In this mode row and address coincide. Numbering all rows first gives the free addresses
        // their number too.
        ag.setRowCount(kListedAddresses + 1);
        for (int a = 1; a <= kListedAddresses; ++a)
            ag.setCell(a, 0, QString::number(a));
        for (int a = 1; a <= kListedAddresses; ++a) {
            const sNode &n = nodes[size_t(a - 1)];
            const int kind = typeAddressKind(n.typeCode);
            if (kind != 1 && kind != 2)
                continue;
            countBlock(kind);
            ag.setCells(a, 0, blockRow(n, a, kind));
            const int count = typeAddressCount(n.typeCode);
            // Marks the further addresses of a block: one at 10 with 3 addresses fills rows 11 and
            // 12. The star makes refillFromGrids skip these rows, so the block is not read again.
            // Rows past 125 are cut off.
            for (int f = a + 1; f < a + count && f <= kListedAddresses; ++f)
                ag.setCells(f, 1,
                            {u'*' + QString::number(n.typeCode), u'*' + n.name, addressKindText(kind),
                             QString::number(n.orderNumber)});
            listBlock(n);
        }
    }

    fillOrderGrid(grids.modules, moduleList);
    fillOrderGrid(grids.vodInputs, vodList);
    fillOrderGrid(grids.dinInputs, dinList);
    fillOrderGrid(grids.outputs, outList);
}

void rebuildModuleGrid(EditorGrids &grids)
{
    const TextGrid &ag = grids.addresses;
    TextGrid &mg = grids.modules;
    // The new order is the address grid's order; whatever order the module rows had before is
    // lost. Starred rows are copied as well and take up row numbers: with rows A, *A, B the block
    // B stands in row 3.
    mg.setRowCount(1);
    for (int r = 1; r < ag.rowCount(); ++r)
        mg.setCells(r, 0, {QString::number(r), ag.cell(r, 1), ag.cell(r, 2)});
    mg.setRowCount(std::max(1, ag.rowCount()));
}

bool refillFromGrids(const EditorGrids &grids, NodeArray &nodes, int &reserved, QString *error)
{
    // Copying first keeps what the grids do not describe, such as records beyond the first 126,
    // and lets each early return leave `nodes` and `reserved` as they were.
    auto work = std::make_unique<NodeArray>(nodes);
    // Resetting these records up front makes a block that has no address row disappear instead of
    // surviving with its old data.
    for (int j = 0; j < kRefillAddresses; ++j) {
        sNode &n = (*work)[size_t(j)];
        n.typeCode = 0;
        n.occupied = 0;
        n.orderNumber = 0;
        n.recordKind = 0;
        n.name.clear();
        for (sSignal &s : n.inputs)
            s = sSignal();
        for (sOutSignal &s : n.outputs)
            s = sOutSignal();
    }

    int space = 0;
    std::vector<bool> accepted(size_t(kRefillAddresses), false);
    const TextGrid &ag = grids.addresses;
    for (int r = 1; r <= kRefillAddresses && r < ag.rowCount(); ++r) {
        const QString type = ag.cell(r, 1);
        // An empty type is a free address and a star marks a further address of a block; neither
        // starts a block of its own.
        if (type.isEmpty() || type.startsWith(u'*'))
            continue;
        int address = 0, code = 0, order = 0;
        if (!toInt(ag.cell(r, 0), address, error) || !toInt(type, code, error) || !toInt(ag.cell(r, 4), order, error))
            return false;
        // The address is read from column 0 and not taken from the row number, because with free
        // addresses hidden row 2 may be address 14. It must be checked before address - 1 serves
        // as an index.
        if (address < 1 || address > kRefillAddresses)
            return fail(error, QStringLiteral("Недопустимый CAN адрес %1 в строке %2 карты CAN адресов").arg(address).arg(r));
        // The type code is stored in one byte; without this check 256 would be stored as 0.
        if (code < 0 || code > 255)
            return fail(error, QStringLiteral("Недопустимый тип блока %1 в строке %2 карты CAN адресов").arg(code).arg(r));
        sNode &n = (*work)[size_t(address - 1)];
        n.typeCode = uint8_t(code);
        n.name = ag.cell(r, 2);
        n.occupied = 1;
        n.canAddress = uint8_t(address);
        // Only a sort key when it is a group number; the module order below replaces it.
        n.orderNumber = uint8_t(order & 0xFF);
        n.recordKind = 1;
        // Added per accepted block row, not per address, so a block with several addresses counts
        // once.
        space += typeDirectorySize(code);
        accepted[size_t(address - 1)] = true;
    }

    // Order rows are matched to blocks by name alone; their address column is not read. Blocks
    // with the same name share one entry, so a single order row sets all of them.
    QHash<QString, QList<int>> byName;
    for (int j = 0; j < kRefillAddresses; ++j)
        if (accepted[size_t(j)])
            byName[(*work)[size_t(j)].name].append(j);

    // Order numbers are stored in one byte, so row 255 is the last that can be used. Blank rows
    // and rows naming no accepted block are passed over before this check and may lie beyond it.
    auto orderOf = [&](int n, const QString &what, int &order) {
        if (n > 255)
            return fail(error, QStringLiteral("Слишком много строк в списке \"%1\": порядковый номер %2 больше 255")
                                   .arg(what)
                                   .arg(n));
        order = n;
        return true;
    };

    const TextGrid &mg = grids.modules;
    for (int n = 1; n < mg.rowCount(); ++n) {
        // Checked from column 1 on, as a blank data row still carries its number in column 0.
        if (mg.rowIsEmpty(n, 1))
            continue;
        const auto it = byName.constFind(mg.cell(n, 2));
        // A row that names no accepted block is ignored without an error but still uses up its
        // number: if row 2 is skipped, row 3 still gives order 3.
        if (it == byName.constEnd())
            continue;
        int order = 0;
        if (!orderOf(n, QStringLiteral("Порядок модулей"), order))
            return false;
        for (int j : *it)
            (*work)[size_t(j)].orderNumber = uint8_t(order);
    }

    struct SignalGrid {
        const TextGrid *grid;
        uint8_t kind;
        const char *what;
    };
    // The sequence matters for the inputs. Both kinds write into the same slots, so when both
    // grids name the same block and signal number, the discrete row, read later, wins.
    const SignalGrid signalGrids[] = {{&grids.vodInputs, 2, "ВОД"},
                                      {&grids.dinInputs, 3, "Дискретные и токовые входы"},
                                      {&grids.outputs, 4, "Порядок выходных сигналов"}};
    for (const SignalGrid &sg : signalGrids) {
        const TextGrid &g = *sg.grid;
        for (int n = 1; n < g.rowCount(); ++n) {
            if (g.rowIsEmpty(n, 1))
                continue;
            const auto it = byName.constFind(g.cell(n, 2));
            if (it == byName.constEnd())
                continue;
            int number = 0, order = 0;
            if (!toInt(g.cell(n, 3), number, error) || !orderOf(n, QString::fromUtf8(sg.what), order))
                return false;
            const bool output = sg.kind == 4;
            // Signal numbers start at 1, slots at 0. For outputs two ranges lead to the same
            // slots: 1 and kOutputSlots + 1 both give slot 0. A number such as 0 gives -1 here and
            // is refused by the next check before the slot is used.
            const int slot = output ? (number > kOutputSlots ? number - kOutputSlots - 1 : number - 1) : number - 1;
            if (number < 1 || number > (output ? 2 * kOutputSlots : kInputSlots))
                return fail(error, QStringLiteral("Недопустимый номер сигнала %1 блока \"%2\" (строка %3 списка \"%4\")")
                                       .arg(number)
                                       .arg(g.cell(n, 2))
                                       .arg(n)
                                       .arg(QString::fromUtf8(sg.what)));
            for (int j : *it) {
                sNode &b = (*work)[size_t(j)];
                if (output) {
                    sOutSignal &s = b.outputs[size_t(slot)];
                    s.recordKind = sg.kind;
                    s.orderNumber = uint8_t(order);
                    s.name = g.cell(n, 4);
                    s.identifier = g.cell(n, 5);
                    s.index = uint8_t(slot);
                    // The record's index, which is its CAN address minus 1.
                    s.node = j;
                } else {
                    sSignal &s = b.inputs[size_t(slot)];
                    s.recordKind = sg.kind;
                    s.orderNumber = uint8_t(order);
                    s.name = g.cell(n, 4);
                    s.identifier = g.cell(n, 5);
                    s.index = uint8_t(slot);
                    s.node = j;
                }
            }
        }
    }

    // Reached only when no row was refused, so the records and the directory space change
    // together.
    nodes = *work;
    reserved = space;
    return true;
}

} // namespace tarmin
