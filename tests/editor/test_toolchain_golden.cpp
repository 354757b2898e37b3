// The largest design the records allow, compiled into the logic image: the image and the
// listing are pinned by digest, so that work on the compiler's speed cannot change a byte.
#include "designgen/largestdesign.h"
#include "editor/logicimage.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tarmin;

namespace {

TEST(LargestDesign, ImageAndListingAreUnchanged)
{
    const designgen::LargestDesign d = designgen::makeLargestDesign();
    const NodeArray *nodes = d.nodes.get();
    const std::vector<sLogicBlock> &logic = d.logic;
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
