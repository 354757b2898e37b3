#include "editor/nodemove.h"

#include "editor/devicetypes.h"

#include <algorithm>

namespace tarmin {
namespace {

// The entered address: 1 to 3 decimal digits; 0 when it is none.
int enteredAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

QString badAddressText() { return QStringLiteral("Не соответствубщий адрес блока"); }

QString overlapText(const QString &blockName, const QString &enteredText)
{
    return QStringLiteral("Новй адрес перекрывается с ") + blockName + QStringLiteral(" по адресу ") + enteredText;
}

AddressTable buildAddressTable(const NodeArray &nodes)
{
    AddressTable table;
    table.fill(kFreeAddress);
    for (int a = 1; a <= kMovableAddresses;) {
        const sNode &n = nodes[size_t(a - 1)];
        if (!n.occupied) {
            ++a;
            continue;
        }
        const int span = std::max(1, int(typeAddressCount(n.typeCode)));
        for (int f = a; f < a + span && f <= kMovableAddresses; ++f)
            table[size_t(f - 1)] = n.canAddress;
        a += span;
    }
    return table;
}

NodeMoveResult moveNodeAddress(NodeArray &nodes, int selectedAddress, const QString &enteredText)
{
    NodeMoveResult r;
    const int target = enteredAddress(enteredText);
    if (target < 1 || target > kMovableAddresses) {
        r.outcome = NodeMoveResult::BadAddress;
        r.message = badAddressText();
        return r;
    }
    const AddressTable table = buildAddressTable(nodes);
    if (selectedAddress < 1 || selectedAddress > kMovableAddresses)
        return r;
    const int owner = table[size_t(selectedAddress - 1)];
    // An entry names the block by the address it claims; a record that claims none of 1..127
    // (a model read from elsewhere) cannot be moved.
    if (owner == kFreeAddress || owner < 1 || owner > kMovableAddresses || !nodes[size_t(owner - 1)].occupied)
        return r;
    const int from = owner - 1;

    auto blockAt = [&](int address) -> const sNode & {
        const int e = table[size_t(address - 1)];
        return nodes[size_t(std::clamp(e, 1, kNodeCount) - 1)];
    };
    if (table[size_t(target - 1)] != kFreeAddress) {
        r.outcome = NodeMoveResult::Overlap;
        r.message = overlapText(blockAt(target).name, enteredText);
        return r;
    }
    // The further addresses of a multi-address block must be free too (or its own, which it
    // leaves) and stay within the addresses a block may take.
    const int span = std::max(1, int(typeAddressCount(nodes[size_t(from)].typeCode)));
    if (target + span - 1 > kMovableAddresses) {
        r.outcome = NodeMoveResult::BadAddress;
        r.message = badAddressText();
        return r;
    }
    for (int a = target + 1; a < target + span; ++a) {
        const int e = table[size_t(a - 1)];
        if (e != kFreeAddress && e != owner) {
            r.outcome = NodeMoveResult::Overlap;
            r.message = overlapText(blockAt(a).name, enteredText);
            return r;
        }
    }

    const int to = target - 1;
    nodes[size_t(to)] = nodes[size_t(from)];
    sNode &moved = nodes[size_t(to)];
    moved.canAddress = uint8_t(target);
    for (sSignal &s : moved.inputs)
        s.node = to;
    for (sOutSignal &s : moved.outputs)
        s.node = to;
    // The old record is left wholly free, so that no reader finds the moved block's signals
    // there any more.
    nodes[size_t(from)].clear();
    r.outcome = NodeMoveResult::Moved;
    return r;
}

} // namespace tarmin
