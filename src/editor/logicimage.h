#pragma once
// The logic image: the 131072-byte store of the blocks' trip-logic programs, with its header,
// the directory of blocks 1..125 and the code, each guarded by a checksum.
#include "blocks/nodes.h"
#include "common/imagesizes.h"
#include "editor/editorrecords.h"
#include "editor/logiccompiler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace tarmin {

constexpr int kLogicDirectoryOffset = 256;
constexpr int kLogicCodeStart = 1260;
constexpr int kLogicProgramRecords = 125; // records 0..124 get code; 125 and the control unit never
// The write sends length / 32 + 1 blocks of 32 bytes, all of which must lie inside the image.
constexpr uint32_t kMaxLogicLength = kLogicImageSize - 1;

struct LogicImageBuild {
    QByteArray image;       // kLogicImageSize bytes when built; empty when refused
    uint32_t length = 0;    // T: the used length through the final checksum
    QStringList listing;    // the logic listing ("NODE," lines and word lines)
    QStringList outputs;    // the output identifiers of each compiled block
    QString error;          // empty when built; the message to show otherwise
    LogicFault fault = LogicFault::None;
    QString faultSubject;   // identifier or operand at fault
    bool ok() const { return error.isEmpty(); }
};

// Compiles every block of records 0..124 and lays the code out. A refused design gives no
// image at all, never a partial or overflowing one. `levels`, when given, receives the level
// lists of the compiles (the editor's lists).
LogicImageBuild buildLogicImage(const NodeArray &nodes, std::span<const sLogicBlock> logicBlocks,
                                LevelLists *levels = nullptr);

// Where the editor's build writes: the main window's image, its length and its listing.
struct LogicImageTarget {
    uint8_t *logicImage = nullptr;   // kLogicImageSize bytes
    uint32_t *logicLength = nullptr;
    QStringList *listing = nullptr;  // optional
};

enum class LogicBuildOutcome { Skipped, Built, Refused };

// The editor's build of the logic image: nothing happens without logic blocks or without
// import data. When built, the image, its length and the listing are replaced; `memo1` and
// `memo2` (optional) receive the listing and the output identifiers. When refused, nothing is
// written and `error` (optional) receives the message.
LogicBuildOutcome BuildLogicImage(const NodeArray &nodes, EditorRecords &records, uint8_t importDataFlag,
                                  const LogicImageTarget &target, QStringList *memo1 = nullptr,
                                  QStringList *memo2 = nullptr, QString *error = nullptr);

} // namespace tarmin
