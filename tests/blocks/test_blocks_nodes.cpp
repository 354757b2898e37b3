/*
 * Checks that a new NodeArray holds only free blocks, and that signals bound once still lead to
 * the right block after the whole array is copied.
 */
#include "blocks/nodes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;

TEST(BlockModel, NewArrayIsFree)
{
    auto nodes = std::make_unique<NodeArray>();
    for (const sNode &n : *nodes) {
        EXPECT_EQ(n.typeCode, 0);
        EXPECT_EQ(n.canAddress, 0);
        EXPECT_EQ(n.occupied, 0);
        EXPECT_TRUE(n.name.isEmpty());
        for (const sSignal &s : n.inputs)
            EXPECT_EQ(s.node, -1);
    }
}

TEST(BlockModel, SignalsFollowTheirBlockIntoACopy)
{
    auto a = std::make_unique<NodeArray>();
    bindSignals(*a);
    (*a)[4].name = QStringLiteral("Блок 5");
    (*a)[4].inputs[3].name = QStringLiteral("Вход");
    auto b = std::make_unique<NodeArray>(*a);
    // The copy's signal names its block in the array it lives in, never the source array.
    sNode *block = blockOf(*b, (*b)[4].inputs[3]);
    // No second bindSignals is needed for the copy, as blockOf searches the array it is given.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, &(*b)[4]);
    EXPECT_EQ((*b)[4].inputs[3].index, 3);
    EXPECT_EQ((*b)[4].outputs[19].index, 19);
    // A signal that was never bound belongs to no block, so callers must expect null.
    sSignal loose;
    EXPECT_EQ(blockOf(*b, loose), nullptr);
}
