// The preview's own controls: the flat combo box (its list's size and side, its looks, the
// density it follows) as the preview window's zoom box.
#include "report/ui/preview/flatcombo.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/preview/treepanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

TEST(FlatComboBox, ListPlacement)
{
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        QRect control;
        int listWidth, itemCount, dropDownCount;
        QRect expected;
        bool up;
    };
    // Rows of 15 pixels, a font 13 high.
    const Case cases[] = {
        // As wide as the box when no width is given; eight rows at most.
        {{100, 100, 56, 20}, 0, 12, 8, {100, 120, 56, 122}, false},
        {{100, 100, 56, 20}, 100, 3, 8, {100, 120, 100, 47}, false},
        // No rows to show, or no count: one row.
        {{100, 100, 56, 20}, 0, 0, 8, {100, 120, 56, 17}, false},
        {{100, 100, 56, 20}, 0, 5, 0, {100, 120, 56, 17}, false},
        // Near the screen's bottom the list opens above the box.
        {{100, 700, 56, 20}, 0, 8, 8, {100, 578, 56, 122}, true},
        {{100, 659, 56, 20}, 0, 8, 8, {100, 679, 56, 122}, false},
        {{100, 660, 56, 20}, 0, 8, 8, {100, 538, 56, 122}, true},
    };
    for (const Case &c : cases) {
        const TqnvListPlacement p = PlaceDropDownList(c.control, screen, c.listWidth, 15, c.itemCount, c.dropDownCount, 13);
        EXPECT_EQ(p.Rect, c.expected) << c.control.top() << " " << c.listWidth << " " << c.itemCount;
        EXPECT_EQ(p.Up, c.up) << c.control.top();
    }
}

TEST(FlatComboBox, LooksFollowMouseFocusAndList)
{
    QWidget top;
    auto *other = new QLineEdit(&top);
    auto *box = new TqnvComboBox(&top);
    box->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("100%")});
    box->setGeometry(10, 10, 80, 22);
    top.resize(200, 100);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    other->setFocus();
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Normal);
    // The edit part sits inside the frame and leaves the button free.
    EXPECT_EQ(box->lineEdit()->geometry(), QRect(3, 3, 80 - box->ButtonWidth() - 8, 16));
    EXPECT_EQ(box->ButtonRect(), QRect(QPoint(80 - box->ButtonWidth() - 3, 1), QPoint(78, 20)));

    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Normal);
    box->lineEdit()->setFocus();
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Hot);
    other->setFocus();

    box->showPopup();
    EXPECT_TRUE(box->ListOpen());
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Pressed);
    // A list as wide as the box when no width is set.
    EXPECT_EQ(box->ListRect().width(), 80);
    box->hidePopup();
    EXPECT_FALSE(box->ListOpen());
    box->SetListWidth(100);
    box->showPopup();
    EXPECT_EQ(box->ListRect().width(), 100);
    EXPECT_EQ(box->view()->parentWidget()->width(), 100);
    box->hidePopup();

    box->setEnabled(false);
    EXPECT_EQ(box->CurrentLook(), TqnvComboBox::Look::Disabled);
    box->setEnabled(true);
    box->SetReadOnly(true);
    EXPECT_TRUE(box->lineEdit()->isReadOnly());
}

TEST(FlatComboBox, DensityScalesButtonAndListWidth)
{
    TqnvComboBox box;
    ASSERT_EQ(box.CurrentPPI(), 96);
    EXPECT_EQ(box.ButtonWidth(), 11);
    box.SetListWidth(100);
    box.DPIChanged(144);
    EXPECT_EQ(box.ButtonWidth(), 17);
    EXPECT_EQ(box.ListWidth(), 100);
    // A second change scales from 96 again, not from the width it had.
    box.DPIChanged(192);
    EXPECT_EQ(box.ButtonWidth(), 22);
    EXPECT_EQ(box.ListWidth(), 100);
}

} // namespace

namespace {

// The outline's tree panel: its tree's corner button hides and shows the tool strip, the strip
// goes above or below the tree with the button, and a drop-down tool button opens its menu.
TEST(TreePanel, ExpandButtonHidesTheStripOnEitherSide)
{
    TqnvTreePanel panel;
    panel.resize(200, 300);
    panel.TreeView()->SetDrawExpandButton(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TqnvTreeView *tree = panel.TreeView();
    const int cw = tree->viewport()->width();
    EXPECT_EQ(tree->ExpandButtonRect(), QRect(QPoint(cw - 20, 2), QPoint(cw - 4, 18)));
    EXPECT_TRUE(tree->ExpandButtonState());
    int clicks = 0;
    QObject::connect(tree, &TqnvTreeView::ExpandButtonClick, [&] { ++clicks; });
    // The rectangle's far corner still hits it; one pixel past does not.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cw - 4, 18));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(panel.ToolVisible());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cw - 3, 18));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cw - 10, 10));
    EXPECT_TRUE(panel.ToolVisible());

    panel.SetToolPanelAlign(TqnvToolAlign::ftaBottom);
    QApplication::processEvents();
    EXPECT_EQ(tree->ExpandButtonAlign(), TqnvToolAlign::ftaBottom);
    EXPECT_GT(panel.ToolPanel()->y(), tree->y());
    const int ch = tree->viewport()->height();
    EXPECT_EQ(tree->ExpandButtonRect(), QRect(QPoint(cw - 20, ch - 18), QPoint(cw - 4, ch - 2)));
    // Without the button drawn, the corner is the tree's.
    tree->SetDrawExpandButton(false);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cw - 10, ch - 10));
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(panel.ToolVisible());
}

// The filter box: the clear mark shows with text and empties the box when clicked, the frame
// lights while the box is focused, and the strip's filter symbols are its images on the
// filter colour.
TEST(TreePanel, FilterBoxClearsFromItsMarkAndShowsItsSymbols)
{
    TqnvTreePanel panel;
    panel.resize(300, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TqnvFilterEdit *filter = panel.FilterEdit();
    filter->setFixedSize(120, 20);
    QApplication::processEvents();
    QStringList heard;
    QObject::connect(filter, &TqnvFilterEdit::FilterChanged, [&](const QString &t) { heard << t; });
    EXPECT_EQ(filter->EditRect(), QRect(1, 2, 100, 19)) << "no text: the edit reaches the left edge";
    filter->setText(QStringLiteral("ab"));
    EXPECT_TRUE(filter->ClearBtnActive());
    EXPECT_EQ(filter->EditRect(), QRect(20, 2, 80, 19)) << "with text: the clear mark before it";
    EXPECT_EQ(filter->EditControl()->geometry(), filter->EditRect());
    QTest::mouseClick(filter, Qt::LeftButton, {}, QPoint(25, 10)); // past the mark: nothing
    EXPECT_EQ(filter->text(), QStringLiteral("ab"));
    QTest::mouseClick(filter, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(filter->text(), QString());
    EXPECT_FALSE(filter->ClearBtnActive());
    EXPECT_EQ(heard, QStringList({"ab", ""}));

    filter->EditControl()->setFocus();
    QApplication::processEvents();
    if (filter->EditControl()->hasFocus()) { // the offscreen platform gives focus to an active window only
        EXPECT_TRUE(filter->FrameIsActive());
    }

    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    panel.SetFilterColor(Qt::yellow);
    panel.SetFilterActiveImageIndex(0);
    panel.SetFilterUnactiveImageIndex(1);
    EXPECT_TRUE(filter->BitmapActive().isNull()) << "no images yet: no symbols";
    panel.SetToolImageList({red, clear});
    EXPECT_EQ(filter->BitmapActive().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(filter->BitmapUnactive().pixelColor(3, 3), QColor(Qt::yellow)) << "a clear image shows the filter colour";
    const QImage shot = filter->grab().toImage();
    const QColor symbolAt = shot.pixelColor(filter->width() - 5, 10);
    EXPECT_TRUE(symbolAt == QColor(Qt::red) || symbolAt == QColor(Qt::yellow)) << symbolAt.name().toStdString();
}

TEST(TreePanel, DropDownButtonIsWiderAndOpensItsMenu)
{
    TqnvToolPanel tools;
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    QToolButton *plain = tools.AddButton(QIcon(), QStringLiteral("plain"), 1);
    QToolButton *drop = tools.AddDropDownButton(QIcon(), QStringLiteral("drop"), 2, &menu);
    EXPECT_EQ(drop->width(), plain->width() + 16);
    EXPECT_EQ(drop->menu(), &menu);
    EXPECT_EQ(tools.TotalButtonWidth(), 2 * plain->width() + 16);
}

} // namespace
