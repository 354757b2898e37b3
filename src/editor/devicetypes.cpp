/*
 * Answers what a block type needs on the network and in the images from a table fixed at compile
 * time. The entries are written per type, which is easy to edit, and turned into one array per
 * property, so that a lookup is two index steps. A code without an entry reads 0 everywhere, and
 * so its address kind makes the allocator leave it unplaced.
 */
#include "editor/devicetypes.h"

#include <array>
#include <cstddef>

namespace tarmin {

namespace {

// The position in `rows` is the DeviceTypeRow value, so the order of the numbers must follow that
// enum. Type 22 reads as 3 addresses, sort class 0, kind 2 and 26 directory bytes, which is 4 + 2
// * (6 inputs + 5 outputs).
struct TypeEntry {
    int code;
    std::array<uint8_t, kDeviceTypeRows> rows;
};

// Addresses, sort class, address kind, directory size, ВОД inputs, discrete inputs, outputs,
// logic flag. Codes not listed read 0 in every row.
constexpr TypeEntry kEntries[] = {
    {1, {1, 1, 1, 10, 2, 0, 1, 1}},
    {2, {1, 1, 1, 8, 1, 0, 1, 1}},
    {3, {1, 1, 1, 8, 2, 0, 0, 0}},
    {4, {1, 1, 1, 6, 1, 0, 0, 0}},
    {5, {1, 2, 1, 8, 0, 0, 2, 1}},
    {6, {1, 2, 1, 6, 0, 0, 1, 1}},
    {7, {1, 2, 1, 8, 0, 0, 2, 1}},
    {8, {1, 2, 1, 6, 0, 0, 1, 1}},
    {9, {1, 2, 1, 8, 0, 0, 2, 1}},
    {10, {1, 3, 1, 8, 0, 2, 0, 0}},
    {11, {1, 3, 1, 6, 0, 1, 0, 0}},
    {12, {1, 0, 1, 0, 0, 0, 0, 0}},
    {13, {1, 0, 1, 0, 0, 0, 0, 0}},
    {18, {2, 0, 2, 12, 4, 0, 0, 0}},
    {19, {2, 0, 2, 10, 3, 0, 0, 0}},
    {20, {2, 0, 2, 8, 2, 0, 0, 0}},
    {21, {2, 0, 2, 6, 1, 0, 0, 0}},
    {22, {3, 0, 2, 26, 0, 6, 5, 1}},
    {23, {10, 0, 2, 16, 0, 0, 6, 1}},
    {24, {10, 0, 2, 32, 0, 0, 14, 1}},
    {25, {10, 0, 2, 44, 0, 0, 20, 1}},
    {26, {2, 0, 1, 16, 4, 0, 0, 0}},
    {27, {2, 0, 1, 14, 3, 0, 0, 0}},
    {28, {2, 0, 1, 14, 4, 0, 0, 0}},
    {29, {2, 0, 1, 12, 3, 0, 0, 0}},
    {30, {2, 0, 1, 12, 4, 0, 0, 0}},
    {31, {2, 0, 1, 10, 3, 0, 0, 0}},
    {32, {2, 0, 1, 12, 0, 0, 0, 0}},
    {33, {2, 0, 1, 10, 0, 0, 0, 0}},
    {34, {2, 0, 1, 10, 0, 0, 0, 0}},
    {35, {2, 0, 1, 10, 0, 0, 0, 0}},
    {36, {2, 0, 1, 12, 0, 0, 0, 0}},
    {37, {2, 0, 1, 12, 0, 0, 0, 0}},
    {38, {2, 0, 1, 12, 0, 0, 0, 0}},
    {39, {2, 0, 1, 10, 0, 0, 0, 0}},
    {40, {2, 0, 1, 10, 0, 0, 0, 0}},
    {41, {2, 0, 1, 12, 0, 0, 0, 0}},
    {42, {2, 0, 1, 12, 0, 0, 0, 0}},
    {43, {2, 0, 1, 10, 0, 0, 0, 0}},
    {44, {2, 0, 1, 10, 0, 0, 0, 0}},
    {45, {2, 0, 1, 0, 0, 0, 0, 0}},
    {48, {2, 0, 1, 10, 0, 0, 0, 0}},
    {51, {2, 0, 1, 6, 0, 0, 0, 0}},
    {52, {2, 0, 2, 32, 0, 4, 0, 0}},
    {53, {2, 0, 1, 0, 0, 0, 0, 1}},
    {54, {2, 0, 1, 0, 0, 0, 0, 0}},
    {55, {0, 0, 1, 0, 0, 0, 0, 0}},
    {58, {0, 0, 1, 0, 0, 0, 0, 0}},
    {64, {4, 0, 2, 20, 8, 0, 0, 0}},
    {65, {4, 0, 2, 16, 6, 0, 0, 0}},
    {66, {4, 0, 2, 12, 4, 0, 0, 0}},
    {67, {4, 0, 2, 8, 2, 0, 0, 0}},
    {76, {3, 2, 1, 24, 4, 2, 4, 1}},
};

using Table = std::array<std::array<uint8_t, kDeviceTypeCodes>, kDeviceTypeRows>;

// Zero-initialising the table gives unlisted codes their 0. If a code were listed twice, the later
// entry would win.
constexpr Table buildTable()
{
    Table t{};
    for (const TypeEntry &e : kEntries)
        for (int r = 0; r < kDeviceTypeRows; ++r)
            t[size_t(r)][size_t(e.code)] = e.rows[size_t(r)];
    return t;
}

// Being constexpr, the table exists before any code runs, and an entry with a code of 80 or more
// would stop compilation instead of writing outside the array.
constexpr Table kTable = buildTable();

} // namespace

// The range check covers negative values too, so callers may pass an unknown code directly; they
// cannot tell it from a listed code whose value is 0.
uint8_t deviceTypeValue(int row, int code)
{
    if (row < 0 || row >= kDeviceTypeRows || code < 0 || code >= kDeviceTypeCodes)
        return 0;
    return kTable[size_t(row)][size_t(code)];
}

} // namespace tarmin
