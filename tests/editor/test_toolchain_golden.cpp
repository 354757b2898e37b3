// The largest design the records allow, compiled into the logic image: the image and the
// listing are pinned by digest, so that work on the compiler's speed cannot change a byte.
#include "editor/logicimage.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tarmin;

namespace {

constexpr int kColumns = 8;
constexpr int kTopLevel = 23;

QString columnBlock(int c, int level)
{
    if (level == 5 && c < 5)
        return QStringLiteral("U%1").arg(c);
    if (level == 9 && c >= 5)
        return QStringLiteral("D%1").arg(c);
    return QStringLiteral("%1C%2L%3").arg(QChar(level % 2 ? u'O' : u'A')).arg(c).arg(level);
}

QString source(int i) { return QStringLiteral("FOS_%1_%2").arg(i / 2).arg(i % 2); }

sLogicBlock block(const QString &id, int number, const QString &inputs = QString(), int inversion = 0)
{
    sLogicBlock b;
    b.ID = id;
    b.Number = uint8_t(number);
    b.InputList = inputs;
    b.Inversion = uint8_t(inversion);
    return b;
}

// Records 0..99 of type 1 (address kind 1, two inputs, one output), records 100..124 of type 25
// (kind 2, 20 outputs); 200 sources, 8 chains over 23 levels with timers of both forms, spare
// functions and one driving block per output: 1000 logic blocks.
TEST(LargestDesign, ImageAndListingAreUnchanged)
{
    auto nodes = std::make_unique<NodeArray>();
    std::vector<sLogicBlock> logic;
    for (int i = 0; i < 200; ++i)
        logic.push_back(block(source(i), 0));
    for (int level = 1; level <= kTopLevel; ++level)
        for (int c = 0; c < kColumns; ++c) {
            const QString id = columnBlock(c, level);
            const QString src = source((level * kColumns + c) % 200);
            if (level == 1)
                logic.push_back(block(id, 1, src + u',' + source((c * 37 + 11) % 200)));
            else if (id.startsWith(u'D'))
                logic.push_back(block(id, level, columnBlock(c, level - 1)));
            else
                logic.push_back(block(id, level, columnBlock(c, level - 1) + u' ' + src, (level + c) % 3 == 0));
        }
    for (int i = 0; i < 16; ++i)
        logic.push_back(block(QStringLiteral("ASPARE%1").arg(i), 1, source(i)));
    auto top = [](int c) { return columnBlock(c % kColumns, kTopLevel); };
    int outputNo = 0;
    for (int r = 0; r < 125; ++r) {
        sNode &n = (*nodes)[size_t(r)];
        n.typeCode = r < 100 ? 1 : 25;
        n.canAddress = uint8_t(r + 1);
        n.occupied = 1;
        n.name = QStringLiteral("Блок %1").arg(r + 1);
        if (r < 100) {
            n.inputs[0].recordKind = 2;
            n.inputs[0].identifier = source(2 * r);
            n.inputs[1].recordKind = 2;
            n.inputs[1].identifier = source(2 * r + 1);
        }
        for (int s = 0; s < (r < 100 ? 1 : 20); ++s, ++outputNo) {
            const QString id = QStringLiteral("%1%2").arg(s % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P")).arg(outputNo);
            n.outputs[size_t(s)].recordKind = 4;
            n.outputs[size_t(s)].identifier = id;
            logic.push_back(block(id, 24, r < 100 ? top(r) + u',' + top(r + 1) + u',' + top(r + 2) : top(s)));
        }
    }
    bindSignals(*nodes);
    ASSERT_EQ(logic.size(), size_t(kMaxLogicBlocks));

    const LogicImageBuild r = buildLogicImage(*nodes, logic);
    ASSERT_TRUE(r.ok()) << logicFaultName(r.fault);
    EXPECT_EQ(r.length, 115762u);
    EXPECT_EQ(r.listing.size(), 51650);
    auto digest = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
    };
    EXPECT_EQ(digest(r.image), "ee476360e56d8ee7e5b9b78a39d1155e");
    EXPECT_EQ(digest(r.listing.join(u'\n').toUtf8()), "493128d5a3dfe11421f1eef16292e830");
    EXPECT_EQ(r.outputs.size(), 600);
}

} // namespace
