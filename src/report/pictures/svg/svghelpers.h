#pragma once
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

// Small helpers of the SVG model: number texts, lists, points, bounds and matrices.
namespace tarmin::report {

// The owning pointer list of the SVG model. Items are shared between lists that Assign copies
// references into, so an owning source and its copy never free an item twice.
template <typename T>
class TOwnObjList {
public:
    explicit TOwnObjList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool owns) { FOwnsObjects = owns; }
    int Count() const { return int(items_.size()); }
    T *GetItem(int index) const
    {
        return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
    }
    // Appends only a real item; the list frees it later when it owns its items.
    void AddNonZero(T *item)
    {
        if (!item)
            return;
        if (FOwnsObjects)
            items_.emplace_back(item);
        else
            items_.emplace_back(item, [](T *) {});
    }
    void Clear() { items_.clear(); }
    void Assign(const TOwnObjList &source)
    {
        if (&source == this)
            return;
        items_ = source.items_;
        FOwnsObjects = source.FOwnsObjects;
    }

private:
    bool FOwnsObjects;
    std::vector<std::shared_ptr<T>> items_;
};

// Number texts: '.' and ',' both read as the decimal point, whatever the locale; optional
// blanks around, a sign, digits, an exponent. Infinite results count as unreadable.
bool ParseSVGFloat(const QString &text, double &value);
double SVGFloat(const QString &text);
// Chars at or below a blank off both ends (blanks, tabs, line breaks, control characters).
// Blanks and control characters, as the trims and the header reader skip them.
inline bool IsBlankOrControl(QChar c) { return c.unicode() <= ' '; }
QString TrimBlanks(const QString &text);
// 0-15 for a hexadecimal digit, -1 for anything else.
int HexDigitValue(QChar c);
// A blank before every sign that is not an exponent's, so that "10-5" reads as two numbers.
QString SpaceNumberSigns(const QString &text);
// Split at the delimiter and at blanks and control characters; items trimmed, empty ones dropped.
QStringList SplitTrimmedList(const QString &text, QChar delimiter);
QString Unquote(const QString &text);
double EnsureRangeSingle(double value, double low, double high);
int EnsureRangeInt(int value, int low, int high);

struct TSinglePoint {
    double X = 0;
    double Y = 0;
};

struct TSingleBounds {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    TSinglePoint TopLeft() const { return {X, Y}; }
    TSinglePoint Size() const { return {Width, Height}; }
};

// The matrix [a c e; b d f]: x' = a*x + c*y + e, y' = b*x + d*y + f.
struct TSVGTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

TSinglePoint PointFromTexts(const QString &xText, const QString &yText);
TSinglePoint MakePoint(double x, double y);
TSinglePoint SubtractPoints(const TSinglePoint &p1, const TSinglePoint &p2);
TSinglePoint AddPoints(const TSinglePoint &p1, const TSinglePoint &p2);
TSinglePoint MidPoint(const TSinglePoint &p1, const TSinglePoint &p2);
TSinglePoint TransformPoint(const TSVGTransform &t, const TSinglePoint &p);
std::vector<TSinglePoint> CopyPoints(std::span<const TSinglePoint> points);
std::vector<double> CopyNumbers(std::span<const double> numbers);

TSingleBounds MakeBounds(double x, double y, double width, double height);
TSingleBounds RectToBounds(const QRect &rect);
TSingleBounds UnionBounds(const TSingleBounds &b1, const TSingleBounds &b2);

TSVGTransform IdentityTransform();
TSVGTransform MakeTransform(double a, double b, double c, double d, double e, double f);
// The transform that applies t1 first and then t2.
TSVGTransform MultiplyTransform(const TSVGTransform &t1, const TSVGTransform &t2);
TSVGTransform RotateMatrix(double radians);
TSVGTransform RotateAboutPoint(double radians, double cx, double cy);
// From argument arrays as a transform function gives them; a count the function does not take
// gives the identity.
TSVGTransform MatrixFromArray(std::span<const double> values);
TSVGTransform ScaleFromArray(std::span<const double> values);
TSVGTransform SkewFromArray(std::span<const double> values);
TSVGTransform TranslateFromArray(std::span<const double> values);
TSVGTransform RotateFromArray(std::span<const double> values);
TSVGTransform ScaleXFromValue(double s);
TSVGTransform ScaleYFromValue(double s);
TSVGTransform SkewXFromValue(double t);
TSVGTransform SkewYFromValue(double t);
TSVGTransform TranslateXFromValue(double t);
TSVGTransform TranslateYFromValue(double t);

// Equal within a relative 1e-4, or an absolute 1e-4 near zero.
bool SameValueSingle(double a, double b);
bool SameTransform(const TSVGTransform &t1, const TSVGTransform &t2);
bool IsIdentityTransform(const TSVGTransform &t);
bool SamePoint(const TSinglePoint &p1, const TSinglePoint &p2);
bool SameBounds(const TSingleBounds &b1, const TSingleBounds &b2);

} // namespace tarmin::report
