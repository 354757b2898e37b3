#pragma once
// Sizes and tables of the data read from the control unit.
#include <array>
#include <cstdint>

namespace tarmin {

constexpr int kStatusTableCount = 4;
constexpr int kStatusTableSize = 127; // index = CAN address - 1

// Table 0: state bits (bit 0 the block, bits 2 and 3 the two inputs an address serves);
// table 1: the type each block reports on the bus; table 2: 1 where the bus type differs from
// the configured one; table 3: link state (1 or 2 answers, 0 or 3 does not).
using StatusTable = std::array<uint8_t, kStatusTableSize>;
using StatusTables = std::array<StatusTable, kStatusTableCount>;

// The values the tables hold before a read: nothing answers, no conflicts.
inline void presetStatusTables(StatusTables &t)
{
    t[0].fill(0);
    t[1].fill(0xFF);
    t[2].fill(2);
    t[3].fill(0);
}

inline bool answersOnBus(uint8_t linkState) { return linkState == 1 || linkState == 2; }

} // namespace tarmin
