/*
 * Measures text from font metrics and turns a painter path into a polyline that text can follow.
 * MeasureText selects the face with PrepareFont and adds up GetCellWidth, which reads advances and
 * kerning through the cache in lookUp. PrepareFont has to run before GetCellWidth, Advance or
 * KerningAmount, since they use the face it leaves behind. On the guide, IndexAt turns a length
 * into a position, which PointAt, ChordEnd and DistanceAt then take.
 */
#include "report/graphics/svg/svgkerningtext.h"

#include "common/rounding.h"
#include "report/graphics/svg/svgelements.h"

#include <QFont>

#include <cmath>

namespace tarmin::report {

namespace {

constexpr int kMetricsEm = 1000;

} // namespace

TGPKerningText &TGPKerningText::Instance()
{
    thread_local TGPKerningText instance;
    return instance;
}

void TGPKerningText::PrepareFont(const QString &family, int weight, bool italic, double size)
{
    // Set before the early return because size is not part of the cache check: the same face at a
    // new size keeps its pairs but needs a new factor. Size 12 gives 0.012, so an advance of 500
    // becomes 6 units.
    FFontSizeFactor = size / kMetricsEm;
    if (family == FLastFont && weight == FLastWeight && int(italic) == FLastStyle && FRawFont.isValid())
        return;
    FLastFont = family;
    FLastWeight = weight;
    FLastStyle = int(italic);
    QFont font(family);
    font.setPixelSize(kMetricsEm);
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    FRawFont = QRawFont::fromFont(font);
    // The cached pairs are keyed by characters only, so those of the previous face would be taken
    // for this one's.
    FKerningList.clear();
}

bool TGPKerningText::lookUp(QChar first, QChar second, Entry &entry)
{
    // Both UTF-16 units share one key: 'A' followed by 'V' gives 0x00410056. A zero second unit
    // stands for no follower and has its own entry.
    const uint32_t key = uint32_t(first.unicode()) << 16 | second.unicode();
    if (auto it = FKerningList.find(key); it != FKerningList.end()) {
        entry = it->second;
        return true;
    }
    // Failures are not cached, so the same pair is tried again on the next call.
    if (!FRawFont.isValid())
        return false;
    const QList<quint32> glyphs = FRawFont.glyphIndexesForString(second.unicode() ? QString(first) + second : QString(first));
    if (glyphs.isEmpty())
        return false;
    const QList<QPointF> plain = FRawFont.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
    if (plain.isEmpty())
        return false;
    entry.advance = roundToInt(plain[0].x() + plain[0].y());
    entry.kerning = 0;
    if (glyphs.size() > 1) {
        // The font's kerning is what the engine applies between the two glyphs: the first
        // advance with pairs taken into account less the advance alone.
        const QList<QPointF> kerned = FRawFont.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        if (!kerned.isEmpty())
            entry.kerning = roundToInt(kerned[0].x() - plain[0].x());
    }
    FKerningList.emplace(key, entry);
    return true;
}

double TGPKerningText::GetCellWidth(QChar first, QChar second, double spacingFactor, double kerningFactor)
{
    Entry entry;
    if (!lookUp(first, second, entry))
        return -1;
    // With advance 600, kerning -50, both factors 1 and size 20, the cell is (600 - 50) * 0.02 =
    // 11 units wide.
    return (entry.advance * spacingFactor + entry.kerning * kerningFactor) * FFontSizeFactor;
}

double TGPKerningText::MeasureText(const QString &text, const QString &family, int weight, bool italic, double size, double spacingFactor,
                                   double kerningFactor)
{
    if (text.isEmpty())
        return 0;
    PrepareFont(family, weight, italic, size);
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += GetCellWidth(text[i], i + 1 < text.size() ? text[i + 1] : QChar(0), spacingFactor, kerningFactor);
    return width;
}

int TGPKerningText::Advance(QChar c)
{
    Entry entry;
    return lookUp(c, QChar(0), entry) ? entry.advance : -1;
}

int TGPKerningText::KerningAmount(QChar first, QChar second)
{
    Entry entry;
    return lookUp(first, second, entry) ? entry.kerning : 0;
}


namespace {

constexpr double kGuideFlatness = 0.25;
// Halving depth at which a curve counts as flat whatever its control points say (against
// coordinates that never converge, such as huge or non-finite ones).
constexpr int kMaxCurveDepth = 16;

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// The cross product divided by the chord length gives the distance to the line through a and b.
// When both ends coincide there is no line, and the distance to that point is used instead.
double distanceToChord(QPointF p, QPointF a, QPointF b)
{
    const QPointF m = b - a;
    const double l = length(m);
    if (l == 0)
        return length(p - a);
    return std::abs(m.x() * (p.y() - a.y()) - m.y() * (p.x() - a.x())) / l;
}

// Splits the curve at its midpoint until both control points lie near the chord. Only end points
// are appended, as the start is already in `out`, and the left half goes first to keep the order
// along the curve. The points are taken by value because `out` may be the vector p0 came from and
// can reallocate. The depth limit caps one curve at 65536 points.
void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth, std::vector<QPointF> &out)
{
    if (depth >= kMaxCurveDepth || std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3)) <= kGuideFlatness) {
        out.push_back(p3);
        return;
    }
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2, d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    flattenCubic(p0, a, d, m, depth + 1, out);
    flattenCubic(m, e, c, p3, depth + 1, out);
}

// The parameter in [0, 1] where segment A-B crosses the circle of squared radius r2 around C,
// or -1.
double circleCrossing(QPointF A, QPointF B, QPointF C, double r2)
{
    const double a = QPointF::dotProduct(A - C, A - C), b = QPointF::dotProduct(B - C, B - C);
    // The radius must lie between the distances of the two ends, so a segment that enters and
    // leaves the circle with both ends outside gives -1.
    if (!((r2 >= a || r2 >= b) && (r2 <= a || r2 <= b)))
        return -1;
    const QPointF m = B - A;
    // Putting A + t * m into the circle equation gives alpha * t² + beta * t + gamma = 0. For A =
    // C = (0, 0), B = (10, 0) and r2 = 25 these are 100, 0 and -25, and t is 0.5.
    const double alpha = QPointF::dotProduct(m, m), beta = 2 * QPointF::dotProduct(m, A - C), gamma = a - r2;
    if (alpha == 0)
        return -1;
    const double delta = beta * beta - 4 * alpha * gamma;
    auto in01 = [](double t) { return t >= 0 && t <= 1; };
    if (delta == 0)
        return -beta / (2 * alpha);
    if (delta < 0)
        return -1;
    const double t1 = (std::sqrt(delta) - beta) / (2 * alpha), t2 = (-beta - std::sqrt(delta)) / (2 * alpha);
    // As alpha is positive, t1 is the larger root. A smaller root at or before the segment's start
    // is passed over; if both lie ahead, the nearer one is taken.
    if (in01(t1) && t2 <= 0)
        return t1;
    if (in01(t1))
        return std::min(t1, t2);
    if (in01(t2))
        return t2;
    return -1;
}

} // namespace

TGPPathText::TGPPathText(const QPainterPath *guide)
{
    if (!guide)
        RaiseSVGError(QStringLiteral("Path is invalid"));
    for (int i = 0; i < guide->elementCount(); ++i) {
        const QPainterPath::Element e = guide->elementAt(i);
        // A curve takes three elements: this one holds the first control point, the next two the
        // second control point and the end. Hence the extra step of 2 below.
        if (e.isCurveTo() && i + 2 < guide->elementCount() && !FPoints.empty()) {
            flattenCubic(FPoints.back(), e, guide->elementAt(i + 1), guide->elementAt(i + 2), 0, FPoints);
            i += 2;
        } else {
            FPoints.push_back(e);
        }
    }
}

bool TGPPathText::onGuide(double position) const
{
    // A position needs a segment after it, so with 4 points the valid range is 0 up to, but not
    // including, 3. The size is converted to double before the subtraction, so an empty guide
    // gives -1 instead of wrapping round.
    return position >= 0 && std::floor(position) < double(FPoints.size()) - 1;
}

double TGPPathText::IndexAt(double distance) const
{
    if (FPoints.size() < 2 || !std::isfinite(distance))
        return -1;
    double rest = distance;
    for (size_t k = 0; k + 1 < FPoints.size(); ++k) {
        const double l = length(FPoints[k + 1] - FPoints[k]);
        // With segments of 10 and 20, distance 15 leaves 5 for the second one and gives 1.25. The
        // strict comparison means that the exact end of the guide already counts as beyond it.
        if (l > rest)
            return double(k) + rest / l;
        rest -= l;
    }
    return -1;
}

QPointF TGPPathText::PointAt(double position) const
{
    if (!onGuide(position))
        return QPointF(0, 0);
    const auto k = size_t(position);
    const double f = position - double(k);
    return FPoints[k] + (FPoints[k + 1] - FPoints[k]) * f;
}

double TGPPathText::ChordEnd(double width, double position) const
{
    if (!onGuide(position))
        return -1;
    const QPointF p = PointAt(position);
    const auto k = size_t(position);
    const double d = length(FPoints[k + 1] - p);
    // The answer lies on the same segment, whose full length is the divisor. On a segment of 10
    // from position 0.2 with width 5, d is 8 and the result is 1 - 3 / 10 = 0.7.
    if (d > width)
        return double(k) + 1 - (d - width) / (d + length(p - FPoints[k]));
    // Past the first bend, length along the guide and straight-line distance differ, so the first
    // segment crossing a circle of radius `width` around p is searched for.
    for (size_t q = k + 1; q + 1 < FPoints.size(); ++q) {
        const double t = circleCrossing(FPoints[q], FPoints[q + 1], p, width * width);
        if (t >= 0)
            return double(q) + t;
    }
    return -1;
}

double TGPPathText::DistanceAt(double position) const
{
    if (!onGuide(position))
        return 0;
    const auto k = size_t(position);
    double sum = 0;
    for (size_t i = 0; i < k; ++i)
        sum += length(FPoints[i + 1] - FPoints[i]);
    // Reverses IndexAt: position 1.25 on segments of 10 and 20 gives 10 + 0.25 * 20 = 15.
    return sum + (position - double(k)) * length(FPoints[k + 1] - FPoints[k]);
}

} // namespace tarmin::report
