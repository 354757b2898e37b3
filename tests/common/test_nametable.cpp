#include "common/classinfo.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace tarmin;

namespace {

// Enough names that the table for them is made on a thread of its own.
constexpr size_t kLargeReserve = 300000;

std::vector<std::unique_ptr<Component>> namedComponents(int first, int count)
{
    std::vector<std::unique_ptr<Component>> out;
    for (int i = first; i < first + count; ++i) {
        out.push_back(std::make_unique<Component>());
        out.back()->setName(QStringLiteral("Memo%1").arg(i));
    }
    return out;
}

void expectAllFound(const NameTable &table, const std::vector<std::unique_ptr<Component>> &components)
{
    for (const auto &c : components)
        EXPECT_EQ(table.find(c->name().toUpper()), c.get()) << c->name().toStdString();
}

// Inserts and takes out one component until the table reserved ahead has taken the larger
// table (each insertion looks whether it is ready); bounded by work, the other thread is given
// the processor at each turn.
bool insertUntilGrown(NameTable &table, Component *c, size_t wanted)
{
    constexpr int kMostTurns = 50'000'000;
    for (int turn = 0; turn < kMostTurns && table.capacity() < wanted; ++turn) {
        table.insert(c);
        table.erase(c);
        std::this_thread::yield();
    }
    return table.capacity() >= wanted;
}

} // namespace

// Names entered before the large table is asked for, while it is made and after it took over
// are all found; a name entered twice is refused whichever table holds the first.
TEST(NameTable, ReservedAheadKeepsEveryName)
{
    NameTable table;
    const auto before = namedComponents(0, 100);
    for (const auto &c : before)
        table.insert(c.get());
    table.reserveAhead(kLargeReserve);
    const auto during = namedComponents(100, 50);
    for (const auto &c : during)
        EXPECT_EQ(table.insertUnique(c.get()), nullptr);
    Component spare;
    spare.setName(QStringLiteral("Spare"));
    ASSERT_TRUE(insertUntilGrown(table, &spare, kLargeReserve));
    const auto after = namedComponents(150, 50);
    for (const auto &c : after)
        table.insert(c.get());
    EXPECT_EQ(table.size(), 200u);
    expectAllFound(table, before);
    expectAllFound(table, during);
    expectAllFound(table, after);
    Component twin;
    twin.setName(QStringLiteral("MEMO3"));
    EXPECT_EQ(table.insertUnique(&twin), before[3].get());
    EXPECT_TRUE(table.erase(before[3].get()));
    EXPECT_EQ(table.find(QStringLiteral("memo3")), nullptr);
    EXPECT_EQ(table.find(QStringLiteral("Spare")), nullptr);
}

// A table copied, assigned, cleared or freed while its larger table is still being made keeps
// or drops its names as any table does (the sanitizers see the other thread's memory).
TEST(NameTable, CopiedClearedAndFreedWhileMadeAhead)
{
    const auto components = namedComponents(0, 20);
    auto table = std::make_unique<NameTable>();
    for (const auto &c : components)
        table->insert(c.get());
    table->reserveAhead(kLargeReserve);
    const NameTable copy = *table;
    NameTable assigned;
    assigned.reserveAhead(kLargeReserve);
    assigned = *table;
    NameTable moved = std::move(*table);
    table.reset();
    for (const NameTable *t : {&copy, static_cast<const NameTable *>(&assigned), static_cast<const NameTable *>(&moved)}) {
        EXPECT_EQ(t->size(), components.size());
        expectAllFound(*t, components);
    }
    moved.clear();
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(moved.find(QStringLiteral("Memo1")), nullptr);
    // A small table is reserved at once.
    NameTable small;
    small.reserveAhead(1000);
    EXPECT_GE(small.capacity(), 1000u);
}
