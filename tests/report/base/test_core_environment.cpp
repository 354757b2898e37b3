#include "report/base/environment.h"
#include "report/base/resources.h"
#include "report/model/datasets.h"
#include "report/model/registry.h"
#include "report/model/reportinit.h"
#include "report/model/reportrunner.h"
#include "report/model/variables.h"

#include <QStringList>
#include <gtest/gtest.h>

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
