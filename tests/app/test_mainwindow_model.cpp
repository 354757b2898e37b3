/*
 * Checks that a newly built MainModel and one that was written to and then reset look the same.
 * One helper spells out the expected state and runs twice, before the fields are dirtied and again
 * after resetToCreation, so construction and reset answer to the same list.
 */
#include "app/core/mainmodel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;

namespace {

void expectCreationState(const MainModel &m)
{
    for (const sNode &n : m.nodes)
        EXPECT_EQ(n.occupied, 0);
    EXPECT_EQ(m.configLength, 0);
    EXPECT_EQ(m.logicLength, 0);
    EXPECT_EQ(m.importDataFlag, 0);
    EXPECT_EQ(m.noDeviceData, 1);
    EXPECT_EQ(m.noEvents, 1);
    EXPECT_EQ(m.paramRowCount, 0);
    EXPECT_EQ(m.logicBlockCount, 0);
    EXPECT_EQ(m.failedPollCount, 0);
    EXPECT_EQ(m.eventEntryCount, 0);
    EXPECT_EQ(m.faultEntryCount, 0);
    EXPECT_TRUE(m.listing.isEmpty());
    for (const QString &h : m.headerTexts)
        EXPECT_TRUE(h.isEmpty());
    // ASSERT stops at the first wrong byte, where EXPECT would report each one of a large array.
    // It leaves this helper only; the calling test goes on.
    for (uint8_t b : m.configImage)
        ASSERT_EQ(b, 0);
    for (uint8_t b : m.logicImage)
        ASSERT_EQ(b, 0);
    for (const auto &t : m.statusTables)
        for (uint8_t b : t)
            ASSERT_EQ(b, 0);
    for (int32_t k : m.rowKinds)
        EXPECT_EQ(k, RowTypedValue);
    for (const sRange &r : m.projectRanges)
        for (const QString &id : r.List)
            ASSERT_TRUE(id.isEmpty());
}

} // namespace

TEST(MainModel, CreationStateAndItsRestoration)
{
    auto m = std::make_unique<MainModel>();
    expectCreationState(*m);

    // Dirty every kind of field, then restore.
    m->nodes[4].occupied = 1;
    m->nodes[4].name = QStringLiteral("Блок");
    m->configImage[100] = 7;
    // High indexes, here and in the tables below, catch a reset that clears just the front of an
    // array.
    m->logicImage[131071] = 9;
    m->configLength = 284;
    m->logicLength = 64;
    m->importDataFlag = 1;
    m->noDeviceData = 0;
    m->noEvents = 0;
    m->statusTables[1][126] = 0xFF;
    m->rowKinds[39] = RowEllipsis;
    m->paramRowCount = 5;
    m->logicBlockCount = 3;
    m->projectRanges[24].List[499] = QStringLiteral("X");
    m->failedPollCount = 2;
    m->eventEntryCount = 10;
    m->faultEntryCount = 4;
    m->headerTexts[3] = QStringLiteral("Объект");
    m->listing << QStringLiteral("NODE,0,Блок");
    m->resetToCreation();
    expectCreationState(*m);
}
