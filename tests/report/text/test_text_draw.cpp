// Drawing laid-out text: where every run goes for each alignment, rotation and vertical
// alignment, the advances handed to the device, and the rules of ruled memos.
#include "report/canvas/recordingcanvas.h"
#include "report/text/drawtext.h"
#include "report/text/fakemetrics.h"

#include <gtest/gtest.h>

using namespace tarmin::report;
using tarmin::report::test::fakeMetrics;

namespace {

// Keeps the lines drawn as well as the texts.
class LineRecorder : public RecordingCanvas {
public:
    std::vector<std::pair<QPoint, QPoint>> lines;
    std::vector<std::pair<Rect, Color>> fills;
    void fillRect(const Rect &r) override { fills.push_back({r, brush().color}); }

protected:
    void drawLine(QPoint from, QPoint to) override { lines.push_back({from, to}); }
};

// A printer at 300 dots per inch.
class PrinterRecorder : public RecordingCanvas {
public:
    PrinterRecorder() : RecordingCanvas(nullptr, 300) {}
    DeviceKind deviceKind() const override { return DeviceKind::Printer; }
};

// Lines "ab cd" (paragraph start), "ef gh", "ij" (paragraph end) at scale 2: a device em of
// 27 pixels, letters 33 and blanks 16 wide there.
struct Drawn {
    explicit Drawn(const QStringList &text = {QStringLiteral("ab cd ef gh ij")}, int rotation = 0, bool tags = false)
        : dt(fakeMetrics())
    {
        dt.SetFont(TextFont{});
        dt.SetOptions(true, tags, false, false, false, true, rotation);
        dt.SetGaps(0, 0, 0);
        dt.SetDimensions(2, 2, 1, {0, 0, 100, 60}, {10, 20, 210, 140});
        dt.SetText(text);
    }
    void draw(TqnvHAlign h, TqnvVAlign v = vaTop, TqnvUnderlinesTextMode u = ulmNone)
    {
        canvas = std::make_unique<LineRecorder>();
        dt.DrawText(*canvas, h, v, u);
    }
    QString positions() const
    {
        QStringList out;
        for (const RecordedText &t : canvas->texts())
            out << QStringLiteral("%1,%2").arg(t.x).arg(t.y);
        return out.join(u' ');
    }
    std::vector<int> dx(int i) const { return canvas->texts().at(size_t(i)).dx; }
    TqnvDrawText dt;
    std::unique_ptr<LineRecorder> canvas;
};

} // namespace

TEST(TextDraw, AlignmentsPlaceLinesAndSpreadTheLayoutWidth)
{
    Drawn d;
    ASSERT_EQ(d.dt.Text().size(), 3u);
    // The three lines take 80 pixels at layout resolution against 3 x 27 on the device: the
    // first advance loses a pixel.
    d.draw(haLeft);
    EXPECT_EQ(d.positions(), QStringLiteral("10,20 10,46 10,73"));
    EXPECT_EQ(d.dt.GetLineY(), (std::vector<int>{20, 46, 73, 73 + 27 + 1}));
    // 450 layout units are 144 device pixels; the device's 148 give back 4, from the middle out
    // (at full size and above; below it the letters give them, see ShrinkingKeepsTheBlanks).
    EXPECT_EQ(d.dx(0), (std::vector<int>{32, 32, 15, 32, 33}));
    EXPECT_EQ(d.dx(2), (std::vector<int>{32, 32}));
    EXPECT_EQ(d.canvas->texts()[0].text, QStringLiteral("ab cd"));
    EXPECT_EQ(d.canvas->texts()[0].font.height, 27);

    d.draw(haRight);
    EXPECT_EQ(d.positions(), QStringLiteral("66,20 66,46 146,73"));
    d.draw(haCenter);
    EXPECT_EQ(d.positions(), QStringLiteral("38,20 38,46 78,73"));
    // Justified lines give the rest of the width to their blanks; a paragraph's last line is
    // drawn as left-aligned text.
    d.draw(haBlock);
    EXPECT_EQ(d.positions(), QStringLiteral("10,20 10,46 10,73"));
    EXPECT_EQ(d.dx(0), (std::vector<int>{33, 33, 68, 33, 33}));
    EXPECT_EQ(d.dx(1), (std::vector<int>{33, 33, 68, 33, 33}));
    EXPECT_EQ(d.dx(2), (std::vector<int>{32, 32}));
}

TEST(TextDraw, PrintersScaleByTheirResolution)
{
    Drawn d;
    PrinterRecorder printer;
    d.dt.DrawText(printer, haLeft, vaTop, ulmNone);
    ASSERT_EQ(printer.texts().size(), 3u);
    // An em of 42 dots; three lines of 83 layout units are 124.5 dots, rounded to even 124,
    // so the two advances of 42 lose a dot each.
    EXPECT_EQ(printer.texts()[0].font.height, 42);
    EXPECT_EQ(printer.texts()[1].y, 20 + 41);
    EXPECT_EQ(printer.texts()[2].y, 20 + 82);
    // 450 layout units are 225 dots; the device's 51 + 51 + 25 + 51 + 51 give back 4.
    EXPECT_EQ(printer.texts()[0].dx, (std::vector<int>{50, 50, 24, 50, 51}));
}

TEST(TextDraw, VerticalAlignmentAndParagraphIndent)
{
    Drawn d;
    d.draw(haLeft, vaBottom);
    EXPECT_EQ(d.positions(), QStringLiteral("10,60 10,86 10,113"));
    d.draw(haLeft, vaCenter);
    EXPECT_EQ(d.positions(), QStringLiteral("10,40 10,66 10,93"));

    Drawn indented;
    indented.dt.SetGaps(5, 0, 0); // 10 device pixels at scale 2
    indented.dt.SetText({QStringLiteral("ab")});
    indented.draw(haLeft);
    EXPECT_EQ(indented.positions(), QStringLiteral("20,20"));
    indented.draw(haRight);
    EXPECT_EQ(indented.positions(), QStringLiteral("146,20")) << "no indent for right alignment";
}

TEST(TextDraw, RotationsStartAtTheirCorner)
{
    struct Case {
        int rotation;
        const char *start;
    };
    // One line of 27 pixels in (10, 20)-(210, 140).
    const Case cases[] = {
        {0, "10,20"}, {90, "10,140"}, {180, "210,140"}, {270, "210,20"}, {30, "10,127"}, {300, "33,20"}, {-90, "210,20"},
    };
    for (const Case &c : cases) {
        Drawn d({QStringLiteral("ab")}, c.rotation);
        d.draw(haLeft);
        ASSERT_EQ(d.canvas->texts().size(), 1u) << c.rotation;
        EXPECT_EQ(d.positions(), QString::fromLatin1(c.start)) << c.rotation;
        EXPECT_EQ(d.canvas->texts()[0].font.orientation, (c.rotation % 360) * 10) << c.rotation;
    }
    // Bottom alignment moves turned text along its own downward direction.
    Drawn up({QStringLiteral("ab")}, 90);
    up.draw(haLeft, vaBottom);
    EXPECT_EQ(up.positions(), QStringLiteral("183,140"));
    Drawn down({QStringLiteral("ab")}, 180);
    down.draw(haLeft, vaBottom);
    EXPECT_EQ(down.positions(), QStringLiteral("210,47"));
}

TEST(TextDraw, RunsOfTagsAndTheVectorRecorder)
{
    Drawn d({QStringLiteral("H<sub>2</sub>O")}, 0, true);
    TVectorCanvas vc;
    d.dt.VC = &vc;
    d.draw(haLeft);
    ASSERT_EQ(d.canvas->texts().size(), 3u);
    EXPECT_EQ(d.positions(), QStringLiteral("10,20 41,34 63,20")) << "the subscript is 7 points, 14 pixels lower";
    EXPECT_EQ(d.canvas->texts()[1].font.height, 19);
    EXPECT_EQ(d.dx(0), std::vector<int>{31});
    EXPECT_EQ(d.dx(1), std::vector<int>{22});
    ASSERT_EQ(vc.Count(), 3);
    EXPECT_EQ(vc.Items(1).FStr, QStringLiteral("2"));
    EXPECT_EQ(vc.Items(1).FX, 41);
    EXPECT_EQ(vc.Items(2).TextLength(), 32);

    Drawn colours({QStringLiteral("a<font color=red>b</font>")}, 0, true);
    colours.dt.UseMonoFont = false;
    colours.draw(haLeft);
    ASSERT_EQ(colours.canvas->texts().size(), 2u);
    EXPECT_EQ(colours.canvas->texts()[1].font.color, 0x0000FF);
    colours.dt.UseMonoFont = true;
    colours.dt.SetText({QStringLiteral("a<font color=red>b</font>")});
    colours.draw(haLeft);
    EXPECT_EQ(colours.canvas->texts().back().font.color, clBlack);
}

TEST(TextDraw, SelectedLineAndRightToLeft)
{
    Drawn d;
    d.canvas = std::make_unique<LineRecorder>();
    d.dt.DrawText(*d.canvas, haLeft, vaTop, ulmNone, 1);
    ASSERT_EQ(d.canvas->fills.size(), 1u);
    // The row of line 1 (at 46, a line of 13.28 x 2 = 27 pixels), inside the rectangle's left edge.
    EXPECT_EQ(d.canvas->fills[0].first, (Rect{11, 47, 210, 73}));
    EXPECT_EQ(d.canvas->fills[0].second, clHighlight);
    EXPECT_EQ(d.canvas->brush().color, clWhite) << "the brush is put back";
    EXPECT_EQ(d.canvas->texts()[1].font.color, clHighlightText);
    EXPECT_EQ(d.canvas->texts()[2].font.color, clBlack);

    // Right to left: runs go out last first, each at its own place; a justified paragraph's
    // last line is drawn from the right.
    Drawn rtl({QStringLiteral("a<b>b</b>c")}, 0, true);
    rtl.dt.SetOptions(true, true, true, false, false, true, 0);
    rtl.dt.SetText({QStringLiteral("a<b>b</b>c")});
    rtl.draw(haBlock);
    ASSERT_EQ(rtl.canvas->texts().size(), 3u);
    EXPECT_EQ(rtl.canvas->texts()[0].text, QStringLiteral("c"));
    EXPECT_EQ(rtl.canvas->texts()[2].text, QStringLiteral("a"));
    EXPECT_GT(rtl.canvas->texts()[0].x, rtl.canvas->texts()[2].x);
    EXPECT_GT(rtl.canvas->texts()[2].x, 10 + 100) << "right-aligned";
    EXPECT_EQ(rtl.canvas->texts()[0].options, int(etoRtlReading));
}

TEST(TextDraw, RuledMemos)
{
    auto ruleYs = [](const Drawn &d) {
        std::vector<int> ys;
        for (const auto &l : d.canvas->lines) {
            EXPECT_EQ(l.first.x(), 10);
            EXPECT_EQ(l.second.x(), 210);
            ys.push_back(l.first.y());
        }
        return ys;
    };
    Drawn d({QStringLiteral("ab cd ef gh ij")});
    d.draw(haLeft, vaTop, ulmUnderlinesText);
    EXPECT_EQ(ruleYs(d), (std::vector<int>{51, 77, 104}));
    d.draw(haLeft, vaTop, ulmUnderlinesAll);
    EXPECT_EQ(ruleYs(d), (std::vector<int>{51, 77, 104, 131}));

    Drawn blank({QStringLiteral("ab"), QStringLiteral(""), QStringLiteral("cd")});
    blank.draw(haLeft, vaTop, ulmUnderlinesText);
    EXPECT_EQ(ruleYs(blank).size(), 2u) << "the empty line has no rule";
    blank.draw(haLeft, vaTop, ulmUnderlinesTextAndEmptyLines);
    EXPECT_EQ(ruleYs(blank).size(), 3u);

    Drawn empty{QStringList()};
    empty.draw(haLeft, vaTop, ulmUnderlinesAll);
    EXPECT_EQ(ruleYs(empty), (std::vector<int>{51, 78, 105, 132}));
    empty.draw(haLeft, vaTop, ulmNone);
    EXPECT_TRUE(empty.canvas->texts().empty());
}

// Below full size the screen's em is never rounded up (26.67 / 4 is 6.67: 6, not 7), so the
// glyphs never outgrow their laid-out line; at full size and above it is rounded.
TEST(TextDraw, SmallZoomsNeverRoundTheEmUp)
{
    Drawn d;
    d.dt.SetDimensions(0.5, 0.5, 1, {0, 0, 100, 60}, {10, 20, 60, 50});
    d.draw(haLeft);
    ASSERT_FALSE(d.canvas->texts().empty());
    EXPECT_EQ(d.canvas->texts()[0].font.height, 6);
    d.dt.SetDimensions(2, 2, 1, {0, 0, 100, 60}, {10, 20, 210, 140});
    d.draw(haLeft);
    EXPECT_EQ(d.canvas->texts()[0].font.height, 27);
}

// A line that must shrink on the screen takes the pixels from its letters: the blanks
// between words keep their width however small the zoom.
TEST(TextDraw, ShrinkingKeepsTheBlanks)
{
    struct Case {
        const char *text;
        std::vector<int> dx;
        int pixels;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"of the", {2, 1, 2, 1, 2, 2}, 2, {1, 1, 2, 0, 2, 2}},
        {"a b", {4, 2, 4}, 5, {1, 2, 2}},
        {"  ", {2, 2}, 1, {1, 2}},
        {"ab", {3, 3}, 0, {3, 3}},
    };
    for (const Case &c : cases) {
        std::vector<int> dx = c.dx;
        ShrinkLetters(dx, QString::fromLatin1(c.text), c.pixels);
        EXPECT_EQ(dx, c.expected) << c.text;
    }
}

TEST(TextDraw, SpreadingFromTheMiddleOut)
{
    struct Case {
        int count, n, step;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {5, 4, -1, {-1, -1, -1, -1, 0}},
        {5, 1, 1, {0, 1, 0, 0, 0}},
        {4, 6, 1, {2, 1, 2, 1}},
        {3, 0, 1, {0, 0, 0}},
        {1, 3, 2, {6}},
    };
    for (const Case &c : cases) {
        std::vector<int> a(size_t(c.count), 0);
        Spreading(a.data(), 0, c.count - 1, c.step, c.n);
        EXPECT_EQ(a, c.expected) << c.count << " " << c.n;
    }
}

// A font of a specific character set draws what its code page gives back, with one advance a
// character: the Western set has no "Ш" and draws '?', the Cyrillic set draws it, and a
// character beyond 16 bits that the set lacks is one '?'.
TEST(TextDraw, EightBitSetsDrawWhatTheCodePageGivesBack)
{
    struct Case {
        int charset;
        const char *source, *drawn;
        size_t advances;
    };
    for (const Case &c : {Case{0, "ШaШ", "?a?", 3}, Case{204, "ШaШ", "ШaШ", 3}, Case{204, "\U0001D11Ea", "?a", 2}}) {
        SCOPED_TRACE(c.source);
        Drawn d;
        TextFont font;
        font.Charset = c.charset;
        d.dt.SetFont(font);
        d.dt.SetText({QString::fromUtf8(c.source)});
        d.draw(haLeft);
        ASSERT_EQ(d.canvas->texts().size(), 1u);
        EXPECT_EQ(d.canvas->texts()[0].text, QString::fromUtf8(c.drawn));
        EXPECT_EQ(d.dx(0).size(), c.advances);
    }
}

namespace {

// Everything a drawing put on the canvas, in one comparable text.
QString drawing(const LineRecorder &c)
{
    QStringList out;
    for (const RecordedText &t : c.texts()) {
        QStringList dx;
        for (int d : t.dx)
            dx << QString::number(d);
        out << QStringLiteral("text %1,%2 o%3 box %4,%5,%6,%7 '%8' [%9] %10/%11/%12/%13/%14")
                   .arg(t.x)
                   .arg(t.y)
                   .arg(t.options)
                   .arg(t.box.left)
                   .arg(t.box.top)
                   .arg(t.box.right)
                   .arg(t.box.bottom)
                   .arg(t.text, dx.join(u','), t.font.name)
                   .arg(t.font.height)
                   .arg(t.font.style)
                   .arg(t.font.color)
                   .arg(t.font.orientation);
    }
    for (const auto &l : c.lines)
        out << QStringLiteral("line %1,%2-%3,%4").arg(l.first.x()).arg(l.first.y()).arg(l.second.x()).arg(l.second.y());
    return out.join(u'\n');
}

class PrinterLineRecorder : public LineRecorder {
public:
    int ppiX() const override { return 600; }
    int ppiY() const override { return 600; }
    DeviceKind deviceKind() const override { return DeviceKind::Printer; }
};

} // namespace

// Drawing takes each line's layout width from the wrap where the wrap measured it whole; it
// must be the width measuring the line again gives (setting the gaps again forgets it), for
// every kind of text, font, box and option, and after the character set mode changed.
TEST(TextDraw, WidthsKeptFromTheWrapDrawAsMeasuredAgain)
{
    struct Options {
        bool wrap, tags, rtl, wordBreak;
        int rotation;
        double paragraphGap, charSpacing, lineSpacing;
        int charset, style, size, width;
    };
    const Options options[] = {
        {true, false, false, false, 0, 0, 0, 0, 1, 0, 10, 130},
        {true, true, false, false, 0, 8, 1.5, 2, 1, fsBold, 10, 130},
        {true, true, true, false, 0, 0, -0.5, -1, 1, fsItalic, 14, 200},
        {true, false, false, true, 0, 3, 0, 0, 204, 0, 8, 60},
        {true, true, false, false, 90, 0, 2, 0, 0, fsUnderline, 10, 80},
        {false, false, false, false, 0, 0, 0, 0, 0, 0, 10, 80},
        {true, false, false, false, 45, 0, 0, 1, 1, 0, 12, 120},
        {true, true, false, true, 180, 5, 0.7, 0, 204, fsBold | fsItalic, 9, 90},
        {true, false, false, false, 270, 0, 0, 0, 0, 0, 10, 40},
    };
    const QStringList texts[] = {
        {QStringLiteral("Row 17 cell 3")},
        {QString::fromUtf8("Шаг \U0001D11E")},
        {QStringLiteral("A rather long line of words that wraps over several lines of the cell")},
        {QStringLiteral("<b>bold</b> and <i>italic</i> with H<sub>2</sub>O and <font color=red>red</font>")},
        {QString::fromUtf8("Шрифт жить \U0001D11E x"), QString(), QStringLiteral("nbsp\u00A0text")},
        {QStringLiteral("Onewordfarlongerthananycellcouldholdonitsownline"), QStringLiteral("x")},
        {QStringLiteral("<nowrap>kept together</nowrap> then free words")},
    };
    const TqnvHAlign aligns[] = {haLeft, haRight, haCenter, haBlock};
    const TqnvUnderlinesTextMode rules[] = {ulmNone, ulmUnderlinesText, ulmUnderlinesAll};
    for (bool realFont : {false, true})
        for (bool printer : {false, true})
            for (const Options &o : options)
                for (const QStringList &text : texts)
                    for (size_t a = 0; a < std::size(aligns); ++a) {
                        TqnvDrawText dt(realFont ? nullptr : fakeMetrics());
                        TextFont font;
                        font.Charset = o.charset;
                        font.Style = o.style;
                        font.Size = o.size;
                        dt.SetFont(font);
                        dt.SetOptions(o.wrap, o.tags, o.rtl, o.wordBreak, false, true, o.rotation);
                        dt.SetGaps(o.paragraphGap, o.charSpacing, o.lineSpacing);
                        const double scale = printer ? 1 : 1.5;
                        const Rect original{0, 0, o.width, 70};
                        const Rect scaled{10, 20, 10 + int(o.width * scale), 20 + int(70 * scale)};
                        dt.SetDimensions(scale, scale, 1, original, scaled);
                        dt.SetText(text, a == 1);
                        dt.SetParaBreaks(a == 1, a == 2);
                        if (a == 1)
                            dt.UseDefaultCharset = true; // after the wrap measured
                        auto draw = [&] {
                            std::unique_ptr<LineRecorder> c =
                                printer ? std::make_unique<PrinterLineRecorder>() : std::make_unique<LineRecorder>();
                            dt.DrawText(*c, aligns[a], vaCenter, rules[a % std::size(rules)]);
                            return drawing(*c);
                        };
                        const QString kept = draw();
                        dt.SetGaps(o.paragraphGap, o.charSpacing, o.lineSpacing);
                        const QString measured = draw();
                        ASSERT_EQ(kept, measured) << text.join(u'|').toStdString() << " rotation " << o.rotation
                                                  << " align " << a << " real " << realFont << " printer " << printer;
                        ASSERT_FALSE(kept.isEmpty());
                    }
}

// A text without tags is drawn as one run without looking at each character's record: it must
// go out as a text read tag by tag does, and a text whose tags were read keeps its runs even
// when tags are turned off before it is drawn.
TEST(TextDraw, TextWithoutTagsIsOneRunAsTagReadingGives)
{
    const QStringList text = {QStringLiteral("ab < cd ef"), QStringLiteral("gh")};
    Drawn read(text, 0, true), plain(text, 0, false);
    read.draw(haBlock);
    plain.draw(haBlock);
    EXPECT_EQ(drawing(*read.canvas), drawing(*plain.canvas));
    EXPECT_EQ(read.canvas->texts().size(), 3u);

    Drawn tagged({QStringLiteral("a<b>b</b>c")}, 0, true);
    tagged.dt.SetOptions(true, false, false, false, false, true, 0);
    tagged.draw(haLeft);
    ASSERT_EQ(tagged.canvas->texts().size(), 3u);
    EXPECT_EQ(tagged.canvas->texts()[1].font.style, int(fsBold));
}
