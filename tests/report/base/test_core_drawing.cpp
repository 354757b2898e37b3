// The controls' small shapes: where their pixels land and which pixels they leave alone.
#include "report/base/drawing.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace tarmin::report {
namespace {

const QColor kPaper(Qt::white);
const QColor kInk(Qt::black);

// Pixels start opaque white, because a fresh QImage is uninitialised and stray values could pass
// for ink.
QImage paper(int W, int H)
{
    QImage img(W, H, QImage::Format_ARGB32);
    img.fill(kPaper);
    return img;
}

// The match is exact, so a grey pixel from antialiasing does not count as ink.
bool inked(const QImage &Img, int X, int Y) { return Img.pixelColor(X, Y) == kInk; }

// The inked rows (or columns) with how many pixels each holds, from the first inked one.
QList<int> inkRuns(const QImage &Img, bool Rows)
{
    // Blank lines before the first ink are skipped, so an index here is not an image position.
    // Blank lines between inked ones stay as 0, and those after the last are trimmed below. Rows
    // holding 0, 0, 5, 0, 3, 0 give 5, 0, 3; a blank image gives an empty list.
    QList<int> runs;
    const int outer = Rows ? Img.height() : Img.width();
    const int inner = Rows ? Img.width() : Img.height();
    for (int a = 0; a < outer; ++a) {
        int n = 0;
        for (int b = 0; b < inner; ++b)
            n += inked(Img, Rows ? b : a, Rows ? a : b);
        if (n || !runs.isEmpty())
            runs << n;
    }
    while (!runs.isEmpty() && runs.last() == 0)
        runs.removeLast();
    return runs;
}

TEST(Drawing, ArrowTrianglesPointWhereAskedAndStayCentred)
{
    // In order, the four cases point down, up, right and left.
    const struct {
        bool reversed, horizontal;
        bool rows;          // the base runs along rows
        bool baseFirst;     // the widest run comes first
    } cases[] = {{false, true, true, true}, {true, true, true, false}, {false, false, false, true}, {true, false, false, false}};
    for (const auto &c : cases) {
        // An odd side gives a single middle index, 8 of 0 to 16.
        QImage img = paper(17, 17);
        {
            // The inner scope ends the painter, so drawing is finished before the pixels are read.
            QPainter p(&img);
            DrawArrowTriangle(p, img.rect(), kInk, c.reversed, c.horizontal);
        }
        const QList<int> runs = inkRuns(img, c.rows);
        // Fatal, because first() and last() below need a list that is not empty.
        ASSERT_GE(runs.size(), 3) << c.reversed << c.horizontal;
        const int base = c.baseFirst ? runs.first() : runs.last();
        // Half of 17 is 8.5, so rounding either way passes.
        EXPECT_TRUE(base == 8 || base == 9) << base << ": the base is half the width";
        EXPECT_EQ(c.baseFirst ? runs.last() : runs.first(), 1) << "a one-pixel tip";
        // Centred: the tip lies on the middle column (or row).
        const int mid = 8;
        int tipAt = -1;
        // The tip's line has to be searched for in the image again, since inkRuns drops the
        // leading blanks. With the base first, the tip is on the last inked line, otherwise on the
        // first.
        const int line = [&] {
            const int outer = c.rows ? img.height() : img.width();
            int last = -1, first = -1;
            for (int a = 0; a < outer; ++a)
                for (int b = 0; b < 17; ++b)
                    if (inked(img, c.rows ? b : a, c.rows ? a : b)) {
                        if (first < 0)
                            first = a;
                        last = a;
                    }
            return c.baseFirst ? last : first;
        }();
        for (int b = 0; b < 17; ++b)
            if (inked(img, c.rows ? b : line, c.rows ? line : b))
                tipAt = b;
        EXPECT_EQ(tipAt, mid) << c.reversed << c.horizontal;
    }
}

TEST(Drawing, ChevronsAreCountedAndSpacedInsideTheInset)
{
    QImage img = paper(21, 21);
    {
        QPainter p(&img);
        DrawChevrons(p, img.rect(), kInk, 2, 5, 2, false, true);
    }
    // An inset of 5 in 21 pixels leaves 5 to 15 on both axes.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (x < 5 || x > 15 || y < 5 || y > 15) {
                ASSERT_FALSE(inked(img, x, y)) << "outside the inset at " << x << "," << y;
            }
    // Down the middle column: two apexes, 4 pixels apart.
    QList<int> apexes;
    // Column 10 is the middle of 0 to 20, and a chevron may ink it only once for the count of two
    // to hold.
    for (int y = 0; y < 21; ++y)
        if (inked(img, 10, y))
            apexes << y;
    ASSERT_EQ(apexes.size(), 2);
    EXPECT_EQ(apexes[1] - apexes[0], 4);
    // Pointing down: the column's ink lies below the arms' ends.
    int armEnd = -1;
    // Column 5 is the leftmost one the inset allows, and the scan stops at its topmost ink, where
    // an arm of the upper chevron ends.
    for (int y = 0; y < 21 && armEnd < 0; ++y)
        if (inked(img, 5, y))
            armEnd = y;
    EXPECT_LT(armEnd, apexes[0]);
}

TEST(Drawing, HatchMaskAndImageListLeaveTheRestAlone)
{
    QImage img = paper(8, 8);
    {
        QPainter p(&img);
        DrawHatchRect(p, 2, 2, 6, 6, kInk);
    }
    int ink = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The right and bottom edges are exclusive: 2 to 6 covers pixels 2 to 5, 16 in all.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            if (!inside) {
                EXPECT_FALSE(inked(img, x, y)) << x << "," << y;
            } else if (inked(img, x, y)) {
                ++ink;
                if (x + 1 < 6) {
                    EXPECT_FALSE(inked(img, x + 1, y)) << "a checkerboard, not a fill";
                }
            }
        }
    // With no two side by side, a row of four holds at most two, so 8 means exactly two in each of
    // the four rows.
    EXPECT_EQ(ink, 8);

    QImage bitmap(4, 4, QImage::Format_ARGB32);
    bitmap.fill(Qt::green); // its transparent colour, taken from the bottom-left pixel
    bitmap.setPixelColor(1, 1, kInk);
    QImage onto = paper(6, 6);
    {
        QPainter p(&onto);
        DrawMaskedBitmap(p, 2, 2, bitmap);
    }
    // Drawn at 2,2, the bitmap's ink at 1,1 lands on 3,3, while its green corner falls on 2,2 and
    // must leave the paper showing.
    EXPECT_TRUE(inked(onto, 3, 3));
    EXPECT_EQ(onto.pixelColor(2, 2), kPaper);

    QImage cell;
    ImageListItemToBitmap({bitmap, bitmap}, cell, 1, Qt::blue);
    EXPECT_EQ(cell.size(), QSize(4, 4));
    EXPECT_EQ(cell.pixelColor(1, 1), kInk);
    // The cell still holds the ink of the call before, so blue at 1,1 shows that it was painted
    // afresh.
    ImageListItemToBitmap({bitmap}, cell, 5, Qt::blue);
    EXPECT_EQ(cell.pixelColor(1, 1), QColor(Qt::blue)) << "an index out of the list leaves the background";
}

TEST(Drawing, DisplayScaleIsTheDensityOverTheBase)
{
    QImage img(4, 4, QImage::Format_ARGB32);
    // QImage keeps whole dots per metre, so 144 dpi is stored as 5669 and comes back as about
    // 143.99. Over 96 that is just under 1.5, hence the loose tolerance below.
    img.setDotsPerMeterX(qRound(144 / 0.0254));
    img.setDotsPerMeterY(qRound(96 / 0.0254));
    double x = 0, y = 0;
    DisplayScale(img, true, x, y);
    EXPECT_NEAR(x, 1.5, 1e-2);
    EXPECT_NEAR(y, 1.0, 1e-2);
    img.setDevicePixelRatio(2);
    DisplayScale(img, false, x, y);
    // The stored densities still differ, 1.5 against 1, so 2 both ways comes from the pixel ratio
    // alone.
    EXPECT_NEAR(x, 2.0, 1e-9) << "a scaled desktop's ratio where one factor is 1";
    EXPECT_NEAR(y, 2.0, 1e-9);
}

} // namespace
} // namespace tarmin::report
