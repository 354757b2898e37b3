#pragma once
// Writing one block of a logic transfer file into the block through the control unit: the
// data goes as node objects of 16 bytes, every piece is read back and compared, and the
// control unit's CAN speed setting is switched for the transfer and restored after it.
#include "app/core/logicfile.h"
#include "link/progress.h"

#include <vector>

namespace tarmin {

struct TSprintM;

constexpr uint8_t kCanSpeedSetting = 29;
constexpr uint16_t kFirstLogicObject = 0x5002;
constexpr uint8_t kLogicObjectSubindex = 15;
constexpr uint8_t kLogicPieceSize = 16;

enum class DownloadResult {
    Written,            // "Данные записаны"
    SpeedReadFailed,    // "Ошибка при чтении"; nothing was written
    WriteFailed,        // "Ошибка при записи" (a piece, or switching the speed)
    ReadFailed,         // "Ошибка при чтении"
    Mismatch,           // "Данные записаны с ошибкой. Повторите запись"
};

// The pieces a block is sent in.
int logicPieceCount(const sUnitZDZ &unit);

// Runs the transfer with the CAN speed item `speedIndex` (0 = 125 kbit/s, 1 = 500 kbit/s) and
// shows its messages (caption "Конфигуратор TARMIN"). The gauges get the piece count as their
// maximum and advance once per piece written and read back; either may be null. When the
// speed setting cannot be restored afterwards, "Ошибка при записи" says so as well.
DownloadResult downloadLogic(TSprintM &link, const sUnitZDZ &unit, int speedIndex, LinkProgress *writeGauge,
                             LinkProgress *readGauge);

} // namespace tarmin
