#pragma once
// The main window's whole in-memory model of one installation. It lives apart from the window
// so that the command-line mode and the tests can drive it without widgets; the window owns
// one instance (allocate it on the heap: the images and record lists are large).
#include "blocks/nodes.h"
#include "common/imagesizes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tarmin {

// Editor kinds of a parameter grid row.
enum RowKind : int32_t { RowTypedValue = 0, RowPickList = 1, RowEllipsis = 2 };

// One dated entry of the event log.
struct sEventEntry {
    double time = 0;        // days since 30 December 1899, time of day as the fraction
    uint8_t block = 0xFF;   // record index of the block, or 0xFF
    uint8_t signal = 0xFF;  // 0-based slot in the block's inputs or outputs, or 0xFF
    uint8_t isInput = 0;    // 1 input, 0 output or unknown
    uint8_t state = 0;      // 1 start, 0 stop
};

// One dated entry of the fault log.
struct sFaultEntry {
    double time = 0;
    uint8_t block = 0xFF;
    uint16_t code = 0;
};

// What one node of the configuration tree shows: a block record, a signal of a block, or a
// group heading with its description.
struct sTreeEntry {
    int32_t kind = 0;     // 0..3 blocks, 4 input, 5 output, 6 control unit, 7 group heading
    int node = -1;        // record index of the block (kinds 0..6)
    int slot = -1;        // slot of the signal (kinds 4 and 5)
    QString description;  // kind 7
};

class MainModel {
public:
    // Sizes of the model's fields (class constants, so that they never clash with the same
    // figures that the link and the file formats name for themselves).
    static constexpr int kConfigImageSize = tarmin::kConfigImageSize;
    static constexpr int kLogicImageSize = tarmin::kLogicImageSize;
    static constexpr int kStatusTableCount = tarmin::kStatusTableCount;
    static constexpr int kStatusTableSize = tarmin::kStatusTableSize;
    static constexpr int kProjectCanMapSize = 256;
    static constexpr int kProjectReservedSize = 100;
    static constexpr int kTreeEntryCount = 650;
    static constexpr int kEventRecords = tarmin::kEventRecords;
    static constexpr int kEventRecordSize = tarmin::kEventRecordSize;
    static constexpr int kEventEntryCount = 4 * kEventRecords; // four entries per record at most
    static constexpr int kFaultRecords = tarmin::kFaultRecords;
    static constexpr int kFaultRecordSize = tarmin::kFaultRecordSize;

    MainModel();
    MainModel(const MainModel &) = delete;
    MainModel &operator=(const MainModel &) = delete;

    // The state at the window's creation: every field as the window builds it, `noDeviceData`
    // and `noEvents` 1, the listing empty.
    void resetToCreation();

    NodeArray nodes;
    std::array<QString, 4> headerTexts; // order number, serial number, client, facility
    std::array<uint8_t, kProjectCanMapSize> projectCanMap{};
    uint8_t projectNodeCount = 0;
    std::array<uint16_t, 4> projectCounts{};
    std::array<uint8_t, kConfigImageSize> configImage{};
    uint16_t configLength = 0;
    int32_t logicLength = 0;
    uint8_t importDataFlag = 0;
    std::array<uint8_t, kLogicImageSize> logicImage{};
    std::array<int32_t, 3> projectWords{};
    std::array<sLogicBlock, kMaxLogicBlocks> projectLogicBlocks{};
    std::array<sRange, kLevelCount> projectRanges{};
    std::array<uint8_t, kProjectReservedSize> projectReserved{};
    std::array<std::array<uint8_t, kStatusTableSize>, kStatusTableCount> statusTables{};

    std::array<uint8_t, kEventRecords * kEventRecordSize> rawEvents{};
    std::array<sEventEntry, kEventEntryCount> eventEntries{};
    int32_t eventEntryCount = 0;
    std::array<uint16_t, kEventEntryCount> eventOrder{};
    uint8_t noEvents = 1;
    std::array<uint8_t, kFaultRecords * kFaultRecordSize> rawFaults{};
    std::array<sFaultEntry, kFaultRecords> faultEntries{};
    int32_t faultEntryCount = 0;
    std::array<uint16_t, kFaultRecords> faultOrder{};
    uint8_t noFaults = 0;

    std::array<sTreeEntry, kTreeEntryCount> treeData{};
    uint8_t busMismatchFound = 0;
    uint8_t noDeviceData = 1;
    std::array<sNodeSetting, kParamRows> paramRows{};
    std::array<int32_t, kParamRows> rowKinds{};
    std::array<QString, kParamRows> pickLists{};
    uint8_t paramRowCount = 0;
    std::array<sLogicBlock, kMaxLogicBlocks> logicBlocks{};
    int32_t logicBlockCount = 0;
    uint8_t failedPollCount = 0;
    QStringList listing;
};

} // namespace tarmin
