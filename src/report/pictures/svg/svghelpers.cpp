/*
 * Reads numbers and lists out of SVG attribute texts and does the arithmetic on points, bounds and
 * matrices that drawing needs. SpaceNumberSigns prepares a text so that SplitTrimmedList can cut
 * it into items, which ParseSVGFloat or SVGFloat then reads. The transform builders fill the six
 * matrix fields in the order a to f, and MultiplyTransform chains their results. The functions
 * share no state and leave their inputs unchanged; the comparisons at the end work with a
 * tolerance, not bit for bit.
 */
#include "report/pictures/svg/svghelpers.h"

#include "common/floatformat.h"

#include <algorithm>
#include <cmath>

namespace tarmin::report {

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlankOrControl(text.at(start)))
        ++start;
    while (end > start && IsBlankOrControl(text.at(end - 1)))
        --end;
    // Hands back the text itself when nothing was cut. A text of blanks alone ends with start ==
    // end and gives an empty string.
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool ParseSVGFloat(const QString &text, double &value)
{
    // Set before parsing so that a failed read leaves 0 behind. SVGFloat depends on this: it
    // ignores the result and returns the value, which it does not initialize itself.
    value = 0;
    const std::optional<double> parsed = parseFloat(TrimBlanks(text));
    if (!parsed || !std::isfinite(*parsed))
        return false;
    value = *parsed;
    return true;
}

double SVGFloat(const QString &text)
{
    double value;
    ParseSVGFloat(text, value);
    return value;
}

QString SpaceNumberSigns(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            // A sign right after e or E stays attached to its number: "1e-5-3" becomes " 1e-5 -3"
            // without the leading blank, while "-3" becomes " -3". SplitTrimmedList drops such a
            // leading blank again.
            const bool exponentSign = i > 0 && (text.at(i - 1) == QLatin1Char('e') || text.at(i - 1) == QLatin1Char('E'));
            if (!exponentSign)
                out += QLatin1Char(' ');
        }
        out += c;
    }
    return out;
}

QStringList SplitTrimmedList(const QString &text, QChar delimiter)
{
    QStringList items;
    qsizetype start = -1;
    // Runs one step past the last character so that an item reaching the end of the text is still
    // added; the size test comes first in the condition and keeps at(i) in range. A start of -1
    // means no item is open, so "1, 2,,3" gives three items.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text.at(i) == delimiter || IsBlankOrControl(text.at(i));
        if (separator) {
            if (start >= 0)
                items << text.mid(start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return items;
}

QString Unquote(const QString &text)
{
    // With fewer than two characters, a lone quote would match itself as both ends. One pair is
    // taken off, and only if both ends carry the same quote character.
    if (text.size() >= 2) {
        const QChar q = text.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && text.back() == q)
            return text.mid(1, text.size() - 2);
    }
    return text;
}

double EnsureRangeSingle(double value, double low, double high)
{
    // A NaN fails both comparisons and comes back unchanged.
    return value < low ? low : value > high ? high : value;
}

int EnsureRangeInt(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

TSinglePoint PointFromTexts(const QString &xText, const QString &yText)
{
    return {SVGFloat(xText), SVGFloat(yText)};
}

TSinglePoint MakePoint(double x, double y)
{
    return {x, y};
}

TSinglePoint SubtractPoints(const TSinglePoint &p1, const TSinglePoint &p2)
{
    return {p1.X - p2.X, p1.Y - p2.Y};
}

TSinglePoint AddPoints(const TSinglePoint &p1, const TSinglePoint &p2)
{
    return {p1.X + p2.X, p1.Y + p2.Y};
}

TSinglePoint MidPoint(const TSinglePoint &p1, const TSinglePoint &p2)
{
    return {(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
}

TSinglePoint TransformPoint(const TSVGTransform &t, const TSinglePoint &p)
{
    return {t.a * p.X + t.c * p.Y + t.e, t.b * p.X + t.d * p.Y + t.f};
}

std::vector<TSinglePoint> CopyPoints(std::span<const TSinglePoint> points)
{
    // A copy that owns its elements, so it stays valid after the memory behind the span is gone.
    return {points.begin(), points.end()};
}

std::vector<double> CopyNumbers(std::span<const double> numbers)
{
    return {numbers.begin(), numbers.end()};
}

TSingleBounds MakeBounds(double x, double y, double width, double height)
{
    return {x, y, width, height};
}

TSingleBounds RectToBounds(const QRect &rect)
{
    // Takes width() and height() rather than right() and bottom(), which in QRect lie one less
    // than x + width and y + height.
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

TSingleBounds UnionBounds(const TSingleBounds &b1, const TSingleBounds &b2)
{
    // Works on edges, since widths cannot be combined directly: x 0 width 10 with x 5 width 10
    // gives x 0 width 15. Bounds of zero size still count, so an empty one at the origin stretches
    // the union to there.
    const double left = std::min(b1.X, b2.X);
    const double top = std::min(b1.Y, b2.Y);
    const double right = std::max(b1.X + b1.Width, b2.X + b2.Width);
    const double bottom = std::max(b1.Y + b1.Height, b2.Y + b2.Height);
    return {left, top, right - left, bottom - top};
}

TSVGTransform IdentityTransform()
{
    return {};
}

TSVGTransform MakeTransform(double a, double b, double c, double d, double e, double f)
{
    return {a, b, c, d, e, f};
}

TSVGTransform MultiplyTransform(const TSVGTransform &t1, const TSVGTransform &t2)
{
    // The translation of t1 passes through the linear part of t2 before t2's own is added. Moving
    // by 10 and then scaling by 2 gives e = 20; with the arguments swapped it gives e = 10.
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.e * t2.a + t1.f * t2.c + t2.e,
            t1.e * t2.b + t1.f * t2.d + t2.f};
}

TSVGTransform RotateMatrix(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A quarter turn takes (1, 0) to (0, 1), which is clockwise where y points down.
    return {c, s, -s, c, 0, 0};
}

TSVGTransform RotateAboutPoint(double radians, double cx, double cy)
{
    // Moves the centre to the origin, turns, and moves it back, so the centre stays fixed: a
    // quarter turn about (10, 0) gives e = 10 and f = -10, and (10, 0) maps to itself.
    const TSVGTransform toOrigin = MakeTransform(1, 0, 0, 1, -cx, -cy);
    const TSVGTransform back = MakeTransform(1, 0, 0, 1, cx, cy);
    return MultiplyTransform(MultiplyTransform(toOrigin, RotateMatrix(radians)), back);
}

TSVGTransform MatrixFromArray(std::span<const double> v)
{
    return v.size() == 6 ? MakeTransform(v[0], v[1], v[2], v[3], v[4], v[5]) : IdentityTransform();
}

TSVGTransform ScaleFromArray(std::span<const double> v)
{
    if (v.size() == 1)
        return MakeTransform(v[0], 0, 0, v[0], 0, 0);
    if (v.size() == 2)
        return MakeTransform(v[0], 0, 0, v[1], 0, 0);
    return IdentityTransform();
}

TSVGTransform SkewFromArray(std::span<const double> v)
{
    // The values enter the matrix as they are, so they have to be tangents, not angles. The first
    // shears x along y (field c), the second shears y along x (field b).
    if (v.size() == 1)
        return MakeTransform(1, 0, v[0], 1, 0, 0);
    if (v.size() == 2)
        return MakeTransform(1, v[1], v[0], 1, 0, 0);
    return IdentityTransform();
}

TSVGTransform TranslateFromArray(std::span<const double> v)
{
    if (v.size() == 1)
        return MakeTransform(1, 0, 0, 1, v[0], 0);
    if (v.size() == 2)
        return MakeTransform(1, 0, 0, 1, v[0], v[1]);
    return IdentityTransform();
}

TSVGTransform RotateFromArray(std::span<const double> v)
{
    // The first value is in radians, as RotateMatrix takes it; a conversion from degrees has to
    // happen before this call.
    if (v.size() == 1)
        return RotateMatrix(v[0]);
    if (v.size() == 3)
        return RotateAboutPoint(v[0], v[1], v[2]);
    return IdentityTransform();
}

TSVGTransform ScaleXFromValue(double s)
{
    return MakeTransform(s, 0, 0, 1, 0, 0);
}

TSVGTransform ScaleYFromValue(double s)
{
    return MakeTransform(1, 0, 0, s, 0, 0);
}

TSVGTransform SkewXFromValue(double t)
{
    return MakeTransform(1, 0, t, 1, 0, 0);
}

TSVGTransform SkewYFromValue(double t)
{
    return MakeTransform(1, t, 0, 1, 0, 0);
}

TSVGTransform TranslateXFromValue(double t)
{
    return MakeTransform(1, 0, 0, 1, t, 0);
}

TSVGTransform TranslateYFromValue(double t)
{
    return MakeTransform(1, 0, 0, 1, 0, t);
}

bool SameValueSingle(double a, double b)
{
    constexpr double kTolerance = 1e-4;
    // The smaller magnitude sets the scale: 1000 and 1000.05 are equal because 0.05 is within 0.1.
    // Below a magnitude of 1 the absolute limit takes over. The relation is not transitive, so it
    // does not suit sorting or keys.
    return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * kTolerance, kTolerance);
}

bool SameTransform(const TSVGTransform &t1, const TSVGTransform &t2)
{
    return SameValueSingle(t1.a, t2.a) && SameValueSingle(t1.b, t2.b) && SameValueSingle(t1.c, t2.c)
        && SameValueSingle(t1.d, t2.d) && SameValueSingle(t1.e, t2.e) && SameValueSingle(t1.f, t2.f);
}

bool IsIdentityTransform(const TSVGTransform &t)
{
    // Approximate as well: a scale of 1.00005 passes as the identity, though over a length of
    // 10000 it would move a point by 0.5.
    return SameTransform(t, IdentityTransform());
}

bool SamePoint(const TSinglePoint &p1, const TSinglePoint &p2)
{
    return SameValueSingle(p1.X, p2.X) && SameValueSingle(p1.Y, p2.Y);
}

bool SameBounds(const TSingleBounds &b1, const TSingleBounds &b2)
{
    return SameValueSingle(b1.X, b2.X) && SameValueSingle(b1.Y, b2.Y) && SameValueSingle(b1.Width, b2.Width)
        && SameValueSingle(b1.Height, b2.Height);
}

} // namespace tarmin::report
