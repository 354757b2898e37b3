/*
 * Sends a logic block to a node piece by piece, reads it back and compares it, with the CAN speed
 * setting switched around the transfer. The result variable steers the run: the first failure ends
 * the loops that follow, yet control still reaches the message and the restoring of the speed.
 * Failing to read the setting is the exception and returns at once.
 */
#include "app/core/logicdownload.h"

#include "common/messages.h"
#include "link/requests.h"

#include <cstring>

namespace tarmin {
namespace {

void report(MsgIcon icon, const QString &text) { showMessage(QStringLiteral("Конфигуратор TARMIN"), icon, text); }

} // namespace

// Rounds up, so a partial last piece counts: 40 bytes give (40 + 15) / 16 = 3 pieces, and an empty
// block gives 0.
int logicPieceCount(const sUnitZDZ &unit) { return (unit.unitLength + kLogicPieceSize - 1) / kLogicPieceSize; }

DownloadResult downloadLogic(TSprintM &link, const sUnitZDZ &unit, int speedIndex, LinkProgress *writeGauge,
                             LinkProgress *readGauge)
{
    const int pieces = logicPieceCount(unit);
    for (LinkProgress *g : {writeGauge, readGauge})
        if (g) {
            g->setMaximum(pieces);
            g->setPosition(0);
        }

    uint8_t setting[32] = {};
    if (ReadUnitSetting(link, kCanSpeedSetting, setting) != 1) {
        // Writing the setting back from an empty buffer would clobber the control unit's other
        // settings in it: stop before anything is written.
        report(MsgIcon::Error, QStringLiteral("Ошибка при чтении"));
        return DownloadResult::SpeedReadFailed;
    }
    const uint8_t savedSpeed = setting[0];

    DownloadResult result = DownloadResult::Written;
    // The setting is written just when the speed differs; byte 0 alone changes, and the other
    // bytes go back as they were read.
    if (speedIndex != savedSpeed) {
        setting[0] = uint8_t(speedIndex);
        if (WriteUnitSetting(link, kCanSpeedSetting, setting) != 1)
            result = DownloadResult::WriteFailed;
    }

    auto readBack = std::vector<std::array<uint8_t, kLogicPieceSize>>(size_t(pieces));
    for (int i = 0; i < pieces && result == DownloadResult::Written; ++i) {
        uint8_t data[32] = {}; // the piece, then 16 bytes the block does not look at
        // A full 16 bytes are copied even for a partial last piece: with a length of 40 the third
        // piece takes bytes 32 to 47 of unitData.
        std::memcpy(data, unit.unitData.data() + kLogicPieceSize * i, kLogicPieceSize);
        if (WriteNodeObject(link, unit.unitAddress, uint16_t(kFirstLogicObject + i), kLogicObjectSubindex,
                            kLogicPieceSize, data) != 1)
            result = DownloadResult::WriteFailed;
        else if (writeGauge)
            writeGauge->step();
    }
    // Reading back starts after the last piece is written, and is skipped entirely if a write
    // failed.
    for (int i = 0; i < pieces && result == DownloadResult::Written; ++i) {
        uint8_t data[32] = {};
        if (ReadNodeObject(link, unit.unitAddress, uint16_t(kFirstLogicObject + i), kLogicObjectSubindex,
                           kLogicPieceSize, data) != 1) {
            result = DownloadResult::ReadFailed;
        } else {
            std::memcpy(readBack[size_t(i)].data(), data, kLogicPieceSize);
            if (readGauge)
                readGauge->step();
        }
    }
    if (result == DownloadResult::Written)
        for (int i = 0; i < pieces; ++i)
            if (std::memcmp(readBack[size_t(i)].data(), unit.unitData.data() + kLogicPieceSize * i, kLogicPieceSize) != 0) {
                result = DownloadResult::Mismatch;
                break;
            }

    switch (result) {
    case DownloadResult::Written: report(MsgIcon::Information, QStringLiteral("Данные записаны")); break;
    case DownloadResult::WriteFailed: report(MsgIcon::Error, writeErrorText()); break;
    case DownloadResult::ReadFailed: report(MsgIcon::Error, QStringLiteral("Ошибка при чтении")); break;
    case DownloadResult::Mismatch:
        report(MsgIcon::Error, QStringLiteral("Данные записаны с ошибкой. Повторите запись"));
        break;
    // Already reported and returned above; listed to keep the switch complete.
    case DownloadResult::SpeedReadFailed: break;
    }

    setting[0] = savedSpeed;
    // Runs after success and failure alike. After WriteFailed the same text has been shown
    // already, so it is not repeated; a failed restore leaves the returned result unchanged.
    if (WriteUnitSetting(link, kCanSpeedSetting, setting) != 1 && result != DownloadResult::WriteFailed)
        report(MsgIcon::Error, writeErrorText());
    return result;
}

} // namespace tarmin
