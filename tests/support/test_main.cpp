// Test entry: one QApplication on the offscreen platform, so that tests of forms and of
// headless code run alike without a display.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/testenv.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    tarmin::test::initProcess();
    return RUN_ALL_TESTS();
}
