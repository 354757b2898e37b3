#pragma once
// Logic transfer files (*.tmd): text files made by other tools that carry trip-logic data for
// single blocks, each with its CAN address, its name and up to 256 data bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tarmin {

constexpr int kMaxTmdBlocks = 111;
constexpr int kUnitDataSize = 256;

struct sUnitZDZ {
    QString unitName;
    uint8_t unitAddress = 0;
    std::array<uint8_t, kUnitDataSize> unitData{};
    uint16_t unitLength = 0; // data bytes taken from the file, 0 to 256
};

struct TmdFile {
    std::vector<sUnitZDZ> units;     // at most kMaxTmdBlocks
    int refusedBlocks = 0;           // block lines past the table's size
    QStringList overlongBlocks;      // blocks whose data ran past 256 bytes (the rest was dropped)
};

// UTF-8 after a byte-order mark, Windows-1251 otherwise.
QString decodeTmdText(const QByteArray &bytes);

// A line longer than 6 characters starts a block: characters 6-9 its CAN address (0 when not a
// number, kept modulo 256), characters 11 on its name. Any other line, an empty one included,
// is one 16-bit data word of the current block (0 when not a number), low byte first; data
// before the first block is ignored.
TmdFile parseTmd(const QByteArray &bytes);

// The list's text for a block: name, " [", address, "]".
QString unitListItem(const sUnitZDZ &unit);

} // namespace tarmin
