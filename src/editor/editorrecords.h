#pragma once
// The records that the configuration editor keeps beside its grids: the CAN map of an import,
// the design's logic blocks and the compiler's level lists.
#include "blocks/nodes.h"

#include <array>
#include <cstdint>
#include <span>

namespace tarmin {

// CAN map: entries 0..126 the fixed-address region by CAN address - 1, entry 127 its count;
// entries 128..254 the changeable region by 128 + changeable offset, entry 255 its count.
// An entry holds the position of the block's "device" element among the children of
// "Project" plus one; 0 = free.
constexpr int kCanMapSize = 256;
constexpr int kCanMapFixedCount = 127;
constexpr int kCanMapChangeableBase = 128;
constexpr int kCanMapChangeableCount = 255;
constexpr int kCanMapRegionSize = 127;
using CanMap = std::array<uint8_t, kCanMapSize>;

// The 25 level lists and their fill counts. Entries beyond a count are empty texts.
struct LevelLists {
    std::array<sRange, kLevelCount> ranges{};
    std::array<int, kLevelCount> levelCounts{};
};

// Big (the level lists alone hold 12500 texts): allocate with std::make_unique.
struct EditorRecords {
    CanMap canMap{};
    std::array<sLogicBlock, kMaxLogicBlocks> logicBlocks{};
    int logicBlockCount = 0;
    LevelLists levels;

    // The logic blocks in use.
    std::span<const sLogicBlock> usedLogicBlocks() const
    {
        const int n = logicBlockCount < 0 ? 0 : logicBlockCount > kMaxLogicBlocks ? kMaxLogicBlocks : logicBlockCount;
        return {logicBlocks.data(), size_t(n)};
    }
};

} // namespace tarmin
