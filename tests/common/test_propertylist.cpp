#include "common/classinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tarmin;

namespace {

PropInfo named(const char *name)
{
    PropInfo p;
    p.name = QLatin1String(name);
    return p;
}

// What a maker saw: how often it ran, and how long the list was when its own class was read
// from inside it.
struct Making {
    const ClassInfo *info = nullptr;
    std::atomic<int> runs{0};
    size_t seenInside = 0;
};

void makeFour(std::vector<PropInfo> &list, const void *context)
{
    auto *making = static_cast<Making *>(const_cast<void *>(context));
    ++making->runs;
    for (const char *name : {"Left", "Top", "Width", "Height"})
        list.push_back(named(name));
    making->seenInside = making->info->properties.size();
}

void makeTag(std::vector<PropInfo> &list, const void *context)
{
    ++static_cast<Making *>(const_cast<void *>(context))->runs;
    list.push_back(named("Tag"));
}

} // namespace

// A class described on first use is described once, whichever threads ask first and at once;
// every one of them sees the whole list in its order, and the maker reading its own class sees
// what it has made so far without starting again.
TEST(PropertyList, MadeOnceForThreadsAskingTogether)
{
    ClassInfo info;
    Making making;
    making.info = &info;
    info.properties.makeLater(&makeFour, &making);
    EXPECT_EQ(making.runs, 0);
    std::vector<std::thread> threads;
    std::atomic<int> whole{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&info, &whole] {
            const PropInfo *found = info.findProperty(QStringLiteral("height"));
            if (info.properties.size() == 4 && found == &info.properties[3] && info.properties[0].name == QLatin1String("Left"))
                ++whole;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(making.runs, 1);
    EXPECT_EQ(making.seenInside, 4u);
    EXPECT_EQ(whole, 8);
}

// Whatever replaces or copies a list not yet made acts on the list as it would have been made.
TEST(PropertyList, CopyAndReplaceBeforeFirstUse)
{
    Making making;
    ClassInfo original;
    original.properties.makeLater(&makeTag, &making);
    const ClassInfo copy = original; // made by the copy, kept by both
    EXPECT_EQ(making.runs, 1);
    ASSERT_EQ(copy.properties.size(), 1u);
    EXPECT_EQ(original.properties[0].name, QLatin1String("Tag"));
    EXPECT_EQ(making.runs, 1);

    ClassInfo cleared;
    cleared.properties.makeLater(&makeTag, &making);
    cleared.properties.clear();
    cleared.properties.push_back(named("Own"));
    ASSERT_EQ(cleared.properties.size(), 1u);
    EXPECT_EQ(cleared.properties[0].name, QLatin1String("Own"));

    ClassInfo assigned;
    assigned.properties.makeLater(&makeTag, &making);
    assigned.properties = {named("A"), named("B")};
    EXPECT_EQ(assigned.properties.size(), 2u);
    EXPECT_EQ(assigned.properties.back().name, QLatin1String("B"));
}
