/*
 * Lays the compiled programs of the nodes end to end in the logic image and hands the result to
 * the editor. One compiler serves all records in order, so lines shared between nodes are encoded
 * once. Each program's start and size go into the directory, and lengths and checksums follow when
 * the last program is placed. A refused compile or a full image drops the work so far, and the
 * target is written only after success.
 */
#include "editor/logicimage.h"

#include "common/bytes.h"
#include "common/crc16.h"

#include <cstring>

namespace tarmin {

namespace {

// Starts from a fresh result, so the half-built image and listing are not passed on.
LogicImageBuild refused(const LogicCompiler &compiler)
{
    LogicImageBuild r;
    r.error = logicErrorText();
    r.fault = compiler.fault();
    r.faultSubject = compiler.faultSubject();
    return r;
}

} // namespace

LogicImageBuild buildLogicImage(const NodeArray &nodes, std::span<const sLogicBlock> logicBlocks, LevelLists *levels)
{
    LogicCompiler compiler(nodes, logicBlocks, levels);
    compiler.setKeepLines(false);
    LogicImageBuild r;
    r.image = QByteArray(kLogicImageSize, '\0');
    uint8_t *img = reinterpret_cast<uint8_t *>(r.image.data());
    img[4] = 1;
    putLe32(img + 5, kLogicDirectoryOffset);

    uint32_t cursor = kLogicCodeStart;
    NodeProgram program;
    for (int i = 0; i < kLogicProgramRecords; ++i) {
        if (nodes[size_t(i)].typeCode == 0)
            continue;
        if (!compiler.compileNode(i, program))
            return refused(compiler);
        r.listing << program.listing;
        r.outputs << program.outputs;
        const uint32_t size = uint32_t(program.code.size());
        if (size == 0)
            continue;
        // The code and the final checksum must stay within what the write can send.
        if (uint64_t(cursor) + size + 2 > kMaxLogicLength) {
            LogicImageBuild full;
            full.error = logicErrorText();
            full.fault = LogicFault::ImageFull;
            full.faultSubject = QString::number(i);
            return full;
        }
        std::memcpy(img + cursor, program.code.constData(), size);
        // Entry i starts at 260 + 8 * i, so that of record 124 ends at 1260, where the code
        // begins. Records without code keep zeros.
        putLe32(img + kLogicDirectoryOffset + 4 + 8 * i, cursor);
        putLe32(img + kLogicDirectoryOffset + 8 + 8 * i, size);
        cursor += size;
    }

    const uint32_t end = cursor;
    const uint32_t total = end + 2;
    putLe32(img + kLogicDirectoryOffset, total - kLogicDirectoryOffset);
    putLe32(img, total);
    // The order matters: this checksum covers the total written just above, and the final one
    // covers everything before it, this checksum included.
    storeCrcImageOrder(img + 21, Crc16(img, 21));
    storeCrcImageOrder(img + end, Crc16(img, end));
    r.length = total;
    return r;
}

LogicBuildOutcome BuildLogicImage(const NodeArray &nodes, EditorRecords &records, uint8_t importDataFlag,
                                  const LogicImageTarget &target, QStringList *memo1, QStringList *memo2,
                                  QString *error)
{
    if (records.logicBlockCount <= 0 || importDataFlag == 0)
        return LogicBuildOutcome::Skipped;
    // The compiler works directly in records.levels, so a refused build can change those lists
    // too.
    LogicImageBuild r = buildLogicImage(nodes, records.usedLogicBlocks(), &records.levels);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return LogicBuildOutcome::Refused;
    }
    if (target.logicImage)
        std::memcpy(target.logicImage, r.image.constData(), kLogicImageSize);
    if (target.logicLength)
        *target.logicLength = r.length;
    if (memo1)
        *memo1 = r.listing;
    if (memo2)
        *memo2 = r.outputs;
    if (target.listing)
        *target.listing = r.listing;
    return LogicBuildOutcome::Built;
}

} // namespace tarmin
