#include "report/base/environment.h"
#include "report/base/resources.h"
#include "report/model/datasets.h"
#include "report/model/registry.h"
#include "report/model/reportinit.h"
#include "report/model/reportrunner.h"
#include "report/model/variables.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Writes its name into a shared log when it goes.
struct Logged {
    QStringList *log = nullptr;
    QString name;
    ~Logged()
    {
        if (log)
            *log << name;
    }
};
template <int N>
struct Part : Logged {};

} // namespace

TEST(ReportEnvironment, TearsDownPartsAndStepsLastFirst)
{
    QStringList log;
    {
        ReportEnvironment env;
        env.install(std::make_unique<Part<1>>()).log = &log;
        env.get<Part<1>>().name = QStringLiteral("first");
        EXPECT_TRUE(env.beginStep("step", [&log] { log << QStringLiteral("step"); }));
        EXPECT_FALSE(env.beginStep("step", [&log] { log << QStringLiteral("again"); }));
        EXPECT_TRUE(env.hasStep("step"));
        Part<2> &second = env.get<Part<2>>();
        second.log = &log;
        second.name = QStringLiteral("second");
        // Replacing a part frees the old one at once.
        auto third = std::make_unique<Part<1>>();
        third->log = &log;
        third->name = QStringLiteral("replacement");
        env.install(std::move(third));
        EXPECT_EQ(log, QStringList{QStringLiteral("first")});
    }
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("replacement"), QStringLiteral("second"), QStringLiteral("step")}));
}

TEST(ReportEnvironment, StepUndoneEarlyRunsOnceAndMayRunAgain)
{
    int undone = 0;
    ReportEnvironment env;
    EXPECT_TRUE(env.beginStep("s", [&undone] { ++undone; }));
    env.undoStep("s");
    env.undoStep("s");
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(env.hasStep("s"));
    EXPECT_TRUE(env.beginStep("s", [&undone] { ++undone; }));
}

TEST(ReportEnvironment, NestedEnvironmentHasItsOwnStateAndGivesTheOuterBack)
{
    ReportEnvironment outer;
    InitReportObject();
    ASSERT_NE(GlobalVariables(), nullptr);
    GlobalVariables()->SetVariables(QStringLiteral("Name"), QStringLiteral("outer"));
    const ClassInfo *reportClass = FindClass(QStringLiteral("TqnvReport"));
    ASSERT_NE(reportClass, nullptr);
    {
        ReportEnvironment inner;
        EXPECT_EQ(&ReportEnvironment::current(), &inner);
        EXPECT_EQ(GlobalVariables(), nullptr);
        EXPECT_EQ(GlobalDataSetList(), nullptr);
        EXPECT_EQ(FindClass(QStringLiteral("TqnvReport")), nullptr);
        InitReportObject();
        EXPECT_EQ(FindClass(QStringLiteral("TqnvReport")), reportClass);
        EXPECT_LT(GlobalVariables()->IndexOf(QStringLiteral("Name")), 0);
        CurrentReportRunner().ClearPages = [](TqnvPreviewPages &) {};
    }
    EXPECT_EQ(&ReportEnvironment::current(), &outer);
    EXPECT_FALSE(CurrentReportRunner().ClearPages);
    EXPECT_EQ(GlobalVariables()->Variables(QStringLiteral("Name")).toString(), QStringLiteral("outer"));
    EXPECT_EQ(GlobalResources().Get(QStringLiteral("mbError")), QStringLiteral("Error"));
    // Done takes the report object, the views and the core down; Init brings them back.
    DoneReportObject();
    EXPECT_EQ(FindClass(QStringLiteral("TqnvReport")), nullptr);
    EXPECT_EQ(GlobalVariables(), nullptr);
    InitReportObject();
    EXPECT_EQ(FindClass(QStringLiteral("TqnvReport")), reportClass);
    EXPECT_NE(GlobalDataSetList(), nullptr);
}

// A part is found as the environment holds it now, whatever was asked before: after it was
// replaced, dropped and installed again, in the environment asked rather than another of the
// same thread, not in an environment made later at a dropped one's address, and on another
// thread that asked before the change.
TEST(ReportEnvironment, FindGivesThePartHeldNow)
{
    using P = Part<3>;
    ReportEnvironment outer;
    EXPECT_EQ(outer.find<P>(), nullptr);
    P *first = &outer.install(std::make_unique<P>());
    EXPECT_EQ(outer.find<P>(), first);
    outer.remove<P>();
    EXPECT_EQ(outer.find<P>(), nullptr);
    P *second = &outer.install(std::make_unique<P>());
    EXPECT_EQ(outer.find<P>(), second);

    std::optional<ReportEnvironment> inner;
    inner.emplace();
    EXPECT_EQ(inner->find<P>(), nullptr);
    P *own = &inner->install(std::make_unique<P>());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(outer.find<P>(), second);
        EXPECT_EQ(inner->find<P>(), own);
    }
    const ReportEnvironment *address = &*inner;
    inner.reset();
    inner.emplace();
    ASSERT_EQ(&*inner, address) << "the next environment takes the same place";
    // As many changes as the dropped one had seen when it answered.
    inner->install(std::make_unique<Part<4>>());
    EXPECT_EQ(inner->find<P>(), nullptr);
    inner.reset();

    std::promise<void> changed;
    std::promise<P *> before;
    std::future<P *> seenBefore = before.get_future();
    std::future<P *> seenAfter = std::async(std::launch::async, [&outer, &before, done = changed.get_future()]() mutable {
        before.set_value(outer.find<P>());
        done.wait();
        return outer.find<P>();
    });
    EXPECT_EQ(seenBefore.get(), second);
    P *third = &outer.install(std::make_unique<P>());
    changed.set_value();
    EXPECT_EQ(seenAfter.get(), third);
}
