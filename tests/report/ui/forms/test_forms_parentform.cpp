// The hidden parent form of dialog controls and the report's cursors.
#include "report/ui/forms/parentform.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

TEST(ParentFormTest, HostsControlsUntilTheEndAndThenLetsThemGo)
{
    QWidget *form = ParentForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(ParentForm(), form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(form->internalWinId(), 0u);

    auto control = std::make_unique<QWidget>(form);
    QPointer<QWidget> watched(form);
    FreeParentForm();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(control->parentWidget(), nullptr); // detached, still alive for its owner
    FreeParentForm();                            // nothing left to free
    EXPECT_TRUE(ParentForm());                   // made again on next use
    FreeParentForm();
}

TEST(ParentFormTest, CursorNumbersMapToTheReportsAndTheToolkitsShapes)
{
    const struct {
        int id;
        Qt::CursorShape shape;
    } cases[] = {{150, Qt::OpenHandCursor}, {151, Qt::BitmapCursor},       {152, Qt::BitmapCursor},
                 {0, Qt::ArrowCursor},      {-21, Qt::PointingHandCursor}, {-11, Qt::WaitCursor},
                 {999, Qt::ArrowCursor}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportCursor(c.id).shape(), c.shape) << c.id;
    EXPECT_EQ(ReportCursor(151).hotSpot(), QPoint(12, 12));
    EXPECT_EQ(ReportCursor(152).hotSpot(), QPoint(1, 1));
}

} // namespace
