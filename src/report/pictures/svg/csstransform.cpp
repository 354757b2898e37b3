/*
 * Turns a transform attribute into a single matrix. The list constructor cuts the text into
 * functions, and each one checks its argument count against a table and keeps the lengths as read.
 * A caller that must resolve units takes all lengths with GetRawData, converts them and hands the
 * numbers back through SetData in the same order, before asking for the matrix. The list must not
 * change between those two calls, because the numbers are matched to arguments by position alone.
 * Without that step the numbers as written are used.
 */
#include "report/pictures/svg/csstransform.h"

#include "report/pictures/svg/svghelpers.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tarmin::report {

namespace {

using F = TCSSTransformFunction;
using D = TSVGDirection;

struct FunctionData {
    const char *name;
    // The argument counts taken (0 ends the list) and the direction of each argument.
    std::array<int, 2> counts;
    std::array<D, 6> directions;
};

// The rows must stay in the order of TCSSTransformFunction: a row's index is cast to the enum
// value and the enum value indexes the table. tf_unknown comes after the last row and must not be
// used as an index.
constexpr std::array<FunctionData, 11> kFunctions = {{
    {"matrix", {6, 0}, {D::sdNo, D::sdNo, D::sdNo, D::sdNo, D::sdHorizontal, D::sdVertical}},
    {"rotate", {1, 3}, {D::sdNo, D::sdHorizontal, D::sdVertical}},
    {"scale", {1, 2}, {D::sdHorizontal, D::sdVertical}},
    {"scaleX", {1, 0}, {D::sdHorizontal}},
    {"scaleY", {1, 0}, {D::sdVertical}},
    {"skew", {1, 2}, {D::sdNo, D::sdNo}},
    {"skewX", {1, 0}, {D::sdNo, D::sdNo}},
    {"skewY", {1, 0}, {D::sdNo, D::sdNo}},
    {"translate", {1, 2}, {D::sdHorizontal, D::sdVertical}},
    {"translateX", {1, 0}, {D::sdHorizontal}},
    {"translateY", {1, 0}, {D::sdVertical}},
}};

double degreesToRadians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

// Whole names are compared, so "skew" does not match the "skewX" row, and "scalex" is unknown.
TCSSTransformFunction FindTransformFunction(const QString &name)
{
    for (size_t i = 0; i < kFunctions.size(); ++i) {
        if (name == QLatin1String(kFunctions[i].name))
            return F(i);
    }
    return F::tf_unknown;
}

// Checks the count, fills in omitted arguments, then sets the directions and the numbers. After a
// rejected count the raw lengths remain but there are no numbers, and the matrix is the identity.
TCSSTransformObj::TCSSTransformObj(const QString &name, const QString &values)
    : FFunc(FindTransformFunction(name))
{
    ParseSVGLengthList(values, FRawData);
    if (FFunc == F::tf_unknown)
        return;
    const FunctionData &fd = kFunctions[size_t(FFunc)];
    const int count = int(FRawData.size());
    // The test for 0 is needed because 0 also fills the unused second count; without it "scaleX()"
    // would be accepted.
    if (count == 0 || (count != fd.counts[0] && count != fd.counts[1])) {
        FFunc = F::tf_unknown;
        return;
    }
    // An omitted second argument becomes explicit: scale(2) turns into 2, 2, translate(5) into 5,
    // 0 and skew(30) into 30, 0. From here on such a function takes two numbers from SetData.
    if (count == 1 && FFunc == F::tf_scale)
        FRawData.push_back(FRawData[0]);
    else if (count == 1 && (FFunc == F::tf_translate || FFunc == F::tf_skew))
        FRawData.push_back(MakeSVGLength(TSVGUnit::suNone, 0));
    // Must follow the filling in, so that each raw length, including an added one, has its
    // direction.
    FDirection.assign(fd.directions.begin(), fd.directions.begin() + FRawData.size());
    // Until the caller resolves percentages and font units, the numbers are the lengths as read.
    std::vector<double> asRead;
    for (const TSVGLength &l : FRawData)
        asRead.push_back(l.Value);
    int current = 0;
    // Goes through SetData so that angles are converted here as well.
    SetData(asRead, current);
}

// Fills the numbers directly, as matrix entries need no angle conversion. The last two, e and f,
// carry the horizontal and vertical directions.
TCSSTransformObj TCSSTransformObj::CreateMatrix(const TSVGTransform &m)
{
    TCSSTransformObj obj;
    obj.FFunc = F::tf_matrix;
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
        obj.FRawData.push_back(MakeSVGLength(TSVGUnit::suNone, v));
        obj.FData.push_back(v);
    }
    const FunctionData &fd = kFunctions[size_t(F::tf_matrix)];
    obj.FDirection.assign(fd.directions.begin(), fd.directions.end());
    return obj;
}

// Advances total past what it wrote, so the next function continues there; it stops early when
// either array is full.
void TCSSTransformObj::GetRawData(std::vector<TSVGLength> &rawData, std::vector<TSVGDirection> &direction,
                                  int &total) const
{
    for (size_t i = 0; i < FRawData.size(); ++i) {
        if (size_t(total) >= rawData.size() || size_t(total) >= direction.size())
            return;
        rawData[size_t(total)] = FRawData[i];
        direction[size_t(total)] = i < FDirection.size() ? FDirection[i] : D::sdNo;
        ++total;
    }
}

// Rebuilds the numbers from data on each call, so it can be repeated with newly resolved lengths.
// The input must be in degrees: passing Data() back would convert the angles twice. Arguments for
// which data runs out stay 0.
void TCSSTransformObj::SetData(const std::vector<double> &data, int &current)
{
    FData.assign(FRawData.size(), 0);
    for (size_t i = 0; i < FRawData.size() && size_t(current) < data.size(); ++i)
        FData[i] = data[size_t(current++)];
    if (FFunc == F::tf_rotate && !FData.empty()) {
        // Only the angle is converted; the other two arguments of a three-argument rotate are
        // lengths.
        FData[0] = degreesToRadians(FData[0]);
    } else if (FFunc == F::tf_skew || FFunc == F::tf_skewX || FFunc == F::tf_skewY) {
        // For example, 45 degrees becomes 1, so GetMatrix hands the skew helpers tangents, not
        // angles.
        for (double &v : FData)
            v = std::tan(degreesToRadians(v));
    }
}

// The size tests guard v[0] when there is no number; such a function, like an unknown one, has no
// effect.
TSVGTransform TCSSTransformObj::GetMatrix() const
{
    const std::span<const double> v(FData);
    switch (FFunc) {
    case F::tf_matrix:
        return MatrixFromArray(v);
    case F::tf_rotate:
        return RotateFromArray(v);
    case F::tf_scale:
        return ScaleFromArray(v);
    case F::tf_scaleX:
        return v.size() == 1 ? ScaleXFromValue(v[0]) : IdentityTransform();
    case F::tf_scaleY:
        return v.size() == 1 ? ScaleYFromValue(v[0]) : IdentityTransform();
    case F::tf_skew:
        return SkewFromArray(v);
    case F::tf_skewX:
        return v.size() == 1 ? SkewXFromValue(v[0]) : IdentityTransform();
    case F::tf_skewY:
        return v.size() == 1 ? SkewYFromValue(v[0]) : IdentityTransform();
    case F::tf_translate:
        return TranslateFromArray(v);
    case F::tf_translateX:
        return v.size() == 1 ? TranslateXFromValue(v[0]) : IdentityTransform();
    case F::tf_translateY:
        return v.size() == 1 ? TranslateYFromValue(v[0]) : IdentityTransform();
    case F::tf_unknown:
        break;
    }
    return IdentityTransform();
}

// In "translate(10 20), rotate(45)" the first pass reads the name "translate" and the arguments
// "10,20", the second skips the comma and blank and reads "rotate". A function without its closing
// parenthesis ends the list, and those before it are kept.
TCSSSVGTransformList::TCSSSVGTransformList(const QString &s)
{
    // Positions into the text rather than copies of its rest, so that a long list stays linear.
    const QString text = TrimBlanks(s);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('('), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0)
            break;
        // SVG allows a comma and blanks between two functions and blanks before "(".
        qsizetype start = from;
        while (start < open && (text.at(start) == QLatin1Char(',') || text.at(start).unicode() <= ' '))
            ++start;
        const QString name = TrimBlanks(text.mid(start, open - start));
        QString args = text.mid(open + 1, close - open - 1);
        args.replace(QLatin1Char(' '), QLatin1Char(','));
        TCSSTransformObj obj(name, args);
        if (obj.Func() != F::tf_unknown)
            items_.push_back(std::move(obj));
        from = close + 1;
    }
}

// Appends the matrix as one more function; earlier items stay and still take part in the product.
void TCSSSVGTransformList::SetTransform(const TSVGTransform &matrix)
{
    items_.push_back(TCSSTransformObj::CreateMatrix(matrix));
}

void TCSSSVGTransformList::GetRawData(std::vector<TSVGLength> &rawData, std::vector<TSVGDirection> &direction) const
{
    // Six is the largest count, that of matrix, so the arrays have room for every item and are
    // then cut to the part used. For translate(5) rotate(45), 12 slots are made and 3 kept.
    constexpr size_t kMaxArguments = 6;
    rawData.assign(items_.size() * kMaxArguments, TSVGLength());
    direction.assign(items_.size() * kMaxArguments, D::sdNo);
    int total = 0;
    for (const TCSSTransformObj &item : items_)
        item.GetRawData(rawData, direction, total);
    rawData.resize(size_t(total));
    direction.resize(size_t(total));
}

void TCSSSVGTransformList::SetData(const std::vector<double> &data)
{
    // One position runs through all items: for translate(5) rotate(45) the first takes numbers 0
    // and 1, the second number 2.
    int current = 0;
    for (TCSSTransformObj &item : items_)
        item.SetData(data, current);
}

// Multiplies from the last item back to the first to get that order: with "translate(10) scale(2)"
// a point at x = 1 goes to 2 and then 12, not 22. An empty list gives the identity.
TSVGTransform TCSSSVGTransformList::GetMatrix() const
{
    TSVGTransform result = IdentityTransform();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        result = MultiplyTransform(result, it->GetMatrix());
    // Factors whose product overflows collapse the element, as a scale of 0 does, instead of
    // handing infinite or undefined numbers to the drawing.
    for (double v : {result.a, result.b, result.c, result.d, result.e, result.f}) {
        if (!std::isfinite(v))
            return MakeTransform(0, 0, 0, 0, 0, 0);
    }
    return result;
}

} // namespace tarmin::report
