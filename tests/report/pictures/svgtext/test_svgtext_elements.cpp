// Text elements on the logging canvas with DejaVu Sans's real metrics: where runs start, anchors
// and baselines, glyphs and bars, and runs along a path.
#include "../svg/svgtesting.h"

#include "report/pictures/svg/svgkerningtext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using namespace tarmin::report;
using namespace tarmin::report::testing;

namespace {

const QString kFace = QStringLiteral("DejaVu Sans");

QString doc(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\" font-family=\"DejaVu Sans\" "
                          "font-size=\"20\">")
        + body + QStringLiteral("</svg>");
}

TSVGCustomText &textAt(TSVGElementObj &parent, std::initializer_list<int> path)
{
    TSVGElementObj *e = &parent;
    for (int i : path)
        e = e->GetItem(i);
    auto *text = dynamic_cast<TSVGCustomText *>(e);
    if (!text)
        throw std::runtime_error("not a text element");
    return *text;
}

double width(const QString &text)
{
    return TGPKerningText::Instance().MeasureText(text, kFace, 400, false, 20, 1, 1);
}

// DejaVu Sans's OS/2 and hhea values (usWinAscent 1901, usWinDescent 483, em 2048, no line
// gap), scaled so that ascent + descent is a 20-unit font.
constexpr double kK = 20.0 / (1901 + 483);
constexpr double kDescent = 483 * kK;
constexpr double kEmAscent = (1901 - (1901 + 483 - 2048)) * kK;

} // namespace

TEST(SvgTextRuns, RunsFlowOnFromTheRunBefore)
{
    LoggedDocument d(doc(QStringLiteral("<text x=\"10\" y=\"20\">abc<tspan>def</tspan></text>"
                                        "<text x=\"5\" y=\"60\" dy=\"3\">one<tspan x=\"50\">two</tspan></text>")));
    TSVGCustomText &abc = textAt(*d.root, {0, 0});
    TSVGCustomText &def = textAt(*d.root, {0, 1});
    EXPECT_EQ(abc.Text(), "abc");
    EXPECT_EQ(def.Text(), " def");
    EXPECT_EQ(abc.TextOrigin().X, std::vector<double>{10});
    EXPECT_EQ(abc.TextOrigin().Y, std::vector<double>{20});
    ASSERT_EQ(def.TextOrigin().X.size(), 1u);
    EXPECT_NEAR(def.TextOrigin().X[0], 10 + width(QStringLiteral("abc")), 1e-9);
    EXPECT_EQ(def.TextOrigin().Y, std::vector<double>{20});
    // Its own x wins; y and dy still come from the run before.
    TSVGCustomText &two = textAt(*d.root, {1, 1});
    EXPECT_EQ(two.TextOrigin().X, std::vector<double>{50});
    EXPECT_EQ(two.TextOrigin().Y, std::vector<double>{60});
    EXPECT_EQ(two.TextOrigin().DY, std::vector<double>{3});
    // The glyphs sit on the baseline: "abc" has no descender, so its ink ends at y = 20.
    EXPECT_NEAR(abc.Bounds().Y + abc.Bounds().Height, 20, 0.3); // round letters overshoot a little
    EXPECT_NEAR(abc.Bounds().X, 10, 1.5);
    // The text itself has no characters: its own empty box at (0, 0) joins its runs' bounds.
    const TSingleBounds whole = d.root->GetItem(0)->Bounds();
    EXPECT_LE(whole.X, 0);
    EXPECT_LE(whole.Y, 0);
    EXPECT_GE(whole.X + whole.Width, def.Bounds().X + def.Bounds().Width - 1e-9);
}

TEST(SvgTextRuns, LineBreaksJoinWithOneBlankBetweenWords)
{
    const struct {
        const char *source;
        const char *text;
    } cases[] = {
        {"two\r\n   lines", "two lines"},
        {"\r\n    indented\r\n  ", "indented"},
        {"a  \r\n\r\n  b", "a b"},
        {"no break", "no break"},
    };
    for (const auto &c : cases) {
        LoggedDocument d(doc(QStringLiteral("<text x=\"0\" y=\"20\">%1</text>").arg(QString::fromLatin1(c.source))));
        EXPECT_EQ(textAt(*d.root, {0}).Text(), QString::fromLatin1(c.text)) << c.source;
    }
}

TEST(SvgTextRuns, AnchorsAndBaselinesMoveTheFirstCharacter)
{
    const double w = width(QStringLiteral("Anchor"));
    const struct {
        const char *attributes;
        double dx, dy;
    } cases[] = {
        {"", 0, 0},
        {"text-anchor=\"start\"", 0, 0},
        {"text-anchor=\"middle\"", -w / 2, 0},
        {"text-anchor=\"end\"", -w, 0},
        {"dominant-baseline=\"central\"", 0, kEmAscent / 2},
        {"dominant-baseline=\"middle\"", 0, kEmAscent / 3},
        {"dominant-baseline=\"hanging\"", 0, kEmAscent},
        {"dominant-baseline=\"mathematical\"", 0, 1901 * kK / 2},
        {"dominant-baseline=\"ideographic\"", 0, -kDescent},
        {"dominant-baseline=\"text-after-edge\"", 0, -kDescent},
        {"dominant-baseline=\"text-before-edge\"", 0, 1901 * kK + kDescent / 2},
        {"dominant-baseline=\"alphabetic\"", 0, 0},
        {"dominant-baseline=\"bogus\"", 0, 0},
    };
    for (const auto &c : cases) {
        LoggedDocument d(doc(QStringLiteral("<text x=\"100\" y=\"50\" dy=\"1\" %1>Anchor</text>").arg(QString::fromLatin1(c.attributes))));
        const TTextOrigin &o = textAt(*d.root, {0}).TextOrigin();
        EXPECT_NEAR(o.DX[0], c.dx, 1e-9) << c.attributes;
        EXPECT_NEAR(o.DY[0], 1 + c.dy, 1e-9) << c.attributes;
    }
}

TEST(SvgTextRuns, DecorationsPaintUnderGlyphsAndLineThroughOver)
{
    LoggedDocument d(doc(QStringLiteral("<text x=\"10\" y=\"50\" text-decoration=\"line-through underline overline\">Hi</text>")));
    TSVGCustomText &hi = textAt(*d.root, {0});
    const double w = width(QStringLiteral("Hi"));
    const double top = 50 - 1901.0 / 2048 * 20;
    const struct {
        TTextDecoration decoration;
        double y;
    } bars[] = {{TTextDecoration::tdUnderline, top + 19.5}, {TTextDecoration::tdOwerline, top + 1.5}, {TTextDecoration::tdLineThrow, top + 11.5}};
    QStringList order;
    for (const auto &b : bars) {
        ASSERT_NE(hi.Decoration(b.decoration), nullptr);
        const TSingleBounds r = hi.Decoration(b.decoration)->Bounds();
        EXPECT_NEAR(r.X, 10, 1e-9);
        EXPECT_NEAR(r.Y, b.y, 1e-6);
        EXPECT_NEAR(r.Width, w, 1e-9);
        EXPECT_NEAR(r.Height, 1, 1e-9);
        order << hi.Decoration(b.decoration)->Log();
    }
    QStringList fills;
    for (const QString &line : d.Paint()) {
        if (line.startsWith(QLatin1String("FillPath")))
            fills << line.section(QLatin1Char(' '), 2, -1);
    }
    ASSERT_EQ(fills.size(), 4);
    EXPECT_EQ(fills[0], order[0]);
    EXPECT_EQ(fills[1], order[1]);
    EXPECT_EQ(fills[2], hi.Path()->Log());
    EXPECT_EQ(fills[3], order[2]);
}

TEST(SvgTextPath, RunsFollowEachOtherAlongTheGuide)
{
    LoggedDocument d(doc(QStringLiteral("<text text-decoration=\"underline\"><textPath href=\"#guide\" startOffset=\"50%\">ab"
                                        "<tspan>cd</tspan></textPath><tspan>after</tspan></text>"
                                        "<path id=\"guide\" d=\"M 0 100 L 400 100\"/>")));
    TSVGCustomText &path = textAt(*d.root, {0, 0});
    // The chunk "ab" and the tspan " cd" are inside the text path.
    TSVGCustomText &ab = textAt(*d.root, {0, 0, 0});
    TSVGCustomText &cd = textAt(*d.root, {0, 0, 1});
    ASSERT_NE(ab.Path(), nullptr) << "the path after the text path is built first";
    ASSERT_NE(cd.Path(), nullptr);
    EXPECT_EQ(path.Path(), nullptr);
    // The first glyph starts half way along; the glyphs stand upright on a level guide.
    EXPECT_NEAR(ab.Bounds().X, 200, 2);
    EXPECT_LT(ab.Bounds().Y + ab.Bounds().Height, 100);
    const double abWidth = width(QStringLiteral("ab"));
    // The run inside is trimmed: "cd" follows "ab" without the blank in front.
    EXPECT_NEAR(cd.Bounds().X, 200 + abWidth, 2);
    EXPECT_EQ(ab.Decoration(TTextDecoration::tdUnderline), nullptr);
    EXPECT_EQ(cd.Decoration(TTextDecoration::tdUnderline), nullptr);
    // What follows a text path starts at 0: it keeps no origin lists to take over.
    TSVGCustomText &after = textAt(*d.root, {0, 1});
    EXPECT_EQ(after.TextOrigin().X, std::vector<double>{0});
    EXPECT_EQ(after.TextOrigin().Y, std::vector<double>{0});
    EXPECT_NE(after.Decoration(TTextDecoration::tdUnderline), nullptr);
}

TEST(SvgTextPath, ReferencesThatAreNotAPathDrawNothing)
{
    for (const char *href : {"#box", "guide", "#missing"}) {
        LoggedDocument d(doc(QStringLiteral("<rect id=\"box\" width=\"10\" height=\"10\"/><path id=\"guide\" d=\"M0 50 L300 50\"/>"
                                            "<text><textPath href=\"%1\">abc</textPath></text>")
                                 .arg(QString::fromLatin1(href))));
        TSVGCustomText &path = textAt(*d.root, {2, 0});
        EXPECT_EQ(path.Path(), nullptr) << href;
    }
}

TEST(SvgTextPath, AdvanceIsTheGuideLengthCovered)
{
    // Segments of 10 and 100: the distance at the difference of two positions is not the
    // length between them.
    QPainterPath guide(QPointF(0, 0));
    guide.lineTo(10, 0);
    guide.lineTo(110, 0);
    TGPPathText text(&guide);
    QPainterPath out;
    const double advance = text.AddPathText(out, QStringLiteral("nn"), 5, kFace, 400, false, 20, 1, 1);
    EXPECT_NEAR(advance, width(QStringLiteral("nn")), 1e-9);
    EXPECT_FALSE(out.isEmpty());

    // A straight guide of 100 takes the characters that fit, and an indent past its end none.
    QPainterPath line(QPointF(0, 0));
    line.lineTo(100, 0);
    TGPPathText straight(&line);
    const QString many = QStringLiteral("mmmmmmmmmm");
    ASSERT_GT(width(many), 100);
    QPainterPath fit;
    const double covered = straight.AddPathText(fit, many, 0, kFace, 400, false, 20, 1, 1);
    qsizetype n = 0;
    while (width(many.left(n + 1)) <= 100)
        ++n;
    EXPECT_NEAR(covered, width(many.left(n)), 1e-6);
    QPainterPath none;
    EXPECT_EQ(straight.AddPathText(none, many, 150, kFace, 400, false, 20, 1, 1), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST(SvgTextGlyphs, OriginListsPlaceCharactersAndBars)
{
    TGPKerningText &k = TGPKerningText::Instance();
    TTextOrigin origin;
    origin.X = {10, 50};
    origin.Y = {0};
    origin.DY = {5};
    QPainterPath glyphs, through;
    k.AddToPath(glyphs, nullptr, &through, nullptr, QStringLiteral("ABC"), kFace, 400, false, 20, origin, 1, 1);
    // A and B are placed absolutely; C follows B by its kerned advance; the one dy entry moves
    // the first character and the rest with it.
    QPainterPath expected;
    expected.addPath(k.PlacedGlyph(QLatin1Char('A'), QPointF(10, 5)));
    expected.addPath(k.PlacedGlyph(QLatin1Char('B'), QPointF(50, 5)));
    expected.addPath(k.PlacedGlyph(QLatin1Char('C'), QPointF(50 + k.GetCellWidth(QLatin1Char('B'), QLatin1Char('C'), 1, 1), 5)));
    ASSERT_EQ(glyphs.elementCount(), expected.elementCount());
    for (int i = 0; i < glyphs.elementCount(); ++i)
        ASSERT_EQ(QPointF(glyphs.elementAt(i)), QPointF(expected.elementAt(i))) << i;
    const QRectF bar = through.boundingRect();
    EXPECT_NEAR(bar.top(), 5 + 11.5, 1e-9);
    EXPECT_NEAR(bar.height(), 1, 1e-9);
    EXPECT_NEAR(bar.left(), 10, 1e-9);
    EXPECT_NEAR(bar.width(), width(QStringLiteral("ABC")), 1e-9);
}

TEST(SvgTextGlyphs, DrawnTextCoversWhatItsOutlineFills)
{
    TGPKerningText &k = TGPKerningText::Instance();
    QImage drawn(200, 60, QImage::Format_RGB32), filled(200, 60, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    filled.fill(Qt::white);
    {
        QPainter painter(&drawn);
        k.AddToGraphics(painter, QStringLiteral("AVAWave"), kFace, 400, false, 24, QPointF(5, 10), QBrush(Qt::black), 1, 1);
    }
    QPainterPath outline;
    TTextOrigin origin;
    origin.X = {5};
    origin.Y = {10};
    k.AddToPath(outline, nullptr, nullptr, nullptr, QStringLiteral("AVAWave"), kFace, 400, false, 24, origin, 1, 1);
    {
        QPainter painter(&filled);
        painter.fillPath(outline, Qt::black);
    }
    EXPECT_EQ(drawn, filled);
}
