// Style declarations, style sheets, transform lists and the matrix helpers.
#include "report/pictures/svg/cssstyle.h"
#include "report/pictures/svg/csstransform.h"
#include "support/process.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

// Parses the text, takes the single matrix the whole list multiplies out to and applies it to one
// point, so each row below checks parsing and composition together. A text that yields no usable
// function must give the identity matrix, because such rows expect the point back unchanged.
TSinglePoint mapped(const QString &transform, double x, double y)
{
    return TransformPoint(TCSSSVGTransformList(transform).GetMatrix(), MakePoint(x, y));
}

} // namespace

TEST(SvgTransforms, PointsMapAsSvgPrescribes)
{
    // Functions apply from right to left. For "translate(10) scale(2)" the point (1, 1) is first
    // scaled to (2, 2) and then moved to (12, 2). With a centre, "rotate(90, 10, 10)" takes (20,
    // 10) as the offset (10, 0), turns it to (0, 10) and adds the centre back, giving (10, 20).
    const struct {
        const char *transform;
        double x, y, toX, toY;
    } cases[] = {
        {"translate(10) scale(2)", 1, 1, 12, 2},
        {"rotate(90, 10, 10)", 20, 10, 10, 20},
        {"rotate(90 10 10)", 20, 10, 10, 20},
        {"translateY(5)", 1, 1, 1, 6},
        {"translateX(-5)", 1, 1, -4, 1},
        {"scale(2)", 1, 3, 2, 6},
        {"scale(2 3)", 1, 1, 2, 3},
        {"scaleX(2) scaleY(3)", 1, 1, 2, 3},
        {"skewX(45)", 0, 1, 1, 1},
        {"skewY(45)", 1, 0, 1, 1},
        {"skew(45)", 0, 1, 1, 1},
        {"matrix(1 0 0 1 5-5)", 0, 0, 5, -5},
        {"rotate(0.25turn)", 1, 0, 0, 1},
        {"rotate(100grad)", 1, 0, 0, 1},
        {"translate(10,20), scale(2)", 1, 1, 12, 22},       // a comma between functions is allowed
        {"translate(10,20) ,scale(2)", 1, 1, 12, 22},
        {"rotate(90)translate(1)", 0, 0, 0, 1},             // and so is no separator at all
        {"translate (10)", 0, 0, 10, 0},                    // and blanks before "("
        {"rotate(1 2) translate(3)", 0, 0, 3, 0},           // two arguments: rotate is dropped
        {"scaleX() translate(3)", 0, 0, 3, 0},
        {"Translate(3)", 0, 0, 0, 0},                       // names are exact
        {"translate(3", 0, 0, 0, 0},
        {"", 2, 3, 2, 3},
    };
    for (const auto &c : cases) {
        const TSinglePoint p = mapped(QString::fromUtf8(c.transform), c.x, c.y);
        EXPECT_TRUE(SamePoint(p, MakePoint(c.toX, c.toY))) << c.transform << " gives " << p.X << ", " << p.Y;
    }
    // A single argument to scale serves both axes, while a missing second argument to translate
    // counts as zero. The two defaults differ, so each gets its own comparison.
    EXPECT_TRUE(SameTransform(TCSSSVGTransformList(QStringLiteral("scale(2)")).GetMatrix(),
                              TCSSSVGTransformList(QStringLiteral("scale(2 2)")).GetMatrix()));
    EXPECT_TRUE(SameTransform(TCSSSVGTransformList(QStringLiteral("translate(3)")).GetMatrix(),
                              TCSSSVGTransformList(QStringLiteral("translate(3 0)")).GetMatrix()));
    // Functions with a wrong argument count or an unknown name are left out of the list
    // altogether; they do not stay in it as identity entries, so Count and the item indexes cover
    // accepted functions only.
    EXPECT_EQ(TCSSSVGTransformList(QStringLiteral("rotate(1 2) scaleX() foo(1)")).Count(), 0);
    // Each factor fits a double, but their product of 1e400 does not. The result must then be six
    // zeros, so that no infinity or NaN reaches later geometry.
    EXPECT_TRUE(SameTransform(TCSSSVGTransformList(QStringLiteral("scale(1e200) scale(1e200)")).GetMatrix(),
                              MakeTransform(0, 0, 0, 0, 0, 0)))
        << "an overflowing product collapses the element";
}

TEST(SvgTransforms, RawDataGoesToTheCallerAndResolvedNumbersComeBack)
{
    // The three functions give seven raw values in list order: two for translate, three for rotate
    // (angle, centre x, centre y) and two for scale. The omitted second values of translate and
    // scale are filled in, so the caller sees a fixed number per function.
    TCSSSVGTransformList list(QStringLiteral("translate(50%) rotate(30 1em 2) scale(3)"));
    ASSERT_EQ(list.Count(), 3);
    std::vector<TSVGLength> raw;
    std::vector<TSVGDirection> directions;
    list.GetRawData(raw, directions);
    ASSERT_EQ(raw.size(), 7u);
    using D = TSVGDirection;
    // The direction tells the caller what a relative value refers to: horizontal and vertical
    // values alternate, and only the rotation angle has none. The order matches the raw values
    // index by index, which a caller relies on when it resolves both together.
    EXPECT_EQ(directions, (std::vector<D>{D::sdHorizontal, D::sdVertical, D::sdNo, D::sdHorizontal, D::sdVertical,
                                          D::sdHorizontal, D::sdVertical}));
    EXPECT_EQ(raw[0].SVGUnit, TSVGUnit::suPercent);
    EXPECT_EQ(raw[1].SVGUnit, TSVGUnit::suNone) << "translate's second value is added as 0";
    EXPECT_EQ(raw[3].SVGUnit, TSVGUnit::suEM);
    EXPECT_EQ(raw[6].Value, 3) << "scale's second value is the first";
    // The caller resolves 50% of a 200-wide viewport and 1em of 10.
    list.SetData({100, 0, 90, 10, 2, 3, 3});
    // SetData takes the resolved numbers in the order GetRawData gave them. The angle goes in as
    // 90 degrees and is held by the item in radians, so code reading Data() directly must not
    // expect degrees.
    EXPECT_EQ(list.Item(1).Data()[0], M_PI / 2);
    const TSinglePoint p = TransformPoint(list.GetMatrix(), MakePoint(0, 0));
    // Traced from the right: scale leaves (0, 0) alone. Seen from the centre (10, 2) that point is
    // (-10, -2), which a quarter turn makes (2, -10), and adding the centre gives (12, -8). The
    // translation by 100 then ends at (112, -8).
    EXPECT_TRUE(SamePoint(p, MakePoint(112, -8))) << p.X << ", " << p.Y;

    // SetTransform adds a matrix item behind the three parsed ones instead of replacing them,
    // which is why the new item is found at index 3.
    list.SetTransform(MakeTransform(1, 0, 0, 1, 5, 6));
    EXPECT_EQ(list.CloneItem(3).Func(), TCSSTransformFunction::tf_matrix);
    EXPECT_TRUE(SameTransform(list.Item(3).GetMatrix(), MakeTransform(1, 0, 0, 1, 5, 6)));
}

// Long hostile texts are read in one pass (a copy of the rest per function or comment would take
// minutes here).
TEST(SvgTransforms, LongListsAndSheets)
{
    const int n = 200000;
    const TCSSSVGTransformList list(QStringLiteral("translate(1) ").repeated(n));
    ASSERT_EQ(list.Count(), n);
    // The sum of 200000 unit steps is a whole number well inside the exact range of a double, so
    // plain equality is right here and no tolerance is needed.
    EXPECT_EQ(list.GetMatrix().e, n);
    TqnvCSSList sheet;
    sheet.AddText(QStringLiteral("/* c */").repeated(n) + QStringLiteral("g{fill:red}"));
    ASSERT_EQ(sheet.GetCount(), 1);
    EXPECT_EQ(sheet.GetStyle(0)->Name(), QStringLiteral("g"));
}

// Random transform lists against a composer written from the SVG grammar, within 1e-9.
TEST(SvgTransforms, RandomListsEqualAnIndependentComposer)
{
    // The fixed seed makes every run produce the same 300 lists, so a failing list can be
    // reproduced. Adding, removing or reordering draws changes all lists that follow.
    QRandomGenerator random(20261212);
    // Writes a random value in one of four spellings: up to 12 significant digits, exponent form,
    // whole number or three decimals. Rounding in the text does no harm, since both sides read the
    // same text; 2.75 written as a whole number is simply 2 for both.
    auto number = [&](double low, double high) {
        const double v = low + (high - low) * random.generateDouble();
        switch (random.bounded(4)) {
        case 0: return QString::number(v, 'g', 12);
        case 1: return QString::number(v, 'e', 6);
        case 2: return QString::number(int(v));
        default: return QString::number(v, 'f', 3);
        }
    };
    auto separator = [&]() {
        static const char *const kSeparators[] = {" ", ",", ", ", " ,", "  ", "\t"};
        return QString::fromLatin1(kSeparators[random.bounded(6)]);
    };
    auto arguments = [&](int count, double low, double high) {
        QStringList args;
        for (int i = 0; i < count; ++i)
            args << number(low, high);
        QString out = args.value(0);
        for (int i = 1; i < count; ++i)
            out += separator() + args.at(i);
        return out;
    };
    QStringList lists;
    for (int n = 0; n < 300; ++n) {
        QString list;
        const int functions = 1 + random.bounded(6);
        for (int f = 0; f < functions; ++f) {
            QString fn;
            // Rotate is drawn with one or three arguments, never two, because the parser drops the
            // two-argument form. Skew angles stop at 80 degrees, where the tangent is about 5.67;
            // close to 90 it grows without bound and rounding differences would swamp the
            // comparison.
            switch (random.bounded(8)) {
            case 0: fn = QStringLiteral("matrix(%1)").arg(arguments(6, -3, 3)); break;
            case 1: fn = QStringLiteral("translate(%1)").arg(arguments(1 + random.bounded(2), -500, 500)); break;
            case 2: fn = QStringLiteral("scale(%1)").arg(arguments(1 + random.bounded(2), -4, 4)); break;
            case 3: fn = QStringLiteral("rotate(%1)").arg(arguments(1, -720, 720)); break;
            case 4: fn = QStringLiteral("rotate(%1)").arg(arguments(3, -360, 360)); break;
            case 5: fn = QStringLiteral("skewX(%1)").arg(arguments(1, -80, 80)); break;
            case 6: fn = QStringLiteral("skewY(%1)").arg(arguments(1, -80, 80)); break;
            default: fn = QStringLiteral("translate(%1)").arg(arguments(2, -1, 1)); break;
            }
            if (!list.isEmpty())
                list += random.bounded(3) == 0 ? QStringLiteral(", ") : separator();
            list += fn;
        }
        lists << list;
    }

    // All lists go to one process, one per line, and each comes back as a line of six numbers in
    // the order a to f. This works because no separator used above contains a line break.
    const tarmin::test::ProcessResult composer = tarmin::test::runProcess(
        QStringLiteral(TARMIN_PYTHON), {QStringLiteral(TARMIN_SVG_COMPOSER)}, {}, (lists.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    ASSERT_EQ(composer.code, 0) << composer.errText().toStdString();
    const QStringList lines = composer.outLines();
    ASSERT_EQ(lines.size(), lists.size());
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const QStringList theirs = lines.at(i).split(QLatin1Char(' '));
        ASSERT_EQ(theirs.size(), 6);
        const TSVGTransform m = TCSSSVGTransformList(lists.at(i)).GetMatrix();
        const double ours[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        for (int k = 0; k < 6; ++k) {
            const double t = theirs.at(k).toDouble();
            // The tolerance is absolute for entries up to 1 and relative above that: an entry of
            // 5000 may differ by 5e-6, one of 0.01 by 1e-9. A purely relative limit would fail on
            // entries that cancel to nearly zero.
            EXPECT_LE(std::fabs(ours[k] - t), 1e-9 * std::max(1.0, std::fabs(t)))
                << lists.at(i).toStdString() << " entry " << k << ": " << ours[k] << " vs " << t;
        }
    }
}

TEST(SvgGeometry, SameValueSingleAndBounds)
{
    // The rows hold the tolerance from both sides. Around zero a difference of 0.0001 still counts
    // as equal and 0.0002 does not, while at one million the limit lies between 99 and 101, so it
    // grows with the size of the values.
    const struct {
        double a, b;
        bool same;
    } cases[] = {{1000, 1000.05, true}, {0, 0.0002, false}, {0, 0.0001, true}, {-5, -5.00004, true},
                 {1e6, 1e6 + 101, false}, {1e6, 1e6 + 99, true}};
    for (const auto &c : cases)
        EXPECT_EQ(SameValueSingle(c.a, c.b), c.same) << c.a << " " << c.b;
    // MakeBounds takes a position and a size, not two corners. The second box spans -5 to 5 across
    // and 5 to 15 down, so the union runs from (-5, 0) to (10, 15) and is 15 by 15.
    EXPECT_TRUE(SameBounds(UnionBounds(MakeBounds(0, 0, 10, 10), MakeBounds(-5, 5, 10, 10)), MakeBounds(-5, 0, 15, 15)));
    // The width and height must come from the size of the QRect. Its right() is left + width - 1,
    // here 3, so subtracting edges would lose one unit in each direction.
    EXPECT_TRUE(SameBounds(RectToBounds(QRect(1, 2, 3, 4)), MakeBounds(1, 2, 3, 4)));
    EXPECT_TRUE(IsIdentityTransform(MultiplyTransform(RotateMatrix(0.3), RotateMatrix(-0.3))));
    // T1 first, then T2: scale by 2, then move by 10.
    const TSVGTransform m = MultiplyTransform(MakeTransform(2, 0, 0, 2, 0, 0), MakeTransform(1, 0, 0, 1, 10, 0));
    // The point (1, 1) becomes (2, 2) and then (12, 2). With the arguments swapped it would be
    // moved first and end at (22, 2), so this row fixes the argument order.
    EXPECT_TRUE(SamePoint(TransformPoint(m, MakePoint(1, 1)), MakePoint(12, 2)));
}

TEST(SvgOwnList, AssignSharesItemsWithoutFreeingThemTwice)
{
    // The counter is static because member functions of a local class cannot use automatic
    // variables of the enclosing function. It is back at zero when the test ends, since every
    // counted object is destroyed by then.
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    {
        TOwnObjList<Counted> owner;
        owner.AddNonZero(new Counted);
        owner.AddNonZero(nullptr);
        EXPECT_EQ(owner.Count(), 1);
        TOwnObjList<Counted> copy(false);
        // Assign brings over the ownership flag along with the items, overriding the false given
        // to the constructor. The item must then live until the last owning list lets go: clearing
        // the first list leaves it alive, and the end of the block destroys it once.
        copy.Assign(owner);
        EXPECT_TRUE(copy.OwnsObjects());
        owner.Clear();
        EXPECT_EQ(alive, 1) << "the copy still holds the item";
        EXPECT_NE(copy.GetItem(0), nullptr);
        EXPECT_EQ(copy.GetItem(1), nullptr);
    }
    EXPECT_EQ(alive, 0);
    Counted kept;
    {
        TOwnObjList<Counted> borrower(false);
        borrower.AddNonZero(&kept);
    }
    EXPECT_EQ(alive, 1) << "a list that does not own leaves its items alone";
}

TEST(CssStyles, Declarations)
{
    TqnvCSSStyle style;
    style.SetValuesFromText(QStringLiteral("  color: red; fill:blue; junk ; fill : green;; stroke:;"));
    // Three of the pieces survive. "junk" has no colon, "stroke:" has no value and the empty piece
    // between two semicolons has neither, so all are skipped. Both fill entries are stored; only
    // the lookup by key, which ignores case, settles on one.
    EXPECT_EQ(style.Count(), 3);
    EXPECT_EQ(style.GetStyle(QStringLiteral("FILL")), QStringLiteral("blue")) << "the first of duplicates wins";
    EXPECT_EQ(style.GetStyle(QString()), QString());
    EXPECT_TRUE(style.IsHasKey(QStringLiteral("Color")));
    EXPECT_EQ(style.Text(), QStringLiteral("color:red;fill:blue;fill:green;"));
    EXPECT_EQ(style.Text(true), QStringLiteral("\r\n\tcolor: red;\r\n\tfill: blue;\r\n\tfill: green;"));
    style.Clear();
    style.SetStyle(QStringLiteral("a"), QStringLiteral("b;"));
    EXPECT_EQ(style.Text(), QStringLiteral("a:b;")) << "no second ';'";
    style.SetPrefixStyle(QStringLiteral("x"), QStringLiteral("1"));
    // SetPrefixStyle adds five entries to the one already present, the last of them under the
    // "-o-" prefix. Key(5) relies on entries keeping the order in which they were added.
    EXPECT_EQ(style.Count(), 6);
    EXPECT_EQ(style.Key(5), QStringLiteral("-o-x"));
    TqnvCSSStyle copy;
    style.SetName(QStringLiteral(".k"));
    style.AssignTo(copy);
    EXPECT_EQ(copy.Name(), QStringLiteral(".k"));
    EXPECT_EQ(copy.Text(), style.Text());
}

TEST(CssStyles, SheetsAndGeneratedClasses)
{
    TqnvCSSList sheet;
    // The closed comment disappears together with the braces inside it, so they open no rule. The
    // unclosed one is not removed, and its text up to the brace becomes the name of a fourth rule.
    // A selector group stays one entry under its full text.
    EXPECT_EQ(sheet.AddText(QStringLiteral(" rect {fill:red} /* note { x } */ .b, g > c { stroke : blue ; }\n"
                                           " circle{fill:none} /* open { y: z }")),
              -1);
    ASSERT_EQ(sheet.GetCount(), 4);
    EXPECT_EQ(sheet.GetStyle(0)->Name(), QStringLiteral("rect"));
    EXPECT_EQ(sheet.GetStyle(3)->Name(), QStringLiteral("/* open")) << "an unclosed comment stays";
    EXPECT_EQ(sheet.GetStyle(1)->Name(), QStringLiteral(".b, g > c"));
    EXPECT_EQ(sheet.GetStyle(1)->GetStyle(QStringLiteral("stroke")), QStringLiteral("blue"));
    EXPECT_EQ(sheet.GetStyleByName(QStringLiteral("circle"))->Text(), QStringLiteral("fill:none;"));
    // Selector names are matched with their case, unlike the property keys inside a style, which
    // are found in any case.
    EXPECT_EQ(sheet.GetStyleByName(QStringLiteral("Circle")), nullptr);
    EXPECT_EQ(sheet.GetStyle(4), nullptr);

    TqnvCSSList cdata;
    cdata.AddText(QStringLiteral(" rect {fill:red} ]]"));
    EXPECT_EQ(cdata.GetCount(), 1) << "the closing brackets of a CDATA section are tolerated";

    TqnvCSSList classes;
    auto a = std::make_unique<TqnvCSSStyle>();
    a->SetValuesFromText(QStringLiteral("fill:red"));
    auto b = std::make_unique<TqnvCSSStyle>();
    b->SetValuesFromText(QStringLiteral("fill : red"));
    EXPECT_EQ(classes.AddStyle(std::move(a)), QStringLiteral("s0"));
    // Both styles have the same declarations once parsing has removed the blanks, so the second
    // call returns the existing name and the list does not grow. The returned name has no dot, as
    // a class attribute needs it, while the stored selector has one.
    EXPECT_EQ(classes.AddStyle(std::move(b)), QStringLiteral("s0"));
    EXPECT_EQ(classes.GetCount(), 1);
    EXPECT_EQ(classes.GetStyle(0)->Name(), QStringLiteral(".s0"));

    TqnvCSSList merged;
    merged.Assign(sheet);
    EXPECT_EQ(merged.GetCount(), 4);
    // Assign gives the copied styles generated names: the third one was "circle" and is now ".s2".
    // All four remain because no two of them have the same declarations.
    EXPECT_EQ(merged.GetStyle(2)->Name(), QStringLiteral(".s2"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(classes.Save(out, true));
    EXPECT_EQ(out.data(), QByteArray(".s0\r\n{\r\n\tfill: red;\r\n}\r\n"));
    QBuffer compact;
    compact.open(QIODevice::WriteOnly);
    TqnvCSSList unicode;
    unicode.AddName(QStringLiteral("text"), QStringLiteral("font-family:Шрифт"));
    ASSERT_TRUE(unicode.Save(compact, false));
    // The sheet is written as UTF-8, so the five Cyrillic letters take two bytes each. Comparing
    // raw bytes would expose a conversion through the system's local encoding.
    EXPECT_EQ(compact.data(), QByteArray("text{font-family:\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82;}"));
    QBuffer closed;
    EXPECT_FALSE(unicode.Save(closed, false)) << "a stream that takes nothing is a failure";
}
