/*
 * Checks the device type table in three ways: literal rows for sample codes, zero for a code or
 * row outside it, and rules that tie its columns together over all codes. The first two read it by
 * row and code through deviceTypeValue, the last mainly through the named accessors.
 */
#include "editor/devicetypes.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarmin;

namespace {

// Number of signals a type lists, the variable part of its directory size: code 22 has 6 + 5 = 11,
// giving 4 + 2 * 11 = 26.
int listedSum(int code)
{
    return typeVodInputs(code) + typeDiscreteInputs(code) + typeOutputs(code);
}

} // namespace

TEST(DeviceTypes, RowsOfSampleTypes)
{
    struct Case {
        int code;
        uint8_t rows[8];
    } const cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {1, 1, 1, 10, 2, 0, 1, 1}},
        {11, {1, 3, 1, 6, 0, 1, 0, 0}},
        {12, {1, 0, 1, 0, 0, 0, 0, 0}},
        {22, {3, 0, 2, 26, 0, 6, 5, 1}},
        {25, {10, 0, 2, 44, 0, 0, 20, 1}},
        {52, {2, 0, 2, 32, 0, 4, 0, 0}},
        {55, {0, 0, 1, 0, 0, 0, 0, 0}},
        {64, {4, 0, 2, 20, 8, 0, 0, 0}},
        {76, {3, 2, 1, 24, 4, 2, 4, 1}},
        {79, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(deviceTypeValue(r, c.code), c.rows[r]) << "code " << c.code << " row " << r;
}

TEST(DeviceTypes, OutOfRangeReadsZero)
{
    for (int code : {80, 81, 200, 255, 1000, -1})
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(deviceTypeValue(r, code), 0) << code;
    // Code 1 holds 1 in both its first and last row, so clamping a bad row to the nearest one
    // would show.
    EXPECT_EQ(deviceTypeValue(8, 1), 0);
    EXPECT_EQ(deviceTypeValue(-1, 1), 0);
}

// The table's own rules, checked over every code: inputs never outnumber the address's two
// channels, the directory size follows the signal counts except where it is meant to differ,
// and the sort classes group the small blocks.
TEST(DeviceTypes, TableInvariants)
{
    // These types may exceed the formula: code 52 has four signals, hence 12, but its size is 32.
    const std::set<int> larger = {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                  40, 41, 42, 43, 44, 48, 51, 52};
    const std::set<int> noDirectory = {12, 13, 45, 53, 54, 55, 58};
    int typed = 0;
    for (int code = 0; code < kDeviceTypeCodes; ++code) {
        EXPECT_LE(typeVodInputs(code) + typeDiscreteInputs(code), 2 * typeAddressCount(code)) << code;
        const int expectedClass = code >= 1 && code <= 4 ? 1
                                  : (code >= 5 && code <= 9) || code == 76 ? 2
                                  : code == 10 || code == 11 ? 3
                                                             : 0;
        EXPECT_EQ(typeSortClass(code), expectedClass) << code;
        // Kind 0 marks an unused code. It must be zero throughout and skips the size rule, which
        // would demand 4 even without signals.
        if (typeAddressKind(code) == 0) {
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(deviceTypeValue(r, code), 0) << code;
            continue;
        }
        ++typed;
        if (noDirectory.count(code))
            EXPECT_EQ(typeDirectorySize(code), 0) << code;
        else if (larger.count(code))
            EXPECT_GE(typeDirectorySize(code), 4 + 2 * listedSum(code)) << code;
        else
            EXPECT_EQ(typeDirectorySize(code), 4 + 2 * listedSum(code)) << code;
    }
    // Pins the number of used codes, so adding or removing a type must be matched here.
    EXPECT_EQ(typed, 53);
}
