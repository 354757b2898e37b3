// The largest design the records allow, compiled into the logic image: the image and the
// listing are pinned by the expected files under tests/data/editor/largest, so that work on the
// compiler's speed cannot change a byte, and a change says where it starts.
#include "designgen/largestdesign.h"
#include "editor/logicimage.h"
#include "support/golden.h"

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
    EXPECT_TRUE(test::matchesGoldenBytes(r.image, "editor/largest/compile_logic.bin"));
    EXPECT_TRUE(test::matchesGoldenText(r.listing.join(u'\n'), "editor/largest/compile_listing.txt"));
    EXPECT_EQ(r.outputs.size(), 600);
}

} // namespace
