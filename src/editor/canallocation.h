#pragma once
// CAN address allocation of an import: blocks of the fixed-address types go to reserved
// addresses or to a low and a high counted range, blocks of the changeable types follow in the
// order of the export. The plan is noted in the CAN map (entries hold the device's position
// among the children of "Project" plus one) and then written as rows of the address grid.
#include "editor/editorrecords.h"
#include "editor/textgrid.h"

#include <QString>

namespace tarmin {

// The three counters of one import, as indices of the CAN map.
struct CanCounters {
    int low = 0;        // low range, from address 1
    int high = 40;      // high range, from address 41
    int changeable = 0; // changeable offset
};

struct CanAllocation {
    enum Outcome {
        NotAllocated, // the type has no address kind
        Placed,       // `entry` of the CAN map now names the device
        NoRoom,       // no address: the reserved addresses are taken or the range is used up
    };
    Outcome outcome = NotAllocated;
    int kind = 0;      // address kind of the type (2 fixed, 1 changeable)
    int entry = -1;    // the CAN map entry written
    int replaced = -1; // position of the device that held the entry before, or -1
};

// The highest device position a CAN map entry can name.
constexpr int kMaxMappedPosition = 254;

// Allocates the first CAN address of the device at `position` (0..kMaxMappedPosition) of type
// `typeCode`. Counts the device in the map's fixed or changeable count whether or not it gets
// an address; never writes outside a region of the map.
CanAllocation allocateCanAddress(CanMap &map, CanCounters &counters, int position, int typeCode);

// The address after which the changeable blocks follow: the high counter's final value when the
// export had fixed-address blocks, else 0.
int changeableBase(const CanMap &map, const CanCounters &counters);

// Writes a block's rows into an address grid of one row per address: row `address` gets
// columns 1, 2 and 4 (type, name, number) and `tag`; each further address of the type gets "*"
// followed by the type and by the name. Rows past kListedAddresses are not written. Returns,
// for each main row that this overwrote, the tag it held (when another block's).
QList<int> writeAddressRows(TextGrid &grid, int address, int typeCode, const QString &typeText, const QString &name,
                            const QString &number, int tag);

} // namespace tarmin
