// Objects of character-printer reports: the cell grid they snap to, their fixed font, the
// text cut to the cells, printer commands, and their place in the registries.
#include "common/exception.h"
#include "report/ui/host/registries.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/registry.h"
#include "report/model/dmp.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// The fixture has no members, so the tests share only the set-up below, and each builds its own
// objects.
class DMPTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { InitReportObject(); }
};

TEST_F(DMPTest, MemoSnapsToCells)
{
    // The wanted values are whole cells of 9.6 by 17. First row: 20 / 9.6 = 2.08 gives 2 cells,
    // 19.2; 30 / 17 = 1.76 gives 2, 34; 50 / 9.6 = 5.2 gives 5, 48; 40 / 17 = 2.35 gives 2, 34. A
    // height of 8 is under half a line and becomes 0.
    struct Case {
        int align;
        double left, top, width, height;
        double wantLeft, wantTop, wantWidth, wantHeight;
    };
    // 24 / 9.6 = 2.5 goes to the even 2; right-aligned memos cut: 28 / 9.6 = 2.9 gives 2.
    const Case cases[] = {
        {baNone, 20, 30, 50, 40, 19.2, 34, 48, 34},
        {baNone, 24, 8.5, 14.4, 25.5, 19.2, 0, 19.2, 34},
        {baNone, 25, 60, 100, 8, 28.8, 68, 96, 0},
        {baRight, 28, 0, 9.6, 17, 19.2, 0, 9.6, 17},
        {baRight, 28.8, 0, 9.6, 17, 28.8, 0, 9.6, 17},
    };
    for (const Case &c : cases) {
        TqnvDMPMemoView memo;
        // The alignment goes first because it decides how the left edge snaps: 28 becomes 19.2
        // under baRight, where rounding would give 28.8.
        memo.SetAlign(c.align);
        memo.SetLeft(c.left);
        memo.SetTop(c.top);
        memo.SetWidth(c.width);
        memo.SetHeight(c.height);
        EXPECT_NEAR(memo.Left(), c.wantLeft, 1e-9) << c.left;
        EXPECT_NEAR(memo.Top(), c.wantTop, 1e-9) << c.top;
        EXPECT_NEAR(memo.Width(), c.wantWidth, 1e-9) << c.width;
        EXPECT_NEAR(memo.Height(), c.wantHeight, 1e-9) << c.height;
    }
}

TEST_F(DMPTest, PositionsOnTheGridStayAtEveryLoad)
{
    // Three cells as a file gives them back (3 x 9.6 is a little under 28.8 in binary).
    TqnvDMPMemoView memo;
    // A right-aligned left edge is cut, so a quotient a hair under 3 could fall to 2 and move the
    // memo a whole cell. Each pass feeds the result back in, so any such drift would show by the
    // end.
    memo.SetAlign(baRight);
    double left = 3 * 9.6;
    for (int i = 0; i < 5; ++i) {
        memo.SetLeft(left);
        left = memo.Left();
    }
    EXPECT_NEAR(left, 28.8, 1e-9);

    TqnvDMPLineView line;
    line.SetTop(20);
    line.SetTop(line.Top());
    EXPECT_NEAR(line.Top(), 25.5, 1e-9);
}

TEST_F(DMPTest, LinesRunThroughCellMiddles)
{
    struct Case {
        int align;
        double left, width;
        double wantLeft, wantWidth;
    };
    // The third row tells cutting from rounding: -15 / 9.6 = -1.56 is cut to -1, and -9.6 less
    // half a cell is -14.4, while rounding to -2 would end at -24.
    const Case cases[] = {
        {baNone, 20, 50, 24, 48},      // cell 2 plus half; 50 / 9.6 = 5.2 rounds to 5
        {baNone, -5, 10, -4.8, 9.6},   // negative: cut toward zero, then half a cell back
        {baNone, -15, 10, -14.4, 9.6},
        {baRight, 24, 10, 14.4, 9.6},  // 2.5 rounds to 2, half a cell back
        {baWidth, 0, 57, 4.8, 48},     // width cut: 5.9 gives 5
    };
    for (const Case &c : cases) {
        TqnvDMPLineView line;
        line.SetAlign(c.align);
        line.SetLeft(c.left);
        line.SetWidth(c.width);
        // Unlike a memo's height, a line's height is kept as given, here well under one cell.
        line.SetHeight(3.3);
        EXPECT_NEAR(line.Left(), c.wantLeft, 1e-9) << c.left;
        EXPECT_NEAR(line.Width(), c.wantWidth, 1e-9) << c.width;
        EXPECT_NEAR(line.Height(), 3.3, 1e-9);
    }
    TqnvDMPLineView line;
    line.SetTop(20);
    EXPECT_NEAR(line.Top(), 25.5, 1e-9);
}

TEST_F(DMPTest, CommandSnapsAndTurnsIntoCharacters)
{
    // A command snaps to cell corners as a memo does, without the half cell of a line: 25 / 9.6 =
    // 2.6 gives 3 cells, 28.8. Its width is not snapped.
    TqnvDMPCommand command;
    command.SetLeft(25);
    command.SetTop(30);
    command.SetWidth(3.3);
    EXPECT_NEAR(command.Left(), 28.8, 1e-9);
    EXPECT_NEAR(command.Top(), 34, 1e-9);
    EXPECT_NEAR(command.Width(), 3.3, 1e-9);

    // Characters 27 and 64, the result wanted from both notations: decimal codes after #, or pairs
    // of hex digits in either case (1B is 27, 40 is 64). In "1B4" the odd last digit has no
    // partner and is dropped.
    const QString escAt = QString(QChar(27)) + QChar(64);
    struct Case {
        const char *command;
        QString want;
    };
    const Case cases[] = {{"#27#64", escAt}, {"1B40", escAt}, {"1b40", escAt}, {"1B4", QString(QChar(27))}, {"", QString()}};
    for (const Case &c : cases) {
        command.SetCommand(QLatin1String(c.command));
        EXPECT_EQ(command.ToChr(), c.want) << c.command;
    }
    // A code that is not a number, an empty code between two #, and a digit outside hex must each
    // raise a conversion error, not give a partial result.
    for (const char *bad : {"#27#x", "#27##64", "1G40"}) {
        command.SetCommand(QLatin1String(bad));
        try {
            command.ToChr();
            // Reached only when ToChr returns without throwing.
            ADD_FAILURE() << bad;
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EConvertError")) << bad;
        }
    }
}

TEST_F(DMPTest, MemoFontIsTheCellFont)
{
    TqnvDMPMemoView memo;
    EXPECT_EQ(memo.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo.Font()->Size(), 12);
    EXPECT_EQ(memo.Font()->Style(), 0);
    EXPECT_EQ(memo.LineSpacing(), 1);
    EXPECT_EQ(memo.GapX(), 0);
    EXPECT_EQ(memo.GapY(), 0);
    EXPECT_EQ(memo.CharSpacing(), 0);
    EXPECT_TRUE(memo.ParentFont());

    // Condensed has no counterpart in the font's own style, so only bold and underline arrive
    // there. Setting a style also ends ParentFont, which was true on the new memo.
    memo.SetFontStyle(fsxBold | fsxUnderline | fsxCondensed);
    EXPECT_EQ(memo.Font()->Style(), fsBold | fsUnderline);
    EXPECT_FALSE(memo.ParentFont());
}

TEST_F(DMPTest, PageStyleReachesObjectsThatFollowIt)
{
    TqnvDMPPage page;
    auto *band = new TqnvMasterData;
    band->SetParent(&page);
    auto *follows = new TqnvDMPMemoView;
    follows->SetParent(band);
    auto *own = new TqnvDMPMemoView;
    own->SetParent(band);
    // This comes before the page's style is set, so the later change has to pass this memo by.
    own->SetFontStyle(fsxItalic);
    auto *line = new TqnvDMPLineView;
    line->SetParent(band);

    // Set after the tree is built: the style must travel down through the band, which lies between
    // the page and the objects.
    page.SetFontStyle(fsxBold);
    EXPECT_EQ(page.Font()->Style(), fsBold);
    EXPECT_EQ(page.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(follows->FontStyle(), fsxBold);
    EXPECT_EQ(follows->Font()->Style(), fsBold);
    EXPECT_TRUE(follows->ParentFont());
    EXPECT_EQ(own->FontStyle(), fsxItalic);
    EXPECT_EQ(own->Font()->Style(), fsItalic);
    EXPECT_EQ(line->FontStyle(), fsxBold);

    // A memo put on the page later takes the page's style at once.
    auto *late = new TqnvDMPMemoView;
    // The page's style is not set again here, so joining the band must itself fetch it.
    late->SetParent(band);
    EXPECT_EQ(late->FontStyle(), fsxBold);
}

TEST_F(DMPTest, OutboundTextIsCutToTheCells)
{
    // Room for three characters by two lines: "abcdef" loses its end, "xy" is not padded, and
    // "third" is dropped. The last line kept still ends in a line break. With no height there is
    // no line, and the text is empty.
    TqnvDMPMemoView memo;
    memo.SetWidth(3 * 9.6);
    memo.SetHeight(2 * 17);
    memo.SetText(QStringLiteral("abcdef\r\nxy\r\nthird"));
    EXPECT_EQ(memo.GetoutBoundText(), QStringLiteral("abc\r\nxy\r\n"));
    memo.SetHeight(0);
    EXPECT_EQ(memo.GetoutBoundText(), QString());
}

TEST_F(DMPTest, PagePaperHoldsWholeCells)
{
    TqnvDMPPage page;
    page.SetDefaults();
    // A4 210 x 297 mm: 82.7 characters and 66.0 lines, cut down.
    EXPECT_NEAR(page.PaperWidth() * kUnitsPerMm, 82 * 9.6, 1e-6);
    EXPECT_NEAR(page.PaperHeight() * kUnitsPerMm, 66 * 17, 1e-6);
    // Margins are one cell, a character at the sides and a line at top and bottom, divided by
    // kUnitsPerMm because the page holds millimetres.
    EXPECT_NEAR(page.LeftMargin(), 9.6 / kUnitsPerMm, 1e-9);
    EXPECT_NEAR(page.RightMargin(), 9.6 / kUnitsPerMm, 1e-9);
    EXPECT_NEAR(page.TopMargin(), 17 / kUnitsPerMm, 1e-9);
    EXPECT_NEAR(page.BottomMargin(), 17 / kUnitsPerMm, 1e-9);

    // The setters round instead: 100 mm is 39.4 characters and 22.2 lines.
    page.SetPaperWidth(100);
    page.SetPaperHeight(100);
    EXPECT_NEAR(page.PaperWidth() * kUnitsPerMm, 39 * 9.6, 1e-6);
    EXPECT_NEAR(page.PaperHeight() * kUnitsPerMm, 22 * 17, 1e-6);
    // The same A4 sheet ends one character wider than after SetDefaults, since 82.7 is rounded to
    // 83 here and cut to 82 there.
    page.SetPaperSize(9); // A4 again
    EXPECT_NEAR(page.PaperWidth() * kUnitsPerMm, 83 * 9.6, 1e-6);
}

TEST_F(DMPTest, TemplatesKeepTheObjectsAndBandsSnapOnTheirPage)
{
    // FontStyle 1 reads back as bold and 2 as italic. The memo has its own style with ParentFont
    // off, while the line names none and so must take the page's bold.
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="" DotMatrixReport="True">
<TqnvDMPPage Name="Page1" FontStyle="1">
<TqnvMasterData Name="MasterData1" Height="40" Top="30" Width="700" RowCount="1">
<TqnvDMPMemoView Name="DMPMemo1" Left="20" Top="0" Width="96" Height="17" FontStyle="2" ParentFont="False" Text="Hello"/>
<TqnvDMPLineView Name="DMPLine1" Left="0" Top="20" Width="96" Height="0"/>
<TqnvDMPCommand Name="DMPCommand1" Left="0" Top="0" Command="#27#64"/>
</TqnvMasterData>
</TqnvDMPPage>
</TqnvReport>)";
    TqnvReport report;
    // QBuffer needs a pointer to a non-const array and reads from it directly, so this copy must
    // live as long as the buffer.
    QByteArray bytes = xml;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
    auto *page = dynamic_cast<TqnvDMPPage *>(report.FindObject(QStringLiteral("Page1")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FontStyle(), fsxBold);
    auto *band = dynamic_cast<TqnvBand *>(report.FindObject(QStringLiteral("MasterData1")));
    ASSERT_NE(band, nullptr);
    // The band is an ordinary TqnvMasterData, yet it snaps on this page: 30 / 17 = 1.76 gives 2
    // lines, 34.
    EXPECT_NEAR(band->Top(), 34, 1e-9);
    auto *memo = dynamic_cast<TqnvDMPMemoView *>(report.FindObject(QStringLiteral("DMPMemo1")));
    ASSERT_NE(memo, nullptr);
    EXPECT_NEAR(memo->Left(), 19.2, 1e-9);
    EXPECT_EQ(memo->FontStyle(), fsxItalic);
    EXPECT_EQ(memo->Text(), QStringLiteral("Hello"));
    auto *line = dynamic_cast<TqnvDMPLineView *>(report.FindObject(QStringLiteral("DMPLine1")));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->Top(), 25.5, 1e-9);
    EXPECT_EQ(line->FontStyle(), fsxBold);
    auto *command = dynamic_cast<TqnvDMPCommand *>(report.FindObject(QStringLiteral("DMPCommand1")));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->ToChr().size(), 2);

    // Saved and read again, nothing moves.
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    report.SaveToStream(saved);
    TqnvReport again;
    QByteArray savedBytes = saved.data();
    QBuffer in(&savedBytes);
    in.open(QIODevice::ReadOnly);
    again.LoadFromStream(in);
    auto *memo2 = dynamic_cast<TqnvDMPMemoView *>(again.FindObject(QStringLiteral("DMPMemo1")));
    ASSERT_NE(memo2, nullptr);
    EXPECT_NEAR(memo2->Left(), 19.2, 1e-9);
    EXPECT_EQ(memo2->FontStyle(), fsxItalic);
    // ParentFont has to survive the saving as well, because a memo that follows its parent takes
    // the page's bold in place of its own italic.
    EXPECT_FALSE(memo2->ParentFont());
}

TEST_F(DMPTest, ObjectsAreRegisteredUnderTheirCategory)
{
    const TqnvObjectCollection &objects = GlobalObjectCollection();
    struct Want {
        const ClassInfo *cls;
        int image;
    };
    const Want wants[] = {{&TqnvDMPMemoView::staticClassInfo(), 2}, {&TqnvDMPLineView::staticClassInfo(), 5},
                          {&TqnvDMPCommand::staticClassInfo(), 21}};
    for (const Want &w : wants) {
        // Counting over the whole collection catches a class registered twice as well as one left
        // out. Entries are matched by the address of their class info, not by name.
        int found = 0;
        for (int i = 0; i < objects.Count(); ++i) {
            const TqnvObjectItem &item = objects.GetObjectItem(i);
            if (item.ClassRef != w.cls)
                continue;
            ++found;
            EXPECT_EQ(item.ButtonImageIndex, w.image);
            EXPECT_EQ(item.Category, TqnvObjectCategories(ctDMP));
            EXPECT_TRUE(item.ButtonHint.isEmpty());
            EXPECT_TRUE(item.CategoryName.isEmpty());
            EXPECT_EQ(item.Flags, 0);
        }
        EXPECT_EQ(found, 1) << w.cls->name.toStdString();
    }
    // The page is looked up by class name instead, and the loop above does not look for it among
    // the object items.
    EXPECT_NE(FindClass(QStringLiteral("TqnvDMPPage")), nullptr);
}

} // namespace
