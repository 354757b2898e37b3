#pragma once
// The built-in table of block types: how a block of each type code sits on the CAN network
// and in the device's images. Constant, one for the whole program.
#include <cstdint>

namespace tarmin {

constexpr int kDeviceTypeRows = 8;
constexpr int kDeviceTypeCodes = 80;

enum DeviceTypeRow : int {
    RowAddressCount = 0,  // consecutive CAN addresses the block occupies
    RowSortClass = 1,     // first key of the CAN-address grid's sort
    RowAddressKind = 2,   // 0 not an editor block, 1 changeable address, 2 fixed address
    RowDirectorySize = 3, // bytes reserved for the directory entry in the configuration image
    RowVodInputs = 4,     // ВОД inputs (record kind 2)
    RowDiscreteInputs = 5,// discrete inputs (record kind 3)
    RowOutputs = 6,       // outputs (record kind 4)
    RowLogicFlag = 7,     // 1: always receives a logic program
};

// The byte of `row` for type `code`; 0 for a code of 80 or more and for a row outside 0..7.
uint8_t deviceTypeValue(int row, int code);

inline uint8_t typeAddressCount(int code) { return deviceTypeValue(RowAddressCount, code); }
inline uint8_t typeSortClass(int code) { return deviceTypeValue(RowSortClass, code); }
inline uint8_t typeAddressKind(int code) { return deviceTypeValue(RowAddressKind, code); }
inline uint8_t typeDirectorySize(int code) { return deviceTypeValue(RowDirectorySize, code); }
inline uint8_t typeVodInputs(int code) { return deviceTypeValue(RowVodInputs, code); }
inline uint8_t typeDiscreteInputs(int code) { return deviceTypeValue(RowDiscreteInputs, code); }
inline uint8_t typeOutputs(int code) { return deviceTypeValue(RowOutputs, code); }
inline uint8_t typeLogicFlag(int code) { return deviceTypeValue(RowLogicFlag, code); }

} // namespace tarmin
