/*
 * Plans where imported devices sit on the CAN network and lists the result as grid rows.
 * Allocation asks the type table for a block's address kind and size, picks an entry from a
 * reserved pair or a running counter, and notes the device there. Entries count from 0, so entry
 * 20 is address 21. Map and counters carry state from call to call, so one import must pass the
 * same pair throughout, in export order.
 */
#include "editor/canallocation.h"

#include "editor/devicetypes.h"
#include "editor/editorgrids.h"

namespace tarmin {
namespace {

constexpr int kEntry21 = 20;
constexpr int kEntry25 = 24;
constexpr int kEntry37 = 36;
constexpr int kEntry61 = 60;
constexpr int kEntry65 = 64;
constexpr int kEntry81 = 80;

// Takes the entry over even when it is occupied and hands the former holder back in `replaced`.
// Positions are stored plus one because 0 means free: position 0 is stored as 1.
void place(CanMap &map, int entry, int position, CanAllocation &r)
{
    r.outcome = CanAllocation::Placed;
    r.entry = entry;
    r.replaced = map[size_t(entry)] != 0 ? map[size_t(entry)] - 1 : -1;
    map[size_t(entry)] = uint8_t(position + 1);
}

} // namespace

CanAllocation allocateCanAddress(CanMap &map, CanCounters &counters, int position, int typeCode)
{
    CanAllocation r;
    r.kind = typeAddressKind(typeCode);
    const int size = typeAddressCount(typeCode);
    if (r.kind == 2) {
        ++map[kCanMapFixedCount];
        // A third such block is not refused: it takes entry 36 over from its holder, which the
        // caller learns from `replaced`.
        if (typeCode == 22 || typeCode == 52) {
            if (map[kEntry37] == 0)
                place(map, kEntry37, position, r);
            else if (map[kEntry81] == 0)
                place(map, kEntry81, position, r);
            else
                place(map, kEntry37, position, r);
        } else if (typeCode >= 23 && typeCode <= 25) {
            if (map[kEntry25] == 0)
                place(map, kEntry25, position, r);
            else if (map[kEntry65] == 0)
                place(map, kEntry65, position, r);
            else
                r.outcome = CanAllocation::NoRoom;
        } else {
            int entry;
            // Entry 20 itself is the switch to the high range: blocks of two addresses take 0, 2
            // and so on to 18, the eleventh lands on 20, and the next one uses the high counter.
            if (map[kEntry21] == 0) {
                entry = counters.low;
                counters.low += size;
            } else if (map[kEntry61] != 0) {
                entry = counters.high;
                counters.high += size;
            } else {
                entry = counters.high;
                counters.high += size;
                // Past the reserved addresses 65 and 81 in one step.
                if (counters.high == 64)
                    counters.high = 84;
            }
            if (entry >= 0 && entry < kCanMapRegionSize)
                place(map, entry, position, r);
            else
                r.outcome = CanAllocation::NoRoom;
        }
    } else if (r.kind == 1) {
        ++map[kCanMapChangeableCount];
        // Only an offset inside the changeable region is settled here; the high counter can still
        // grow until the last fixed block is allocated.
        const int k = counters.changeable;
        counters.changeable += size;
        if (k >= 0 && k < kCanMapRegionSize)
            place(map, kCanMapChangeableBase + k, position, r);
        else
            r.outcome = CanAllocation::NoRoom;
    }
    return r;
}

int changeableBase(const CanMap &map, const CanCounters &counters)
{
    // Call this after the last allocation. The high counter starts at 40, so even one fixed block
    // in the low range puts the first changeable block at address 41.
    return map[kCanMapFixedCount] != 0 ? counters.high : 0;
}

QList<int> writeAddressRows(TextGrid &grid, int address, int typeCode, const QString &typeText, const QString &name,
                            const QString &number, int tag)
{
    QList<int> displaced;
    const int size = typeAddressCount(typeCode);
    // Must run before the row's tag is overwritten. Continuation rows carry kNoTag, so covering
    // one of them reports nothing.
    auto note = [&](int row) {
        const int old = grid.tag(row);
        if (old != TextGrid::kNoTag && old != tag && !displaced.contains(old))
            displaced.append(old);
    };
    if (address < 1 || address > kListedAddresses)
        return displaced;
    note(address);
    grid.setCell(address, 1, typeText);
    grid.setCell(address, 2, name);
    grid.setCell(address, 4, number);
    grid.setTag(address, tag);
    for (int row = address + 1; row < address + size && row <= kListedAddresses; ++row) {
        note(row);
        grid.setCell(row, 1, u'*' + typeText);
        grid.setCell(row, 2, u'*' + name);
        grid.setTag(row, TextGrid::kNoTag);
    }
    return displaced;
}

} // namespace tarmin
