// The SVG element tree on the recording canvas: cascade, attribute defaults and inheritance,
// lengths, path data, paint servers, shapes, switch, use and the root's preparation.
#include "common/exception.h"
#include "report/pictures/svg/svgcanvasqt.h"
#include "report/pictures/svg/svgtesting.h"
#include "support/files.h"
#include "support/jpegscans.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <sys/stat.h>

using namespace tarmin::report;
using namespace tarmin::report::testing;
using A = TSVGAttribute;

namespace {

// The default 300 x 150 is what many expected numbers below rest on, such as percentages of the
// drawing's size. The two-string arg fills both places in one pass, so percent signs inside the
// body are not taken for places.
QString svg(const QString &body, const QString &rootAttributes = QStringLiteral("width=\"300\" height=\"150\""))
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" %1>%2</svg>").arg(rootAttributes, body);
}

// Alpha is left out of the text; opacity is checked separately through the opacity calls.
QString colorOf(const TSVGPaint &p)
{
    return QStringLiteral("%1,%2,%3").arg(p.R).arg(p.G).arg(p.B);
}

// A missing id throws, so a test fails with the id's name instead of using a null pointer. The
// tree keeps the element.
TSVGElementObj &byId(TSVGRootObj &root, const QString &id)
{
    TSVGElementObj *e = root.FindByID(id);
    if (!e)
        throw std::runtime_error("no element " + id.toStdString());
    return *e;
}

// An empty result means nothing was raised, so comparing with an expected text also fails when the
// call succeeds. Exceptions of other types pass through to the test runner.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const tarmin::Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Each source of the fill has its own blue value, 1 for the style attribute up to 8 for the fill
// attribute, so the blue component read back names the source that won.
TEST(SvgCascade, WinnerForEachRemovalStep)
{
    // Sources in cascade order; removing the winner each time hands the fill to the next one.
    const QStringList rules = {QStringLiteral("rect#a{fill:#000002}"), QStringLiteral("#a{fill:#000003}"),
                               QStringLiteral(".b{fill:#000004}"), QStringLiteral(".c{fill:#000005}"),
                               QStringLiteral("rect{fill:#000006}"), QStringLiteral("*{fill:#000007}")};
    // Step 0 keeps everything and the style attribute gives 1. Step 1 drops the style and "rect#a"
    // gives 2. Step 3 keeps the rules from ".b" on and gives 4, so ".b" is expected before ".c".
    // Step 7 keeps no rule and the fill attribute gives 8.
    for (int skip = 0; skip <= 7; ++skip) {
        const QString style = skip <= 0 ? QStringLiteral(" style=\"fill:#000001\"") : QString();
        QString sheet;
        for (int i = 0; i < rules.size(); ++i) {
            // Rule i carries the value i + 2 and stays only while that is above the step: at step
            // 6 rule 5 ("*") is left alone, since 5 + 2 > 6 and 4 + 2 is not.
            if (i + 2 > skip)
                sheet += rules[i];
        }
        LoggedDocument doc(svg(QStringLiteral("<style>%1</style><rect id=\"a\" class=\"b c\" fill=\"#000008\"%2/>")
                                   .arg(sheet, style)));
        const TSVGPaint fill = byId(*doc.root, QStringLiteral("a")).atPaint(A::at_fill);
        EXPECT_EQ(colorOf(fill), QStringLiteral("0,0,%1").arg(skip + 1)) << "step " << skip;
    }
}

TEST(SvgCascade, NonCssAttributesComeOnlyFromTheElement)
{
    // The sheet sets x1 to 50, but x1 is not a style property here, so the line answers its
    // default of 0.
    LoggedDocument doc(svg(QStringLiteral("<style>line{x1:50}</style><line id=\"l\" x2=\"10\"/>")));
    EXPECT_EQ(byId(*doc.root, QStringLiteral("l")).atLength(A::at_x1), 0);
    // "Rect" (wrong case) is skipped with its subtree; "rect" makes an element.
    LoggedDocument cased(svg(QStringLiteral("<Rect id=\"x\"><rect id=\"inner\"/></Rect><rect id=\"y\"/>")));
    EXPECT_EQ(cased.root->FindByID(QStringLiteral("inner")), nullptr);
    EXPECT_NE(cased.root->FindByID(QStringLiteral("y")), nullptr);
}

TEST(SvgCascade, InheritanceAndOpacityProducts)
{
    // The inner rectangle multiplies its opacity with the group's, 0.5 x 0.5 = 0.25, while paint
    // and stroke width are taken over unchanged: "inherit" gives the group's red and the missing
    // stroke width gives 3.
    LoggedDocument doc(svg(QStringLiteral(
        "<g fill=\"red\" fill-opacity=\"0.5\" stroke-width=\"3\"><rect id=\"r\" fill=\"inherit\" fill-opacity=\"0.5\"/></g>"
        "<rect id=\"plain\"/><g color=\"lime\"><rect id=\"cc\" fill=\"currentcolor\"/></g>")));
    TSVGElementObj &r = byId(*doc.root, QStringLiteral("r"));
    EXPECT_EQ(colorOf(r.atPaint(A::at_fill)), QStringLiteral("255,0,0"));
    EXPECT_DOUBLE_EQ(r.CalcFillOpacity(), 0.25);
    EXPECT_DOUBLE_EQ(r.atLengthInherit(A::at_stroke_width), 3);
    TSVGElementObj &plain = byId(*doc.root, QStringLiteral("plain"));
    // With nothing set, the fill is a real colour, black, while the stroke is the word "none"; the
    // two defaults differ, so both are checked.
    EXPECT_EQ(plain.atPaint(A::at_fill).SW, TSVGSpecificWord::qnv_RGBA);
    EXPECT_EQ(colorOf(plain.atPaint(A::at_fill)), QStringLiteral("0,0,0"));
    EXPECT_EQ(plain.atPaint(A::at_stroke).SW, TSVGSpecificWord::svg_none);
    EXPECT_EQ(colorOf(byId(*doc.root, QStringLiteral("cc")).atPaint(A::at_fill)), QStringLiteral("0,255,0"));
    // The external opacity is one more factor on values already read, 0.25 x 0.5 = 0.125, and
    // takes effect without loading again.
    doc.root->SetExternalOpacity(0.5);
    EXPECT_DOUBLE_EQ(r.CalcFillOpacity(), 0.125);
}

TEST(SvgAttributes, DefaultsByKind)
{
    // No element here sets the attribute that is asked for, so the answers are defaults, and they
    // depend on the element: cx is 0 on a circle but 50% on a radial gradient.
    LoggedDocument doc(svg(QStringLiteral(
        "<defs><linearGradient id=\"lg\"/><radialGradient id=\"rg\"/><pattern id=\"p\"/></defs>"
        "<circle id=\"c\"/><ellipse id=\"e\"/><line id=\"l\"/><rect id=\"r\"/><use id=\"u\"/>"
        "<svg id=\"s\"/><image id=\"i\"/><stop id=\"st\"/>")));
    struct Case {
        const char *id;
        A attribute;
        double base;
        double expected;
    };
    // Bases of 200 show the percentages; 0 where the default has no unit.
    const Case cases[] = {
        {"c", A::at_cx, 200, 0}, {"c", A::at_r, 200, 0}, {"e", A::at_cy, 200, 0},
        {"rg", A::at_cx, 200, 100}, {"rg", A::at_r, 200, 100}, {"rg", A::at_fx, 200, 100}, {"rg", A::at_fr, 200, 0},
        {"l", A::at_x2, 200, 0}, {"lg", A::at_x1, 200, 0}, {"lg", A::at_x2, 200, 200}, {"lg", A::at_y2, 200, 0},
    };
    // With a base of 200 a default of 50% reads as 100 and one of 100% as 200, so a radial
    // gradient's cx, r and fx give 100 and a linear gradient's x2 gives 200. A unitless 0 stays 0
    // whatever the base.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(byId(*doc.root, QLatin1String(c.id)).atLength(c.attribute, c.base), c.expected)
            << c.id << " " << SVGAttributeData(c.attribute).Name;
    // A missing width or height gives 0 for rect, use and an image without a picture, but the
    // inner svg answers 300, the width the root was given.
    EXPECT_EQ(byId(*doc.root, QStringLiteral("r")).atLengthAuto(A::at_width), 0);
    EXPECT_EQ(byId(*doc.root, QStringLiteral("u")).atLengthAuto(A::at_height), 0);
    EXPECT_EQ(byId(*doc.root, QStringLiteral("s")).atLengthAuto(A::at_width), 300);
    EXPECT_EQ(byId(*doc.root, QStringLiteral("i")).atLengthAuto(A::at_width), 0);
    TSVGElementObj &p = byId(*doc.root, QStringLiteral("p"));
    EXPECT_EQ(p.atSpecificWord(A::at_patternUnits), TSVGSpecificWord::svg_objectBoundingBox);
    EXPECT_EQ(p.atSpecificWord(A::at_patternContentUnits), TSVGSpecificWord::svg_userSpaceOnUse);
    EXPECT_EQ(byId(*doc.root, QStringLiteral("lg")).atSpecificWord(A::at_spreadMethod), TSVGSpecificWord::svg_pad);
    EXPECT_EQ(p.atPAR().Align, TSVGSpecificWord::svg_xMidYMid);
    EXPECT_EQ(byId(*doc.root, QStringLiteral("st")).atColorCurrent(A::at_stop_color).SW, TSVGSpecificWord::qnv_RGBA);

    // The root's answers for inherit.
    TSVGRootObj &root = *doc.root;
    // Inheritance ends at the root, which has no parent to ask, so it has to supply the starting
    // values itself: miter limit 4, stroke width 1, font size 16, weight 400 and no dashes.
    EXPECT_EQ(root.atSpecificWord(A::at_fill_rule), TSVGSpecificWord::svg_nonzero);
    EXPECT_EQ(root.atSpecificWord(A::at_stroke_linecap), TSVGSpecificWord::svg_butt);
    EXPECT_EQ(root.atSpecificWord(A::at_stroke_linejoin), TSVGSpecificWord::svg_miter);
    EXPECT_EQ(root.atSpecificWord(A::at_text_anchor), TSVGSpecificWord::svg_start);
    EXPECT_EQ(root.atNumberInherit(A::at_stroke_miterlimit), 4);
    EXPECT_EQ(root.atLengthInherit(A::at_stroke_width), 1);
    EXPECT_EQ(root.atLengthInherit(A::at_font_size), 16);
    EXPECT_EQ(root.atStringInherit(A::at_font_family), QStringLiteral("times"));
    EXPECT_EQ(root.atFontWeight(A::at_font_weight), 400);
    EXPECT_TRUE(root.atLengthListNoneInherit(A::at_stroke_dasharray).empty());
}

TEST(SvgAttributes, LengthsKeywordsAndLists)
{
    LoggedDocument doc(svg(QStringLiteral(
        "<rect id=\"sw\" stroke-width=\"5%\"/>"
        "<g font-size=\"10\"><rect id=\"em\" font-size=\"2em\"/></g><rect id=\"fp\" font-size=\"50%\"/>"
        "<text id=\"t\" x=\"1 2\"/><rect id=\"d\" display=\"block\" stroke-dasharray=\"5 10 15\""
        " stroke-miterlimit=\"0.5\" fill-opacity=\"150%\"/><svg id=\"vb\" viewBox=\"1 2 3\"/>"
        "<rect id=\"none\" stroke-dasharray=\"none\"/>")));
    TSVGRootObj &root = *doc.root;
    // A percentage with no direction is taken of sqrt((300² + 150²) / 2) = 237.1708, so 5% is
    // 11.8585. The 50% font size below uses the same base.
    EXPECT_NEAR(byId(root, QStringLiteral("sw")).atLengthInherit(A::at_stroke_width), 11.8585, 1e-3);
    // An em in font-size counts the parent's size, not the element's own: 2 x 10 = 20.
    EXPECT_DOUBLE_EQ(byId(root, QStringLiteral("em")).atLengthInherit(A::at_font_size), 20);
    EXPECT_NEAR(byId(root, QStringLiteral("fp")).atLengthInherit(A::at_font_size), 0.5 * 237.1708, 1e-3);
    TSVGElementObj &t = byId(root, QStringLiteral("t"));
    // Asking for a single length where the attribute holds two raises; the same text read as a
    // list gives both values.
    EXPECT_EQ(errorOf([&] { t.atLength(A::at_x); }), QStringLiteral("Wrong SVG Value"));
    EXPECT_EQ(t.atLengthList(A::at_x), (std::vector<double>{1, 2}));
    TSVGElementObj &d = byId(root, QStringLiteral("d"));
    // Display is only searched for words that matter to painting. "block" is none of them and gets
    // the neutral word, so the element is still painted.
    EXPECT_EQ(d.atSpecificWord(A::at_display), TSVGSpecificWord::qnv_noMater);
    EXPECT_TRUE(d.IsNeedsPainting());
    // A dash list of odd length is repeated once so that dashes and gaps pair up: 5 10 15 becomes
    // six values.
    EXPECT_EQ(d.atLengthListNoneInherit(A::at_stroke_dasharray), (std::vector<double>{5, 10, 15, 5, 10, 15}));
    // Values out of range are clamped, not refused: the miter limit 0.5 is raised to 1, and the
    // opacity of 150% below is lowered to 1.
    EXPECT_EQ(d.atNumberInherit(A::at_stroke_miterlimit), 1);
    EXPECT_EQ(d.atAlpha(A::at_fill_opacity), 1);
    EXPECT_TRUE(byId(root, QStringLiteral("none")).atLengthListNoneInherit(A::at_stroke_dasharray).empty());
    // A viewBox with three numbers is dropped whole. Had the numbers been kept in part, the sum
    // would be 1 + 2 + 3 = 6 and not 0.
    const TSingleBounds vb = byId(root, QStringLiteral("vb")).GetAttrObj(A::at_viewBox).GetBounds();
    EXPECT_EQ(vb.X + vb.Y + vb.Width + vb.Height, 0);
}

TEST(SvgModel, FailureTexts)
{
    // The texts are compared literally, so changing a message in the model means changing it here.
    // The rectangle and the stop serve as elements that lack what is asked of them.
    LoggedDocument doc(svg(QStringLiteral("<rect id=\"r\"/><linearGradient id=\"lg\"><stop id=\"s\"/></linearGradient>")));
    TSVGRootObj &root = *doc.root;
    // x1 belongs to lines and gradients; the message joins element and attribute name, "rect.x1",
    // so the wrong call can be found.
    EXPECT_EQ(errorOf([&] { byId(root, QStringLiteral("r")).atLength(A::at_x1); }), QStringLiteral("Unsupported: \"rect.x1\""));
    EXPECT_EQ(errorOf([&] { byId(root, QStringLiteral("r")).GetPatternFactor(); }),
              QStringLiteral("GetPatternFactor outside <pattern>"));
    TSingleBounds b;
    // A stop has no geometry, so asking for its bounds is a caller's mistake and raises instead of
    // returning an empty box.
    EXPECT_EQ(errorOf([&] { byId(root, QStringLiteral("s")).GetBounds(b); }), QStringLiteral("stop.GetBounds"));
    EXPECT_EQ(errorOf([&] { byId(root, QStringLiteral("s")).CalcSelfBounds(b); }), QStringLiteral("stop.CalcSelfBounds"));
    EXPECT_EQ(errorOf([&] { byId(root, QStringLiteral("r")).GetDirectionalSize(TSVGDirection::sdNo); }),
              QStringLiteral("Wrong Direction"));
    // The constructor itself raises, so no object is left behind: "class" cannot be held as an
    // attribute object.
    EXPECT_EQ(errorOf([&] { TSVGAttributeObj(&byId(root, QStringLiteral("r")), A::at_class); }),
              QStringLiteral("Unsupported SVG attribute: \"class\""));
}

TEST(SvgModel, FindByIdCloneAndBounds)
{
    LoggedDocument doc(svg(QStringLiteral("<rect id=\"a\" width=\"5\" height=\"5\"/><rect id=\"a\" x=\"9\"/><g id=\"g\"/>")));
    // An empty id finds nothing, even though there are elements without an id.
    EXPECT_EQ(doc.root->FindByID(QString()), nullptr);
    // When an id occurs twice, the first element in document order is the answer.
    EXPECT_EQ(doc.root->FindByID(QStringLiteral("a")), doc.root->GetItem(0));
    TSingleBounds b;
    // An empty group must still fill in the bounds, with zeros, and not raise as a stop does.
    byId(*doc.root, QStringLiteral("g")).GetBounds(b);
    EXPECT_EQ(b.Width + b.Height + b.X + b.Y, 0);
    // A copy keeps the values read before it was made.
    TSVGElementObj &a = byId(*doc.root, QStringLiteral("a"));
    EXPECT_EQ(a.atLengthAuto(A::at_width), 5);
    TSVGElementObj *copy = a.Clone(&byId(*doc.root, QStringLiteral("g")));
    // Both the attribute object and the style of the original are changed after the copy is made;
    // the copy would show it if it shared either of them.
    a.GetAttrObj(A::at_width).SetLengthAuto(1);
    a.AttributeStyle().Clear();
    EXPECT_EQ(copy->atLengthAuto(A::at_width), 5);
}

// Path data: each command's letter and end point, then the calls the path gets.
TEST(SvgPathData, CommandsAndRepetition)
{
    struct Case {
        const char *d;
        const char *expected;
    };
    // End points are absolute even for relative letters: "m10 20 30 40" gives l 40 60, from 10 +
    // 30 and 20 + 40. Extra pairs after M become L. A sign or a second point starts a new number,
    // so "1e2-5" is 100 and -5 and ".5.5" is 0.5 twice. Z ends at the start of its figure, so
    // after "M 5 5 L 10 5" it is at 5 5.
    const Case cases[] = {
        {"M10 20 30 40 50 60", "M 10 20|L 30 40|L 50 60"},
        {"m10 20 30 40", "m 10 20|l 40 60"},
        {"M0,0L1e2-5", "M 0 0|L 100 -5"},
        {"M.5.5", "M 0.5 0.5"},
        {"L 10 20 30", "L 10 20"},
        {"H 10 20 30", "H 10 0|H 20 0|H 30 0"},
        {"M0 0 Z L 10 0", "M 0 0|Z 0 0|L 10 0"},
        {"M 5 5 L 10 5 Z L 20 20", "M 5 5|L 10 5|Z 5 5|L 20 20"},
        {"junk M1 2 x3 y4", "M 1 2|L 3 4"},
        {"M1 2 3y4", "M 1 2"},
        // A command short of numbers ends the data; what came before stays.
        {"M 0 0 L 10 10 C 1 2 3", "M 0 0|L 10 10"},
        {"M 0 0 L 10", "M 0 0"},
        {"Z", "Z 0 0"},
        {"M 1 1 Q 2 2 3 3 T 5 5", "M 1 1|Q 3 3|T 5 5"},
    };
    // Each command is printed as letter, X and Y of its end point and joined with bars, so one
    // comparison covers the number of commands, their order and their positions.
    for (const Case &c : cases) {
        QStringList got;
        for (const TSVGPathCommand &cmd : ReadPathData(QLatin1String(c.d)))
            got << QStringLiteral("%1 %2 %3").arg(cmd.Letter).arg(cmd.FStop.X).arg(cmd.FStop.Y);
        EXPECT_EQ(got.join(QLatin1Char('|')), QLatin1String(c.expected)) << c.d;
    }
    // Reflections: S without a previous curve uses the start; S after Q reflects the derived control.
    auto s = ReadPathData(QStringLiteral("M0 0 S 10 10 20 0"));
    EXPECT_EQ(s[1].FControl1.X, 0);
    EXPECT_EQ(s[1].FControl1.Y, 0);
    auto q = ReadPathData(QStringLiteral("M0 0 Q 30 30 30 0 S 50 10 60 0"));
    // 30 is the X of the Q's end point; reflecting a control through that point is twice the point
    // minus the control.
    EXPECT_DOUBLE_EQ(q[2].FControl1.X, 2 * 30 - q[1].FControl2.X);
    auto t = ReadPathData(QStringLiteral("M0 0 Q 10 10 20 0 T 40 0"));
    // The quadratic control 10 10 is reflected through the end point 20 0: 2 x 20 - 10 = 30 and 2
    // x 0 - 10 = -10.
    EXPECT_DOUBLE_EQ(t[2].FControl0.X, 30);
    EXPECT_DOUBLE_EQ(t[2].FControl0.Y, -10);
}

namespace {

// Each segment holds the eight numbers of one AddBezier call in call order: start, first control,
// second control, end. So indexes 6 and 7 are the end point.
struct Beziers {
    std::vector<std::array<double, 8>> segments;
    int lines = 0;
};

// Runs the arc code on a bare logging path, without a document, and reads the numbers back from
// the log text. An arc that degenerates to a line shows up in the line count, one that vanishes
// leaves both empty.
Beziers arcSegments(TSinglePoint p1, TSinglePoint p2, double rx, double ry, double phi, int large, int sweep)
{
    auto log = std::make_shared<QStringList>();
    LoggingPath path(log);
    AddSVGArcToPath(p1, p2, rx, ry, phi, large, sweep, path);
    Beziers result;
    for (const QString &line : *log) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts[0] == QLatin1String("path.AddLine"))
            ++result.lines;
        if (parts[0] != QLatin1String("path.AddBezier"))
            continue;
        // The call's name is the first part, so value i is part i + 1. The log keeps ten
        // significant digits, far finer than the tolerances of 1e-4 used on these numbers.
        std::array<double, 8> v{};
        for (int i = 0; i < 8; ++i)
            v[size_t(i)] = parts[i + 1].toDouble();
        result.segments.push_back(v);
    }
    return result;
}

// The ellipse equation at a point, 1 on the curve.
double onEllipse(double x, double y, double cx, double cy, double rx, double ry, double phiDegrees)
{
    // The offset from the centre is turned back by the ellipse's angle, so that it can be divided
    // by the radii along its own axes. The point 100 0 on an ellipse centred at 50 0 with rx 50
    // gives 50 / 50 = 1.
    const double phi = phiDegrees * M_PI / 180;
    const double dx = x - cx, dy = y - cy;
    const double u = std::cos(phi) * dx + std::sin(phi) * dy;
    const double v = -std::sin(phi) * dx + std::cos(phi) * dy;
    return std::sqrt(u * u / (rx * rx) + v * v / (ry * ry));
}

} // namespace

// The paths of one drawing build at most kMaxSVGPathCommands commands together, "use" copies
// included: past that their data is dropped, as data after an error is, so that painting a
// drawing of millions of segments stays within a few hundred megabytes. Each is built straight
// from its text, so that the commands are not kept beside the geometry.
TEST(SvgPathData, PathsOfADrawingStopAtTheCommandLimitTogether)
{
    // Leaves room for exactly 50 commands after the first path. The opening M counts as one, hence
    // first - 1 repeated lines.
    const int first = kMaxSVGPathCommands - 50;
    const QString many = QStringLiteral("M 0 0") + QStringLiteral(" l 1 1").repeated(first - 1);
    TSVGRootObj root;
    root.LoadFromText(svg(QStringLiteral("<path id=\"first\" d=\"%1\"/><path id=\"second\" d=\"M 0 0 h 1 v 1 h -1 z\"/>"
                                         "<use id=\"copy\" href=\"#second\"/><path id=\"third\" d=\"M 0 0 %2\"/>")
                              .arg(many, QStringLiteral("l 1 1 ").repeated(100))));
    // The second path takes five commands (M, h, v, h, z) and its "use" copy another five, before
    // the third path is built. That leaves 40 for the third, which asks for 101 and is cut short,
    // not dropped whole.
    const auto commands = [&root](const char *id) { return static_cast<Tel_path &>(byId(root, QLatin1String(id))).CommandCount(); };
    EXPECT_EQ(commands("first"), first);
    EXPECT_EQ(commands("second"), 5);
    EXPECT_EQ(commands("third"), 50 - 2 * 5);
    // Prepared again, the paths are built again from their data, within the same limit.
    root.SetExternalBounds(MakeBounds(0, 0, 10, 10));
    // The count has to start again with each preparation. If it carried over, the limit would
    // already be used up and the first path would come out empty.
    root.Prepare();
    EXPECT_EQ(commands("first"), first);
    EXPECT_EQ(commands("third"), 40);
}

TEST(SvgPathData, ArcsFollowTheEllipse)
{
    // An arc is cut into pieces of at most a quarter turn, so a half circle takes two curves.
    EXPECT_EQ(arcSegments({0, 0}, {100, 0}, 50, 50, 0, 0, 1).segments.size(), 2u);
    // With a radius of zero the arc is a straight line to its end; with both ends equal, in the
    // next check, nothing is added.
    EXPECT_EQ(arcSegments({0, 0}, {100, 0}, 0, 50, 0, 0, 1).lines, 1);
    EXPECT_TRUE(arcSegments({0, 0}, {0, 0}, 50, 50, 0, 0, 1).segments.empty());
    // The ends almost touch and the large flag is set, so this is nearly a whole circle, which
    // still fits in four pieces.
    EXPECT_LE(arcSegments({0, 0}, {0.01, 0}, 50, 50, 0, 1, 1).segments.size(), 4u);
    // Radii too small: scaled up to a half ellipse through both points (centre at the middle).
    const Beziers small = arcSegments({0, 0}, {100, 0}, 10, 5, 0, 0, 1);
    // A chord of 100 needs a half width of 50, so radii 10 and 5 both grow five times, to 50 and
    // 25, keeping their ratio. The first curve's end is then checked against that ellipse.
    ASSERT_EQ(small.segments.size(), 2u);
    EXPECT_NEAR(onEllipse(small.segments[0][6], small.segments[0][7], 50, 0, 50, 25, 0), 1, 1e-4);

    // A rotated ellipse with a known centre: both ends taken from its parametric form.
    const double cx = 40, cy = 30, rx = 60, ry = 25, phi = 30;
    // The point at parameter t: first on the upright ellipse, then turned by phi and moved to the
    // centre. The arc code only gets end points, so the known centre is an independent check.
    auto at = [&](double t) {
        const double p = phi * M_PI / 180;
        return TSinglePoint{cx + rx * std::cos(t) * std::cos(p) - ry * std::sin(t) * std::sin(p),
                            cy + rx * std::cos(t) * std::sin(p) + ry * std::sin(t) * std::cos(p)};
    };
    // The way from 0.3 to 4.3 is 4 radians, more than half a turn, and the other way round is
    // about 2.28. Two ellipses pass through the ends, and equal large and sweep flags choose the
    // same one, so both rounds can be compared with cx and cy.
    for (int large : {0, 1}) {
        // From t = 0.3 to t = 0.3 + 4: more than half the ellipse one way, less the other.
        const int sweep = large;
        const Beziers arc = arcSegments(at(0.3), at(4.3), rx, ry, phi, large, sweep);
        ASSERT_FALSE(arc.segments.empty());
        EXPECT_LE(arc.segments.size(), 4u);
        for (const auto &s : arc.segments) {
            EXPECT_NEAR(onEllipse(s[6], s[7], cx, cy, rx, ry, phi), 1, 1e-4);
            // The middle of a cubic is (P0 + 3 P1 + 3 P2 + P3) / 8. A cubic only comes near the
            // ellipse between its ends, so the tolerance here is wider than at the end points.
            const double mx = (s[0] + 3 * s[2] + 3 * s[4] + s[6]) / 8, my = (s[1] + 3 * s[3] + 3 * s[5] + s[7]) / 8;
            EXPECT_NEAR(onEllipse(mx, my, cx, cy, rx, ry, phi), 1, 3e-4);
        }
        EXPECT_NEAR(arc.segments.back()[6], at(4.3).X, 1e-4);
    }
}

TEST(SvgShapes, GeometryCalls)
{
    struct Case {
        const char *element;
        const char *expected;
    };
    // A missing ry takes the value of rx and is then held to half the height: rx 30 on 100 x 40
    // gives 30 and 20. A given ry of 0 stays 0. Sizes that enclose nothing produce no call, and a
    // polygon of three points is two lines and a close.
    const Case cases[] = {
        {"<rect width=\"100\" height=\"40\" rx=\"30\"/>", "path.AddRectangle 0 0 100 40 30 20"},
        {"<rect width=\"100\" height=\"40\" rx=\"5\" ry=\"0\"/>", "path.AddRectangle 0 0 100 40 5 0"},
        {"<rect width=\"-1\" height=\"40\"/>", ""},
        {"<circle r=\"0\"/>", ""},
        {"<ellipse rx=\"5\" ry=\"0\"/>", ""},
        {"<circle cx=\"5\" cy=\"6\" r=\"7\"/>", "path.AddCircle 5 6 7"},
        {"<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>", "path.AddLine 1 2 3 4"},
        {"<polyline points=\"1 2\"/>", ""},
        {"<polygon points=\"0 0 10 0 10 10\"/>", "path.AddLine 0 0 10 0|path.AddLine 10 0 10 10|path.CloseFigure"},
    };
    // Nothing is painted here: geometry is built while the document loads, so its calls are in the
    // log already. Only lines starting with "path." are kept.
    for (const Case &c : cases) {
        LoggedDocument doc(svg(QLatin1String(c.element)));
        QStringList calls;
        for (const QString &line : doc.canvas->Lines()) {
            if (line.startsWith(QLatin1String("path.")))
                calls << line;
        }
        EXPECT_EQ(calls.join(QLatin1Char('|')), QLatin1String(c.expected)) << c.element;
    }
    // Without "points" a polyline has no path at all and is not drawn; with one point it is empty.
    LoggedDocument none(svg(QStringLiteral("<polyline id=\"p\" fill=\"red\"/><polyline id=\"q\" points=\"1 1\"/>")));
    auto *p = dynamic_cast<TSVGBaseObj *>(none.root->FindByID(QStringLiteral("p")));
    auto *q = dynamic_cast<TSVGBaseObj *>(none.root->FindByID(QStringLiteral("q")));
    // The two cases differ on purpose: a null path means there is no geometry to draw, an empty
    // one is still handed to the canvas. Hence the single FillPath below belongs to the second
    // polyline, although the first one is red.
    EXPECT_EQ(p->Path(), nullptr);
    ASSERT_NE(q->Path(), nullptr);
    EXPECT_TRUE(q->Path()->PainterPath().isEmpty());
    EXPECT_TRUE(none.Paint().filter(QStringLiteral("FillPath")).size() == 1);
}

TEST(SvgShapes, SwitchByLocale)
{
    const QString doc3 = svg(QStringLiteral(
        "<switch><rect id=\"de\" systemLanguage=\"de\"/><rect id=\"enru\" systemLanguage=\"en, ru\"/>"
        "<rect id=\"all\" systemLanguage=\"catch-all\"/><rect id=\"free\"/></switch>"
        "<switch><rect id=\"x\"/><rect id=\"y\"/></switch>"));
    struct Case {
        const char *locale;
        const char *shown;
    };
    // The first child that suits the locale is shown. "ru-RU" matches the second entry of "en, ru"
    // without regard to its region, and "fr-fr" matches no language and falls to "catch-all",
    // ahead of the child without a condition.
    for (const Case c : {Case{"ru-RU", "enru"}, Case{"fr-fr", "all"}, Case{"de-at", "de"}, Case{"en-us", "enru"}}) {
        // The provider is one setting for the whole process and has to be in place before the
        // document is loaded, which is why each locale gets a fresh document.
        SetSVGLocaleProvider([&] { return QLatin1String(c.locale); });
        LoggedDocument doc(doc3);
        QStringList on;
        for (const char *id : {"de", "enru", "all", "free"}) {
            if (byId(*doc.root, QLatin1String(id)).SwitchedOn())
                on << QLatin1String(id);
        }
        EXPECT_EQ(on.join(QLatin1Char(',')), QLatin1String(c.shown)) << c.locale;
        // In a switch whose children have no systemLanguage nothing is chosen, and both stay on.
        EXPECT_TRUE(byId(*doc.root, QStringLiteral("x")).SwitchedOn());
        EXPECT_TRUE(byId(*doc.root, QStringLiteral("y")).SwitchedOn());
    }
    // The provider refers to the loop's variable, which no longer exists here, so it must be taken
    // out before another test loads a document.
    SetSVGLocaleProvider({});
}

TEST(SvgPaintServers, StopsAndGradientRecords)
{
    LoggedDocument doc(svg(QStringLiteral(
        "<linearGradient id=\"g\"><stop offset=\"0.2\" stop-color=\"red\"/><stop offset=\"0.8\" stop-color=\"blue\"/></linearGradient>"
        "<linearGradient id=\"h\" href=\"#g\"><stop offset=\"0\" stop-color=\"lime\"/></linearGradient>"
        "<linearGradient id=\"back\"><stop offset=\"0.6\" stop-color=\"red\"/><stop offset=\"0.3\" stop-color=\"blue\"/></linearGradient>"
        "<rect id=\"r\" x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#g)\" fill-opacity=\"0.5\"/>")));
    auto &g = static_cast<TSVGGradient &>(byId(*doc.root, QStringLiteral("g")));
    auto stopsText = [](const TSVGGradientArray &stops) {
        QStringList s;
        for (const auto &e : stops)
            s << QStringLiteral("%1:%2,%3,%4,%5").arg(e.Offset).arg(e.SVGColor.R).arg(e.SVGColor.G).arg(e.SVGColor.B).arg(e.SVGColor.Alpha);
        return s.join(QLatin1Char(' '));
    };
    // Stops at 0.2 and 0.8 are padded with their own colours at 0 and 1, giving four entries. The
    // argument is an opacity that is multiplied into each alpha, so 0.5 below changes the last
    // number only.
    EXPECT_EQ(stopsText(g.GetStops(1)), QStringLiteral("0:255,0,0,1 0.2:255,0,0,1 0.8:0,0,255,1 1:0,0,255,1"));
    EXPECT_EQ(stopsText(g.GetStops(0.5)), QStringLiteral("0:255,0,0,0.5 0.2:255,0,0,0.5 0.8:0,0,255,0.5 1:0,0,255,0.5"));
    EXPECT_EQ(stopsText(static_cast<TSVGGradient &>(byId(*doc.root, QStringLiteral("h"))).GetStops(1)),
              stopsText(g.GetStops(1)));
    // Offsets may not run backwards: the second stop's 0.3 is raised to the 0.6 before it, which
    // makes a hard edge at that place, and padding follows from there.
    EXPECT_EQ(stopsText(static_cast<TSVGGradient &>(byId(*doc.root, QStringLiteral("back"))).GetStops(1)),
              QStringLiteral("0:255,0,0,1 0.6:255,0,0,1 0.6:0,0,255,1 1:0,0,255,1"));
    const QStringList lines = doc.Paint();
    // Bounding-box units: x2 = 1 is the right edge of the user's bounds.
    EXPECT_TRUE(lines.filter(QStringLiteral("ApplyLinearGradient fill objectBoundingBox pad | 10 20 100 50 | 10 110 20 20")).size() == 1)
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(SvgPaintServers, RadialFocusAndUnits)
{
    LoggedDocument doc(svg(QStringLiteral(
        "<radialGradient id=\"a\"><stop stop-color=\"red\"/></radialGradient>"
        "<radialGradient id=\"b\" fy=\"30%\"><stop stop-color=\"red\"/></radialGradient>"
        "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#a)\" stroke=\"url(#b)\"/>")));
    const QStringList lines = doc.Paint();
    const QStringList radial = lines.filter(QStringLiteral("ApplyRadialGradient"));
    // Inside bounds 10 20 100 50 the centre of 50% is 10 + 50 = 60 and 20 + 25 = 45. The radius is
    // half of sqrt((100² + 50²) / 2) = 79.0569, so 39.5285. The focus at 30% of the height is 20 +
    // 15 = 35.
    ASSERT_EQ(radial.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    // cx cy r fx fy fr: the focus defaults to the centre; fy 30% from the bounds' top.
    EXPECT_TRUE(radial[0].contains(QStringLiteral("| 60 45 39.5284707521047 60 45 0 |"))) << radial[0].toStdString();
    EXPECT_TRUE(radial[1].contains(QStringLiteral("| 60 45 39.5284707521047 60 35 0 |"))) << radial[1].toStdString();
}

TEST(SvgPaintServers, PatternFactorOffsetAndLimits)
{
    LoggedDocument doc(svg(QStringLiteral(
        "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" x=\"25\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></pattern>"
        "<rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>")));
    const QStringList lines = doc.Paint();
    const QStringList pattern = lines.filter(QStringLiteral("ApplyPattern"));
    ASSERT_EQ(pattern.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // The 10 x 10 tile is painted at seven times its size, 70 x 70, and scaled back by 1 / 7 =
    // 0.142857. The offset of 25 is reduced to what is left after whole tiles of 10, which is 5.
    EXPECT_TRUE(pattern[0].startsWith(QStringLiteral("ApplyPattern fill 70x70 0.142857142857143 5 0 70 70"))) << pattern[0].toStdString();
    // The tile's content is drawn seven times larger.
    EXPECT_FALSE(lines.filter(QStringLiteral("FillPath nonzero 5: (0 0) (35 0) (35 35) (0 35) (0 0)")).isEmpty());

    // A pattern painting itself is transparent; nesting and tile size stay within limits.
    LoggedDocument self(svg(QStringLiteral(
        "<pattern id=\"s\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" fill=\"url(#s)\"/></pattern>"
        "<pattern id=\"big\" patternUnits=\"userSpaceOnUse\" width=\"1000000\" height=\"1000000\"><rect width=\"5\" height=\"5\"/></pattern>"
        "<rect width=\"100\" height=\"100\" fill=\"url(#s)\" stroke=\"url(#big)\"/>")));
    const QStringList selfLines = self.Paint();
    // The two patterns are the outer rectangle's fill and stroke. The rectangle inside the first
    // pattern asks for that same pattern again, which would never end; it gets a transparent solid
    // colour and adds no third line.
    EXPECT_EQ(selfLines.filter(QStringLiteral("ApplyPattern")).size(), 2);
    EXPECT_FALSE(selfLines.filter(QStringLiteral("ApplySolidColor fill 0 0 0 0")).isEmpty());
    const QString big = selfLines.filter(QStringLiteral("ApplyPattern stroke")).value(0);
    // A tile of 1000000 would need far too large a picture, so each side is held to 4096.
    EXPECT_TRUE(big.startsWith(QStringLiteral("ApplyPattern stroke 4096x4096"))) << big.toStdString();
    QString nested;
    // Each pattern is filled with the next one, so painting n0 goes one level deeper per pattern.
    // The chain has to be at least as long as the nesting limit, or the count below would be the
    // chain's length instead of the limit.
    for (int i = 0; i < 20; ++i)
        nested += QStringLiteral("<pattern id=\"n%1\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\" fill=\"url(#n%2)\"/></pattern>")
                      .arg(i)
                      .arg(i + 1);
    LoggedDocument deep(svg(nested + QStringLiteral("<rect width=\"10\" height=\"10\" fill=\"url(#n0)\"/>")));
    EXPECT_EQ(deep.Paint().filter(QStringLiteral("ApplyPattern")).size(), kMaxSVGPatternNesting);
}

TEST(SvgCanvas, BrushesRebuiltOnlyOnChange)
{
    LoggedDocument doc(svg(QStringLiteral(
        "<rect width=\"5\" height=\"5\" fill=\"red\"/><rect width=\"6\" height=\"6\" fill=\"red\"/>"
        "<linearGradient id=\"a\"><stop offset=\"0.1\" stop-color=\"red\"/></linearGradient>"
        "<linearGradient id=\"b\"><stop offset=\"0.2\" stop-color=\"red\"/></linearGradient>"
        "<rect width=\"5\" height=\"5\" fill=\"url(#a)\"/><rect width=\"5\" height=\"5\" fill=\"url(#a)\"/>"
        "<rect width=\"5\" height=\"5\" fill=\"url(#b)\"/>")));
    // The two red rectangles share one brush although their sizes differ. The gradient rectangles
    // are all 5 x 5 at the same place, because a gradient in bounding-box units also depends on
    // the bounds. Gradient "a" is applied once for two of them, "b" once more, while all five
    // shapes are still filled.
    const QStringList lines = doc.Paint();
    EXPECT_EQ(lines.filter(QStringLiteral("ApplySolidColor fill 255 0 0 1")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("ApplyLinearGradient fill")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("FillPath")).size(), 5);
}

TEST(SvgUse, ExpansionStopsAtCyclesAndLimits)
{
    // Each document must load and paint quickly, with a bounded number of elements.
    const QString documents[] = {
        svg(QStringLiteral("<use id=\"u\" href=\"#u\"/>")),
        svg(QStringLiteral("<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g>")),
        svg(QStringLiteral("<g id=\"top\"><rect width=\"1\" height=\"1\"/><use href=\"#top\"/></g>")),
    };
    // The three shapes of a cycle: a use of itself, two groups that use each other, and a use of a
    // group it stands in. Painting has to return as well, so it is run although its lines are not
    // looked at.
    for (const QString &text : documents) {
        LoggedDocument doc(text);
        int count = 0;
        doc.root->ForEach([&](TSVGElementObj &) { ++count; });
        EXPECT_LT(count, 20);
        doc.Paint();
    }
    QString levels = QStringLiteral("<g id=\"l0\"><rect width=\"1\" height=\"1\"/></g>");
    // Each level uses the one below it ten times, so full expansion of the top level would make 10
    // to the power of 10 rectangles from a short text.
    for (int i = 1; i <= 10; ++i) {
        levels += QStringLiteral("<g id=\"l%1\">").arg(i);
        for (int k = 0; k < 10; ++k)
            levels += QStringLiteral("<use href=\"#l%1\"/>").arg(i - 1);
        levels += QStringLiteral("</g>");
    }
    LoggedDocument bomb(svg(QStringLiteral("<defs>") + levels + QStringLiteral("</defs>")));
    int count = 0;
    bomb.root->ForEach([&](TSVGElementObj &) { ++count; });
    // The limit concerns the elements made by expansion. The written ones, 11 per level and a few
    // more, also pass through ForEach, and the extra 1000 leaves ample room for them.
    EXPECT_LE(count, kMaxSVGUseElements + 1000);
}

TEST(SvgUse, ContentTranslatedAndReferencesStayOnOriginals)
{
    // A gradient inside use content comes earlier than the original with the same id; paint
    // references resolve to the original, so preparing again frees nothing in use.
    LoggedDocument doc(svg(QStringLiteral(
        "<use href=\"#d\" x=\"10\" y=\"5\"/><rect id=\"r\" width=\"10\" height=\"10\" fill=\"url(#lg)\"/>"
        "<defs id=\"d\"><linearGradient id=\"lg\"><stop stop-color=\"red\"/></linearGradient>"
        "<rect id=\"inner\" width=\"3\" height=\"3\" fill=\"url(#lg)\"/></defs>")));
    // The bounds differ in each round because setting equal bounds prepares nothing. Paint
    // references kept from one round would point at freed use content in the next if they did not
    // refer to the originals.
    for (int i = 0; i < 3; ++i) {
        doc.root->SetExternalBounds(MakeBounds(0, 0, 300 + i, 150));
        doc.Paint();
    }
    auto *use = dynamic_cast<Tel_use *>(doc.root->GetItem(0));
    ASSERT_NE(use, nullptr);
    ASSERT_EQ(use->GetCount(), 1);
    // The x and y of a use are not kept as a position but become a shift in the transform of its
    // content: e is 10 and f is 5.
    const TSVGTransform shift = use->GetItem(0)->atMatrix(A::at_transform);
    EXPECT_EQ(shift.e, 10);
    EXPECT_EQ(shift.f, 5);
    // The copy made by the use stands earlier in the tree, yet the search has to answer the
    // written gradient.
    EXPECT_EQ(doc.root->FindByID(QStringLiteral("lg"))->IsUseContent(), false);
}

TEST(SvgRoot, LoadingAndPreparation)
{
    LoggedDocument upper(QStringLiteral("<SVG><rect/></SVG>"));
    // Element names are compared with their case, so "SVG" is no root; the drawing stays empty and
    // keeps no source text.
    EXPECT_EQ(upper.root->GetCount(), 0);
    EXPECT_TRUE(upper.root->Source().isEmpty());
    LoggedDocument doc(svg(QStringLiteral("<rect width=\"5\" height=\"5\"/>")));
    // Setting the same bounds twice is one change, and the two paintings that follow share its
    // preparation, so the count may rise by one only.
    const int prepared = doc.root->PrepareCount();
    doc.root->SetExternalBounds(MakeBounds(1, 2, 30, 40));
    doc.root->SetExternalBounds(MakeBounds(1, 2, 30, 40));
    doc.Paint();
    doc.Paint();
    EXPECT_EQ(doc.root->PrepareCount(), prepared + 1);
    // Saved text starts with the UTF-8 byte order mark, directly followed by the root element.
    EXPECT_TRUE(doc.root->SaveToBytes().startsWith("\xEF\xBB\xBF<svg"));
}

// Only CR followed by LF is a pair. In "\r\r\n" the first CR stands alone, and in "\n\r" both
// characters do, so each of these gives two line ends.
TEST(SvgRoot, LineEndsOfTheSourceBecomeCrLf)
{
    // CR LF, a lone CR and a lone LF all end a line once; a byte order mark is dropped.
    const struct {
        QByteArray bytes;
        QString source;
    } cases[] = {
        {"<svg/>", QStringLiteral("<svg/>")},
        {"<svg>\n<g/>\r\n</svg>\n", QStringLiteral("<svg>\r\n<g/>\r\n</svg>\r\n")},
        {"<svg>\r<g/>\r\r\n</svg>", QStringLiteral("<svg>\r\n<g/>\r\n\r\n</svg>")},
        {"<svg>\n\r<g/></svg>\r", QStringLiteral("<svg>\r\n\r\n<g/></svg>\r\n")},
        {"\xEF\xBB\xBF<svg>\n</svg>", QStringLiteral("<svg>\r\n</svg>")},
    };
    for (const auto &c : cases) {
        TSVGRootObj root;
        root.LoadFromStream(c.bytes);
        EXPECT_EQ(root.Source(), c.source) << c.bytes.toStdString();
    }
}

TEST(SvgImage, DataUrisAndFiles)
{
    // An 8x8 red PNG.
    const QString png = QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAIAQMAAAD+wSzIAAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA6AAA"
        "dTAAAOpgAAA6mAAAF3CculE8AAAABlBMVEX/AAD///9BHTQRAAAAAWJLR0QB/wIt3gAAAAd0SU1FB+oMDBAJCUAVYGAAAAALSURB"
        "VAjXY2BABQAAEAABocUhwQAAACV0RVh0ZGF0ZTpjcmVhdGUAMjAyNi0xMi0xMlQxNjowOTowOSswMDowMDvfv1cAAAAldEVYdGRh"
        "dGU6bW9kaWZ5ADIwMjYtMTItMTJUMTY6MDk6MDkrMDA6MDBKggfrAAAAAElFTkSuQmCC");
    LoggedDocument doc(svg(QStringLiteral("<image x=\"3\" y=\"4\" href=\"data:image/png;base64,%1\"/>"
                                          "<image href=\"data:image/png;base65,%1\"/>"
                                          "<image href=\"/dev/zero\" width=\"5\" height=\"5\"/>"
                                          "<image href=\"../etc/passwd\" width=\"5\" height=\"5\"/>")
                               .arg(png)));
    // Only the first image is drawn: it has no width or height and takes the picture's own 8 x 8,
    // at 3 4. The wrong encoding name and the two file names draw nothing, since a document loaded
    // from text has no folder to read from.
    const QStringList images = doc.Paint().filter(QStringLiteral("DrawImage"));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0], QStringLiteral("DrawImage 8 8 3 4 8 8 1"));
    // A line break inside the data is skipped, as long data is often wrapped; padding without data
    // gives an empty result.
    EXPECT_EQ(DecodeBase64(QStringLiteral("aGVs\nbG8=")), QByteArray("hello"));
    EXPECT_EQ(DecodeBase64(QStringLiteral("====")), QByteArray());
}

// A picture opened from its file shows the regular files beside it, in its folder and below,
// and nothing else; it takes them in as it is opened, so that its saved text is whole. A
// picture from bytes (a template's, a prepared report's) reads no file, not even one in the
// working folder.
TEST(SvgImage, FilesBesideAPictureOpenedFromItsFileOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("picture")), outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")) && QDir().mkpath(outside));
    // The width tells the pictures apart: 4 is the file beside, 2 the one below, and 5 the one
    // outside, which must not turn up.
    const auto writePng = [](const QString &path, int width) {
        QImage image(width, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image.save(path);
    };
    ASSERT_TRUE(writePng(folder + QStringLiteral("/red.png"), 4) && writePng(folder + QStringLiteral("/sub/blue.png"), 2)
                && writePng(outside + QStringLiteral("/secret.png"), 5));
    // Opening a FIFO that has no writer blocks, so the reader has to find out that it is no
    // regular file before it opens it; otherwise this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo.png")).constData(), 0600), 0);
    // A link's target is resolved from the folder the link is in. The three links cover a file
    // outside, a file inside, and a folder outside that is reached as part of a longer path.
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside/secret.png"), folder + QStringLiteral("/link.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/blue.png"), folder + QStringLiteral("/inside.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), folder + QStringLiteral("/away")));
    const struct {
        const char *id;
        QString href;
        int width; // 0: nothing shown
    } cases[] = {
        {"beside", QStringLiteral("red.png"), 4},
        {"below", QStringLiteral("sub/blue.png"), 2},
        {"dot", QStringLiteral("./sub/blue.png"), 2},
        {"linkInside", QStringLiteral("inside.png"), 2},
        {"fifo", QStringLiteral("fifo.png"), 0},
        {"device", QStringLiteral("/dev/zero"), 0},
        {"absolute", outside + QStringLiteral("/secret.png"), 0},
        {"up", QStringLiteral("../outside/secret.png"), 0},
        {"upInside", QStringLiteral("sub/../red.png"), 0},
        {"linkOut", QStringLiteral("link.png"), 0},
        {"folderLinkOut", QStringLiteral("away/secret.png"), 0},
        {"backslash", QStringLiteral("sub\\blue.png"), 0},
        {"missing", QStringLiteral("none.png"), 0},
    };
    QString body;
    for (const auto &c : cases)
        body += QStringLiteral("<image id=\"%1\" xlink:href=\"%2\"/>").arg(QLatin1String(c.id), c.href);
    const QString text = svg(body, QStringLiteral("xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" height=\"20\""));
    QFile file(folder + QStringLiteral("/picture.svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
    // Closing writes out what is buffered; the file is read by its name next.
    file.close();
    const auto widthOf = [](TSVGRootObj &root, const char *id) {
        const TSVGCanvasImage *image = static_cast<Tel_image &>(byId(root, QLatin1String(id))).Image();
        return image ? image->GetWidth() : 0;
    };

    TSVGRootObj opened;
    opened.LoadFromFile(file.fileName());
    for (const auto &c : cases)
        EXPECT_EQ(widthOf(opened, c.id), c.width) << c.id;
    const QByteArray saved = opened.SaveToBytes();
    // The quotation marks make this match the whole attribute value, so "sub/../red.png", which
    // stays in the text, does not count. A file that was taken in no longer appears by name, while
    // a missing one keeps its reference.
    EXPECT_FALSE(saved.contains("\"red.png\""));
    EXPECT_TRUE(saved.contains("\"none.png\""));

    // From bytes, in the picture's own folder: the saved picture shows what it took in, the
    // file's own text nothing.
    const QString previous = QDir::currentPath();
    // Standing in the picture's own folder, "red.png" would be found by any reader that falls back
    // on the working folder. Both documents are loaded here and the old folder is restored before
    // the checks.
    ASSERT_TRUE(QDir::setCurrent(folder));
    TSVGRootObj copy, embedded;
    copy.LoadFromStream(saved);
    embedded.LoadFromText(text);
    QDir::setCurrent(previous);
    // The same table serves both: the saved text shows what the opened picture showed, while the
    // original text loaded as text shows nothing for any entry.
    for (const auto &c : cases) {
        EXPECT_EQ(widthOf(copy, c.id), c.width) << c.id;
        EXPECT_EQ(widthOf(embedded, c.id), 0) << c.id;
    }
}

TEST(SvgQtCanvas, KeepsTheCallersClipAndTransform)
{
    TSVGRootObj root;
    root.LoadFromText(svg(QStringLiteral("<rect width=\"300\" height=\"150\" fill=\"red\"/>")));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // In the image, the 300 x 150 drawing covers 10 to 40 across and 10 to 25 down, and the clip
    // of 200 x 200 ends at 30. So the pixel at 35 15 lies inside the drawing and outside the clip.
    painter.translate(10, 10);
    painter.scale(0.1, 0.1);
    painter.setClipRect(QRectF(0, 0, 200, 200));
    const QTransform before = painter.worldTransform();
    root.PaintTo(&painter);
    // The canvas sets its own transforms while it draws, so it has to put back what the caller
    // had, clip included.
    EXPECT_EQ(painter.worldTransform(), before);
    EXPECT_TRUE(painter.hasClipping());
    painter.end();
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(35, 15), QColor(Qt::white));  // outside the caller's clip
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));    // before the caller's offset
}

TEST(SvgQtCanvas, ZeroWidthsHugeNumbersAndHardStops)
{
    const QString doc = svg(QStringLiteral(
        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"none\" stroke=\"black\" stroke-width=\"0\"/>"
        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"none\" stroke=\"black\" stroke-width=\"2\" stroke-dasharray=\"0 0\"/>"
        "<path d=\"M 1e38 1e38 L -1e38 5 L 3e38 -1e38 Z\" stroke=\"blue\" stroke-width=\"1e30\"/>"
        "<path d=\"M 0 0 A 1e-30 1e-30 0 0 1 10 10\" stroke=\"blue\" stroke-dasharray=\"1e-9\"/>"),
        QStringLiteral("width=\"40\" height=\"40\""));
    TSVGRootObj root;
    root.LoadFromText(doc);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The coordinates and widths here are extreme on purpose; this part only asks that painting
    // returns.
    root.PaintTo(&painter);
    painter.end();
    SUCCEED();
    // Two stops share the offset 0.5. Qt's gradient keeps one colour per position and the second
    // would replace the first, so the converted stops have to lie slightly apart, and the last may
    // still not pass 1.
    const QGradientStops hard = SVGGradientStops({{{255, 0, 0, 1}, 0}, {{255, 0, 0, 1}, 0.5}, {{0, 0, 255, 1}, 0.5}, {{0, 0, 255, 1}, 1}});
    ASSERT_EQ(hard.size(), 4);
    EXPECT_LT(hard[1].first, hard[2].first);
    EXPECT_LE(hard[3].first, 1.0);
    // Only the zero-width stroke is missing: the other outline is drawn.
    TSVGRootObj zero;
    // Qt draws a pen of width 0 as a line one pixel wide, so a stroke of width 0 has to be left
    // out rather than passed on. The check is that each pixel stays white.
    zero.LoadFromText(svg(QStringLiteral("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"none\" stroke=\"black\" stroke-width=\"0\"/>"),
                          QStringLiteral("width=\"40\" height=\"40\"")));
    QImage empty(40, 40, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::white);
    QPainter p2(&empty);
    zero.PaintTo(&p2);
    p2.end();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(empty.pixel(x, y), QColor(Qt::white).rgba()) << x << "," << y;
}

TEST(SvgPaintServers, ScaleFactorsAreNotLengthsAndStrayChildrenAreNoStops)
{
    // Inside a user-space pattern every length is drawn seven times larger; a scale factor is
    // a number and stays 2 (as a length it would become 14).
    LoggedDocument doc(svg(QStringLiteral(
        "<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\">"
        "<rect id=\"r\" width=\"1\" height=\"1\" transform=\"translate(1 1) scale(2)\"/></pattern>"
        "<linearGradient id=\"g\"><stop stop-color=\"red\"/><g/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<rect width=\"100\" height=\"100\" fill=\"url(#p)\" stroke=\"url(#g)\"/>")));
    const QStringList lines = doc.Paint();
    // The translation by 1 1 is a length and becomes 7 7 in the enlarged tile; the factor 2 is
    // kept.
    EXPECT_FALSE(lines.filter(QStringLiteral("SetTransform 2 0 0 2 7 7")).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    // The group between the stops is passed over. As the offsets are already 0 and 1, no padding
    // is added and two entries remain.
    EXPECT_EQ(static_cast<TSVGGradient &>(byId(*doc.root, QStringLiteral("g"))).GetStops(1).size(), 2u);
}

namespace {

// Qt's canvas, counting the images it is asked to decode.
class CountingCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override { return qt_.CreateCanvas(painter); }
    std::unique_ptr<TSVGCanvasImage> CreateImage(const QByteArray &bytes) const override
    {
        // Counted before decoding, so an image that the decoder refuses counts too. The counter is
        // mutable because this method is const.
        ++decodes;
        return TSVGCanvasClass::CreateImage(bytes);
    }
    mutable int decodes = 0;

private:
    TSVGGDIPCanvasClass qt_;
};

QString imageElement(const QByteArray &bytes, const QString &attributes)
{
    // The attribute has the xlink prefix, so the element has to be put into a document made by
    // withLinks, which declares it.
    return QStringLiteral("<image %1 xlink:href=\"data:image/jpeg;base64,%2\"/>").arg(attributes, QString::fromLatin1(bytes.toBase64()));
}

QString withLinks(const QString &body, int side)
{
    return svg(body, QStringLiteral("xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1\" height=\"%1\"").arg(side));
}

int imageWidth(TSVGRootObj &root, const char *id)
{
    const TSVGCanvasImage *image = static_cast<Tel_image &>(byId(root, QLatin1String(id))).Image();
    return image ? image->GetWidth() : 0;
}

} // namespace

// A JPEG inside an SVG picture is held to the scan limit of every JPEG: past it the image is
// left out with the decoder's reason, a hundred thousand scans after no more work than one
// more; at the limit it shows.
TEST(SvgImages, AJpegInsideKeepsTheScanLimit)
{
    const QByteArray progressive = tarmin::test::readFileBytes(tarmin::test::dataPath(QStringLiteral("report/pictures/progressive.jpg")));
    // Checks the test file itself: FF DA is the marker that begins a scan, and the file is
    // expected to have ten to build from.
    ASSERT_EQ(progressive.count("\xFF\xDA"), 10);
    const struct {
        int scans;
        int width; // 0: left out
    } cases[] = {{tarmin::kMaxJpegScans, 16}, {tarmin::kMaxJpegScans + 1, 0}, {100000, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scans);
        // A new counter for each case, so that the count below belongs to one document.
        auto counting = std::make_shared<CountingCanvasClass>();
        TSVGRootObj root(counting);
        root.LoadFromText(withLinks(imageElement(tarmin::test::jpegWithScans(progressive, c.scans), QStringLiteral("id=\"i\"")), 16));
        EXPECT_EQ(imageWidth(root, "i"), c.width);
        // A refused JPEG is tried once and not again, so even the one with 100000 scans costs a
        // single attempt.
        EXPECT_EQ(counting->decodes, 1);
        EXPECT_EQ(root.ImageProblem(), c.width ? QString()
                                               : QStringLiteral("an image of the SVG picture is left out: JPEG image has more than %1 scans")
                                                     .arg(tarmin::kMaxJpegScans));
    }
}

// One image shown by many elements and uses, prepared again and copied, is decoded once: each
// copy of the picture decodes none.
TEST(SvgImages, AnImageIsDecodedOncePerPicture)
{
    constexpr int kUses = 1000, kSame = 5;
    QImage black(8, 6, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QByteArray jpeg = tarmin::encodeJpeg(black, 90, false);
    QString body = QStringLiteral("<defs>%1</defs>").arg(imageElement(jpeg, QStringLiteral("id=\"i\"")));
    // These elements carry the same bytes in separate attributes, so sharing has to go by content
    // and not by element.
    for (int k = 0; k < kSame; ++k)
        body += imageElement(jpeg, QStringLiteral("id=\"same%1\" x=\"%1\"").arg(k));
    for (int k = 0; k < kUses; ++k)
        body += QStringLiteral("<use xlink:href=\"#i\" x=\"%1\"/>").arg(k % 50);
    auto counting = std::make_shared<CountingCanvasClass>();
    TSVGRootObj root(counting);
    root.LoadFromText(withLinks(body, 100));
    EXPECT_EQ(imageWidth(root, "same4"), 8);
    root.SetExternalBounds(MakeBounds(0, 0, 100, 100));
    // Preparing again rebuilds the use content, which would decode the image anew if the decoded
    // ones were not kept with the picture.
    root.Prepare();
    EXPECT_GE(root.PrepareCount(), 2);
    QImage sheet(100, 100, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    root.PaintTo(&painter);
    painter.end();
    // The uses stand at x 0 to 49 and are 8 wide, so the last one covers 49 to 56. The directly
    // placed images end at 11, so only a use can darken pixel 55. JPEG is lossy, hence below 16
    // and not exactly 0.
    EXPECT_LT(qRed(sheet.pixel(55, 3)), 16) << "the uses are drawn";
    EXPECT_EQ(sheet.pixel(55, 30), qRgb(255, 255, 255));
    EXPECT_EQ(counting->decodes, 1);
    EXPECT_EQ(root.ImageDecodeCount(), 1);

    TSVGRootObj copy(counting);
    // The copy takes over the decoded images: the common counter stays at 1 and the copy's own
    // count at 0.
    copy.LoadCopyOf(root);
    EXPECT_EQ(imageWidth(copy, "same0"), 8);
    EXPECT_EQ(counting->decodes, 1);
    EXPECT_EQ(copy.ImageDecodeCount(), 0);
}

// The decoded images of one picture hold at most kMaxSVGImagePixels together: an image that
// would pass it is left out, by the size it declares, before it is decoded, and the picture says
// so; the images before it show.
TEST(SvgImages, ThePixelsOfAPictureAreBounded)
{
    constexpr int kSide = 4096;
    constexpr int kFit = int(kMaxSVGImagePixels / (int64_t(kSide) * kSide));
    // An image has 4096 x 4096 = 16777216 pixels, and the limit holds four of them. If the limit
    // changes, this stops the test before its other numbers mislead.
    ASSERT_EQ(kFit, 4);
    QImage white(kSide, kSide, QImage::Format_Grayscale8);
    white.fill(255);
    QString body;
    // Runs to kFit inclusive, so there is one image too many. The quality differs for each, which
    // keeps the bytes different; equal bytes would be decoded once and shared, and the limit would
    // not be reached.
    for (int k = 0; k <= kFit; ++k)
        body += imageElement(tarmin::encodeJpeg(white, 50 + k, true), QStringLiteral("id=\"i%1\"").arg(k));
    auto counting = std::make_shared<CountingCanvasClass>();
    TSVGRootObj root(counting);
    root.LoadFromText(withLinks(body, 100));
    for (int k = 0; k < kFit; ++k)
        EXPECT_EQ(imageWidth(root, qPrintable(QStringLiteral("i%1").arg(k))), kSide) << k;
    EXPECT_EQ(imageWidth(root, qPrintable(QStringLiteral("i%1").arg(kFit))), 0);
    // The fifth image never reaches the decoder, so the count equals the images that are shown.
    EXPECT_EQ(counting->decodes, kFit);
    EXPECT_EQ(root.ImageProblem(), QStringLiteral("an image of %1 x %1 pixels is left out: the images of an SVG picture hold at most %2 "
                                                  "pixels in all")
                                       .arg(kSide)
                                       .arg(kMaxSVGImagePixels));
}
