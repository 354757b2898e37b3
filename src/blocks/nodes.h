#pragma once
// The installation's block model: one record per CAN address, and the records shared with
// the device catalogue, the parameter grid and the logic toolchain.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tarmin {

constexpr int kNodeCount = 127;        // CAN addresses 1..127, index = address - 1
constexpr int kControlUnitIndex = 126; // address 127
constexpr uint8_t kControlUnitType = 12;
constexpr int kInputSlots = 8;
constexpr int kOutputSlots = 20;
constexpr int kParamRows = 40;
constexpr int kMaxLogicBlocks = 1000;
constexpr int kLevelCount = 25;
constexpr int kMaxLevelEntries = 500;

inline const QString &noDataText()
{
    static const QString t = QStringLiteral("Нет данных");
    return t;
}
inline const QString &controlUnitName()
{
    static const QString t = QStringLiteral("Блок управления ТЛМ");
    return t;
}

// A signal knows its block as the index of the block's record in the array that holds both,
// not as a pointer: a record copied into another array (an import's working copy taken over
// by the main window) then refers to its block in the array it now lives in.
struct sSignal {
    uint8_t index = 0;       // 0-based slot; the catalogue's input "number" is index + 1
    uint8_t recordKind = 0;  // 2 ВОД input, 3 discrete input, 0 empty record
    uint8_t orderNumber = 0; // 1-based place in the order list of its kind; 0 none
    QString spareText1;
    QString name;
    QString identifier;      // design identifier; not part of the configuration image
    int node = -1;           // index of the holding block record; -1 none
};

struct sOutSignal {
    uint8_t index = 0;       // slot 0..19
    uint8_t recordKind = 0;  // 4 output, 0 empty record
    uint8_t orderNumber = 0;
    QString spareText1;
    QString name;
    QString spareText2;
    QString identifier;
    int node = -1;
};

struct sNode {
    uint8_t typeCode = 0;
    uint8_t canAddress = 0;
    uint8_t busType = 0;
    uint8_t recordKind = 0;
    uint8_t orderNumber = 0;
    uint8_t inputCount = 0;
    uint8_t outputCount = 0;
    uint8_t spare1 = 0;
    uint8_t spare2 = 0;
    uint8_t notInConfig = 0;
    uint8_t typeConflict = 0;
    uint8_t occupied = 0;
    uint8_t unknownType = 0;
    QString name;
    QString typeName;
    std::array<sSignal, kInputSlots> inputs{};
    std::array<sOutSignal, kOutputSlots> outputs{};

    // A free record: every field back to its value at construction.
    void clear() { *this = sNode(); }
};

using NodeArray = std::array<sNode, kNodeCount>;

// Sets every signal's slot and block to where it now stands in `nodes`. Called whenever the
// records were rebuilt or copied from elsewhere.
void bindSignals(NodeArray &nodes);

inline sNode *blockOf(NodeArray &nodes, const sSignal &s)
{
    return s.node >= 0 && s.node < kNodeCount ? &nodes[size_t(s.node)] : nullptr;
}
inline sNode *blockOf(NodeArray &nodes, const sOutSignal &s)
{
    return s.node >= 0 && s.node < kNodeCount ? &nodes[size_t(s.node)] : nullptr;
}

// One row of the parameter grid.
struct sNodeSetting {
    QString accType;        // "STATIC", "CU_INT_SET", "CAN_ACCESS", "LIST"
    QString access;         // "R", "RW", "W"
    QString num;            // setting number or data length
    QString name;
    QString valueType;      // "UNSIGNED8", "UNSIGNED16", "ONOFF", "ONOFFINV", "STRING", "NIDLIST"
    QString minValue;
    QString maxValue;
    QString description;
    QString objectIndex;
    QString objectSubIndex;
    QString value;
    int32_t modified = 0;
};

// Device-catalogue entries.
struct sDDFdevice {
    int32_t InCount = 0;
    int32_t OutCount = 0;
    int32_t NIDsUsed = 0;
    QString name_ru;
    QString name_eng;
};

struct sDDFError {
    int32_t num = 0;
    QString type;
    QString Description_short_ru;
    QString Description_short_eng;
    QString Description_full_ru;
    QString Description_full_eng;
};

// The design's logic blocks and the compiler's level lists.
struct sLogicBlock {
    QString ID;
    QString spareText;
    QString InputList;
    uint8_t Number = 0;    // level; 0 = a source read directly by its identifier
    uint8_t Inversion = 0;
};

struct sRange {
    int32_t Reserved = 0;
    std::array<QString, kMaxLevelEntries> List{};
};

} // namespace tarmin
