// Test entry: one QApplication on the offscreen platform, so that tests of forms and of
// headless code run alike without a display, and one report environment for the whole program,
// as the program makes one: a test that needs a clean one makes its own inside it.
#include <QApplication>
#include <gtest/gtest.h>

#include "report/base/environment.h"
#include "support/testenv.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Made after the application so that it goes first: its printers and windows' hooks must
    // not outlive the application they belong to.
    tarmin::report::ReportEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    tarmin::test::initProcess();
    return RUN_ALL_TESTS();
}
