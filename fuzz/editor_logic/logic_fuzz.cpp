// The logic compiler over hostile designs: whatever the blocks and logic blocks, the build
// either refuses with the file error or gives an image whose length and checksums hold, and
// never writes past the image or a level list.
#include "common/crc16.h"
#include "editor/logicimage.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tarmin;

namespace {

// One design per input, one item a line:
//   N record type            a block
//   I record slot identifier an input of a block
//   O record slot identifier an output in use
//   L id level inversion inputs...
void designFrom(const QByteArray &bytes, NodeArray &nodes, std::vector<sLogicBlock> &logic)
{
    const QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    for (const QString &line : lines) {
        const QStringList f = line.split(u' ');
        if (f.size() < 3)
            continue;
        const int a = f[1].toInt() & 0x7FFFFFFF;
        const int b = f[2].toInt() & 0x7FFFFFFF;
        const QString rest = f.mid(3).join(u' ');
        if (f[0] == "N") {
            sNode &n = nodes[size_t(a % kNodeCount)];
            n.typeCode = uint8_t(b);
            n.occupied = 1;
            n.name = QString::number(a);
        } else if (f[0] == "I") {
            nodes[size_t(a % kNodeCount)].inputs[size_t(b % kInputSlots)].identifier = rest;
            nodes[size_t(a % kNodeCount)].inputs[size_t(b % kInputSlots)].recordKind = 3;
        } else if (f[0] == "O") {
            nodes[size_t(a % kNodeCount)].outputs[size_t(b % kOutputSlots)].identifier = rest;
            nodes[size_t(a % kNodeCount)].outputs[size_t(b % kOutputSlots)].recordKind = 4;
        } else if (f[0] == "L" && f.size() >= 4 && logic.size() < size_t(kMaxLogicBlocks)) {
            sLogicBlock lb;
            lb.ID = f[1];
            lb.Number = uint8_t(f[2].toInt());
            lb.Inversion = f[3] == "0" ? 0 : 1;
            lb.InputList = f.mid(4).join(u' ');
            logic.push_back(lb);
        }
    }
    bindSignals(nodes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    auto nodes = std::make_unique<NodeArray>();
    std::vector<sLogicBlock> logic;
    designFrom(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), *nodes, logic);
    LevelLists levels;
    const LogicImageBuild r = buildLogicImage(*nodes, logic, &levels);
    for (int l = 0; l < kLevelCount; ++l)
        if (levels.levelCounts[size_t(l)] < 0 || levels.levelCounts[size_t(l)] > kMaxLevelEntries)
            __builtin_trap();
    if (!r.ok()) {
        if (!r.image.isEmpty() || r.length != 0 || r.fault == LogicFault::None)
            __builtin_trap();
        return 0;
    }
    if (r.image.size() != kLogicImageSize || r.length < 1262 || r.length > kMaxLogicLength)
        __builtin_trap();
    const auto *img = reinterpret_cast<const uint8_t *>(r.image.constData());
    const uint32_t end = r.length - 2;
    const uint16_t c = crcModbus(img, end);
    if (img[end] != (c >> 8) || img[end + 1] != (c & 0xFF))
        __builtin_trap();
    return 0;
}
